/*
 * Feeds one input to each CDDB parser and turns the first broken promise into a message. The bytes
 * are parsed as the cache file, then as query and read answer bodies within a byte budget. Last,
 * they are parsed as the local title database, with one key patched so that its lookup for the
 * example disc reaches a record. Files use relative names, so the caller must have run
 * prepare_cddb_check and made that folder the working directory.
 */
#include "tests/models/cddb_fuzz.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "models/cddb_answer.h"
#include "models/cddb_info.h"
#include "models/local_title_database.h"
#include "platform/paths.h"

namespace orvix::test {
namespace {

constexpr std::uint32_t example_id = 0x10029703;

void write_bytes(const std::string& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

std::uint32_t word_at(const std::string& bytes, std::size_t at) {
    std::uint32_t w = 0;
    // Reads four bytes at at, least significant first, so 03 00 00 00 gives 3; the caller keeps at
    // + 4 within the string.
    for (int i = 3; i >= 0; --i) w = w << 8 | static_cast<unsigned char>(bytes[at + std::size_t(i)]);
    return w;
}

// The cache file: an entry found is the id sought.
std::string check_cache(const std::string& bytes) {
    write_bytes("cddb.db", bytes);
    std::uint32_t id = 0;
    const std::size_t at = bytes.find("ID:");
    // Needs "ID:" plus 8 hex digits. strtoul stops at the first non-hex character, and without the
    // field id stays 0.
    if (at != std::string::npos && at + 11 <= bytes.size())
        id = std::uint32_t(std::strtoul(bytes.substr(at + 3, 8).c_str(), nullptr, 16));
    cddb_info info;
    // Only a hit is checked: it must carry the id asked for.
    if (info.read_cache(id) && info.loaded_id != id) return "cache: loaded id differs from the id sought";
    return {};
}

// The local title database, and the cache entry that a hit appends.
std::string check_local_database(std::string bytes) {
    if (bytes.size() >= 4) {
        const std::uint32_t count = word_at(bytes, 0);
        // Patches the entry the lookup probes first. For a count of 5 the probe is 2, so its key
        // sits at 12 + 8*2 = 28, written least significant byte first.
        const std::uint64_t probe = count >= 2 ? count / 2 : 0;
        const std::uint64_t at = 12 + 8 * probe;
        const std::uint32_t key = scramble_title_key(example_id, std::uint32_t(probe));
        if (at + 4 <= bytes.size())
            for (int i = 0; i < 4; ++i) bytes[at + std::size_t(i)] = char(key >> (8 * i) & 0xFF);
    }
    write_bytes("pdata", bytes);
    // Removed so that the read-back can only find the entry this load appended.
    std::filesystem::remove("cddb.db");
    cddb_info info;
    if (!info.load_from_local_database("d:") || info.track_titles.empty()) return {};
    if (info.loaded_id != example_id) return "pdata: loaded id differs from the disc";
    cddb_info reader;
    if (!reader.read_cache(example_id)) return "pdata: appended entry does not read back";
    // The cached title and track titles are compared with newlines turned into spaces, so that
    // change is the only one allowed.
    auto one_line = [](std::string text) {
        for (char& c : text)
            if (c == '\n') c = ' ';
        return text;
    };
    if (reader.title != one_line(info.title)) return "pdata: title changed in the cache";
    for (auto& [key, text] : info.track_titles) text = one_line(text);
    if (reader.track_titles != info.track_titles) return "pdata: track titles changed in the cache";
    return {};
}

// Server answers: whatever they hold, nothing grows beyond what was read.
std::string check_answers(const std::string& bytes) {
    // The query parse gets a budget of half the body plus one; the read parse gets a fresh budget
    // of the whole body.
    std::size_t budget = bytes.size() / 2 + 1;
    std::istringstream query(bytes);
    if (cddb_query_category(query, budget).size() > bytes.size()) return "answer: category longer than the body";
    budget = bytes.size();
    std::istringstream read(bytes);
    std::string title;
    std::map<std::int32_t, std::string> tracks;
    cddb_read_titles(read, budget, title, tracks);
    std::size_t total = title.size();
    for (const auto& [key, text] : tracks) total += text.size();
    if (total > bytes.size()) return "answer: titles longer than the body";
    return {};
}

}  // namespace

void prepare_cddb_check(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder / "cd");
    std::ofstream(folder / "cd/toc.txt") << "track 1 00:02:00\ntrack 2 03:30:10\ntrack 3 07:05:40\nleadout 11:05:61\n";
    platform::set_drive({"d:", platform::drive_kind::cdrom, (folder / "cd").string(), ""});
}

std::string check_cddb_input(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // The local database check runs last because it removes "cddb.db" and writes "pdata".
    for (auto check : {check_cache, check_answers}) {
        std::string fault = check(bytes);
        if (!fault.empty()) return fault;
    }
    return check_local_database(bytes);
}

}  // namespace orvix::test

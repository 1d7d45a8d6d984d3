#include "models/local_title_database.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <vector>

#include "models/cddb_info.h"
#include "platform/paths.h"
#include "platform/wait_cursor.h"

namespace orvix {
namespace {

const std::string local_title_file = "pdata";

std::optional<std::uint32_t> read_word(std::istream& in, std::uint64_t at) {
    unsigned char bytes[4];
    in.clear();
    if (!in.seekg(std::streamoff(at)) || !in.read(reinterpret_cast<char*>(bytes), 4)) return std::nullopt;
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
           std::uint32_t(bytes[3]) << 24;
}

std::optional<std::uint32_t> key_of_entry(std::istream& in, std::uint32_t index) {
    auto word = read_word(in, 12 + 8 * std::uint64_t(index));
    if (!word) return std::nullopt;
    return scramble_title_key(*word, index);
}

// The index entry whose key is the id, by bisection over the ascending keys.
std::optional<std::uint32_t> find_entry(std::istream& in, std::uint32_t count, std::uint32_t id) {
    std::uint64_t low = 0, high = count;
    while (high - low >= 2) {
        const auto middle = std::uint32_t((low + high) / 2);
        auto key = key_of_entry(in, middle);
        if (!key) return std::nullopt;
        if (*key == id) return middle;
        (*key > id ? high : low) = middle;
    }
    // The bisection never probes the first entry: look at it too, so that it can be found.
    if (low == 0 && count > 0) {
        auto key = key_of_entry(in, 0);
        if (key && *key == id) return 0u;
    }
    return std::nullopt;
}

}  // namespace

std::uint32_t scramble_title_key(std::uint32_t word, std::uint32_t index) {
    return word ^ ((index + 1u) * 0x9E3779B9u);
}

std::uint32_t scramble_title_offset(std::uint32_t word, std::uint32_t index) {
    return word ^ ((index + 1u) * 0xC2B2AE35u);
}

unsigned char scramble_title_byte(unsigned char byte, std::uint64_t position) {
    return static_cast<unsigned char>(byte ^ ((position * 167u + (position >> 8) + 0x5Au) & 0xFFu));
}

void local_title_database_lookup(std::uint32_t id, const std::string& file, std::span<unsigned char> out) {
    // Nothing found yet.
    if (out.empty()) return;
    out[0] = 0;
    std::ifstream in(platform::to_native(file), std::ios::binary);
    if (!in) return;
    // The header and the index entry.
    auto count = read_word(in, 0);
    if (!count) return;
    auto entry = find_entry(in, *count, id);
    if (!entry) return;
    // The record's place.
    auto offset_word = read_word(in, 16 + 8 * std::uint64_t(*entry));
    if (!offset_word) return;
    const std::uint32_t offset = scramble_title_offset(*offset_word, *entry);
    in.clear();
    if (!in.seekg(std::streamoff(12 + 8 * std::uint64_t(*count) + offset))) return;
    // One block of the record.
    std::vector<unsigned char> block(std::min(out.size(), local_title_record_size));
    in.read(reinterpret_cast<char*>(block.data()), std::streamsize(block.size()));
    const auto got = std::size_t(in.gcount());
    // Unscrambled into the caller's buffer.
    for (std::size_t j = 0; j < got; ++j) out[j] = scramble_title_byte(block[j], std::uint64_t(offset) + j);
}

bool cddb_info::load_from_local_database(const std::string& drive_name) {
    platform::wait_cursor busy;
    // The disc, and whether its titles are held already.
    if (!read_toc(drive_name, false)) return false;
    if (toc.disc_id == loaded_id) return true;
    // Its record.
    track_titles.clear();
    std::vector<unsigned char> record(local_title_record_size, 0);
    local_title_database_lookup(toc.disc_id, local_title_file, record);
    if (record[0] == 0) return false;
    // The disc title and the number of track titles; never past the buffer's end.
    const auto end = record.end();
    auto zero = std::find(record.begin(), end, 0);
    if (zero == end || zero + 1 == end) return false;
    std::string disc_title(record.begin(), zero);
    const int count = static_cast<signed char>(*(zero + 1));
    if (count <= 0) return false;
    // The track titles, track 1 first; a text that runs to the end ends the record.
    auto at = zero + 2;
    for (int i = 0; i < count && at < end; ++i) {
        zero = std::find(at, end, 0);
        if (zero == end) break;
        track_titles[i] = std::string(at, zero);
        at = zero + 1;
    }
    // Held, and kept in the cache file.
    title = std::move(disc_title);
    loaded_id = toc.disc_id;
    drive = drive_name;
    split_title();
    append_cache();
    return true;
}

}  // namespace orvix

// The title cache "cddb.db": one entry per disc; entries are only ever added at the end.
//     ID:10029703
//     TITLE:A / B
//     BEGIN:2
//     TRACK[0]:One
//     TRACK[1]:Two
//     END:2
// Lines end with CR LF; a reader accepts LF alone too.
#include <fstream>
#include <sstream>

#include "core/string_utils.h"
#include "models/cddb_info.h"
#include "models/cddb_line.h"
#include "platform/file_system.h"
#include "platform/paths.h"

namespace orvix {
namespace {

const std::string cache_file = "cddb.db";

// A cache line: one trailing carriage return belongs to the line break, not to the text.
bool read_cache_line(std::istream& in, std::string& line) {
    if (!read_cddb_line(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

// The text behind a line's 6-character prefix ("TITLE:", "BEGIN:").
std::string after_prefix(const std::string& line) { return line.size() > 6 ? line.substr(6) : std::string(); }

// "TRACK[key]:title": false when "[", "]" or ":" is missing.
bool parse_track_line(const std::string& line, std::int32_t& key, std::string& text) {
    const std::size_t open = line.find('['), close = line.find(']'), colon = line.find(':');
    if (open == std::string::npos || close == std::string::npos || colon == std::string::npos) return false;
    key = close > open ? parse_int_or_zero(line.substr(open + 1, close - open - 1)) : 0;
    text = line.substr(colon + 1);
    return true;
}

// A text on one line: a line feed inside it would end the entry early and let the rest
// pass for lines of their own.
std::string one_line(std::string text) {
    for (char& c : text)
        if (c == '\n') c = ' ';
    return text;
}

}  // namespace

bool cddb_info::find_cache_id(std::istream& in, std::uint32_t id) {
    const std::string key = cddb_id_text(id);
    std::string line;
    while (read_cache_line(in, line))
        if (line.compare(0, 3, "ID:") == 0 && line.compare(3, 8, key) == 0) return true;
    return false;
}

bool cddb_info::read_cache(std::uint32_t id) {
    // The file; a missing one is a plain miss.
    std::ifstream in(platform::to_native(cache_file), std::ios::binary);
    if (!in) return false;
    track_titles.clear();
    // The entry's id line.
    if (!find_cache_id(in, id)) return false;
    // The title.
    std::string line;
    if (!read_cache_line(in, line)) return false;
    title = after_prefix(line);
    split_title();
    // The number of track lines.
    if (!read_cache_line(in, line)) {
        clear_names();
        return false;
    }
    const int count = parse_int_or_zero(after_prefix(line));
    // The track lines; one broken line spoils the whole entry.
    for (int i = 0; i < count; ++i) {
        std::int32_t key = 0;
        std::string text;
        if (!read_cache_line(in, line) || !parse_track_line(line, key, text)) {
            track_titles.clear();
            loaded_id = 0;
            clear_names();
            return false;
        }
        track_titles[key] = std::move(text);
    }
    // Found.
    loaded_id = id;
    return true;
}

void cddb_info::append_cache() {
    if (track_titles.empty()) return;
    // What the file holds already; a file that exists but cannot be read is left alone.
    std::string bytes;
    if (platform::file_exists(cache_file)) {
        std::ifstream in(platform::to_native(cache_file), std::ios::binary);
        if (!in) return;
        std::ostringstream old;
        old << in.rdbuf();
        bytes = old.str();
        // An earlier entry cut off inside its last line must not swallow this entry's id line.
        if (!bytes.empty() && bytes.back() != '\n') bytes += "\r\n";
    }
    std::ostringstream entry;
    entry << "ID:" << cddb_id_text(loaded_id) << "\r\n";
    entry << "TITLE:" << one_line(title) << "\r\n";
    entry << "BEGIN:" << track_titles.size() << "\r\n";
    for (const auto& [key, text] : track_titles) entry << "TRACK[" << key << "]:" << one_line(text) << "\r\n";
    entry << "END:" << track_titles.size() << "\r\n";
    // Written beside the file and renamed into place: a failed write loses only this entry.
    platform::write_file(cache_file, bytes + entry.str());
}

}  // namespace orvix

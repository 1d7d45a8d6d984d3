// Reading and writing M3U files, and the info line.
#include "models/m3u_file.h"

#include <boost/regex.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <istream>
#include <sstream>
#include <string_view>
#include <vector>

#include "core/path_utils.h"
#include "core/string_utils.h"
#include "models/playlist_document.h"
#include "platform/background_writes.h"
#include "platform/file_system.h"
#include "platform/paths.h"

namespace orvix {

namespace {

constexpr const char* m3u_header = "#EXTM3U";
constexpr const char* utf8_mark = "\xEF\xBB\xBF";
// A line longer than this is no path of a playlist: the rest of it is skipped, so a file of
// binary data cannot make one line take all memory.
constexpr std::size_t max_line_length = max_m3u_line_length;

// Lines of a file in any of the usual line ends: LF, CR LF or a lone CR. The last line
// counts also without a line end. Read in blocks: a long list is read at the speed of memory.
class line_reader {
public:
    explicit line_reader(std::istream& in) : in_(in), buffer_(1 << 16) {}

    // False when the file has ended before any character of a new line.
    bool next(std::string& line) {
        line.clear();
        if (pos_ == end_ && !fill()) return false;
        for (;;) {
            if (pos_ == end_ && !fill()) return true;
            const char* start = buffer_.data() + pos_;
            const char* stop = start;
            const char* last = buffer_.data() + end_;
            while (stop != last && *stop != '\n' && *stop != '\r') ++stop;
            const auto taken = static_cast<std::size_t>(stop - start);
            if (line.size() < max_line_length) line.append(start, std::min(taken, max_line_length - line.size()));
            pos_ += taken;
            if (stop == last) continue;
            ++pos_;
            if (*stop == '\r' && (pos_ < end_ || fill()) && buffer_[pos_] == '\n') ++pos_;
            return true;
        }
    }

private:
    bool fill() {
        in_.read(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
        pos_ = 0;
        end_ = static_cast<std::size_t>(in_.gcount());
        return end_ > 0;
    }

    std::istream& in_;
    std::vector<char> buffer_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
};

// An entry written relative to the playlist (the M3U convention): neither a URL, nor a path
// from a root or a drive.
bool is_relative_entry(const std::string& path) {
    if (path.empty() || path[0] == '/' || path[0] == '\\' || is_url(path)) return false;
    return !(path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0])));
}

// True when a native item of that path exists (a link counts, even a broken one).
bool exists_natively(const std::filesystem::path& native) {
    std::error_code failed;
    return std::filesystem::exists(std::filesystem::symlink_status(native, failed));
}

// The native path a native line holding a "\\" names: the name as written where it exists,
// and also where nothing exists either way (a disk that is not plugged in), so the name stays
// itself until it comes back. Where only the "\\" read as separators name something, the line
// is one of earlier versions, which wrote them so.
std::string native_reading(const std::string& native) {
    if (native.find('\\') == std::string::npos || exists_natively(native)) return native;
    std::string separated = native;
    std::replace(separated.begin(), separated.end(), '\\', '/');
    return exists_natively(separated) ? separated : native;
}

std::string native_entry(const std::string& native) { return platform::from_native(native_reading(native)); }

// The entry as a full path below the playlist's own folder. A ".." goes where the kernel
// takes it (the folder before it resolved); names after the last ".." stay as written. A
// "\\" is part of a native name where that name exists below the folder, otherwise a separator.
std::string below_list_folder(const std::filesystem::path& folder, std::string entry) {
    if (entry.find('\\') != std::string::npos && exists_natively(folder / entry))
        return platform::from_native((folder / entry).lexically_normal().string());
    std::replace(entry.begin(), entry.end(), '\\', '/');
    std::filesystem::path climbed = folder, rest;
    for (const auto& part : std::filesystem::path(entry)) {
        if (part == "..") {
            climbed /= rest / part;
            rest.clear();
        } else {
            rest /= part;
        }
    }
    std::error_code ec;
    if (climbed != folder) climbed = std::filesystem::weakly_canonical(climbed, ec);
    return platform::from_native((climbed / rest).lexically_normal().string());
}

// A plain loop: find_first_of calls memchr on its set for every character.
bool is_single_line(const std::string& text) {
    return std::none_of(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; });
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool starts_without_case(const std::string& text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

// The native path of a "file:" URI as other players write them ("file:///home/ann/My%20Song.mp3",
// "file://localhost/..."); "" for another host, a path that is not absolute, or one that
// would decode to a line break or a NUL.
std::string path_of_file_uri(const std::string& uri) {
    std::string rest = uri.substr(5);
    if (rest.compare(0, 2, "//") == 0) {
        rest.erase(0, 2);
        const std::size_t slash = rest.find('/');
        if (slash == std::string::npos) return {};
        std::string host = rest.substr(0, slash);
        to_lower(host);
        if (!host.empty() && host != "localhost") return {};
        rest.erase(0, slash);
    }
    rest = rest.substr(0, rest.find_first_of("?#"));
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '%' && i + 2 < rest.size() && hex_value(rest[i + 1]) >= 0 && hex_value(rest[i + 2]) >= 0) {
            path += static_cast<char>(hex_value(rest[i + 1]) * 16 + hex_value(rest[i + 2]));
            i += 2;
        } else {
            path += rest[i];
        }
    }
    if (path.empty() || path[0] != '/' || path.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) return {};
    return path;
}

// A path line as the program keeps it: file URIs and native absolute paths in the drive
// form, relative entries below the list's folder when `full_paths`; every other form (our
// own drive form, URLs, CD tracks) as written.
std::string inner_form(std::string path, const std::filesystem::path& folder, bool full_paths) {
    if (starts_without_case(path, "file:")) {
        const std::string native = path_of_file_uri(path);
        return native.empty() ? path : platform::from_native(native);
    }
    if (!path.empty() && path[0] == '/') return native_entry(path);
    if (full_paths && is_relative_entry(path)) return below_list_folder(folder, std::move(path));
    return path;
}

}  // namespace

bool m3u_cd_drives::holds(const std::string& path) {
    const auto dot = path.rfind('.');
    if (dot != std::string::npos && path.size() - dot == 4 &&
        std::tolower(static_cast<unsigned char>(path[dot + 1])) == 'c' &&
        std::tolower(static_cast<unsigned char>(path[dot + 2])) == 'd' &&
        std::tolower(static_cast<unsigned char>(path[dot + 3])) == 'a')
        return true;
    if (path.size() < 2 || path[1] != ':' || !std::isalpha(static_cast<unsigned char>(path[0]))) return false;
    const int letter = std::toupper(static_cast<unsigned char>(path[0])) - 'A';
    if (letter < 0 || letter >= 26) return false;
    if (known_[letter] == unknown) {
        platform::drive_entry drive;
        const bool cd = platform::find_drive(path, drive) && drive.kind == platform::drive_kind::cdrom;
        known_[letter] = cd ? cdrom : other;
    }
    return known_[letter] == cdrom;
}

namespace {

// Appends the info line with the length measured this run in place of its "0" (unknown):
// what the list shows is written down.
void append_info_line(std::string& out, const playlist_entry& entry) {
    static constexpr std::string_view unknown = "#EXTINF:0,";
    if (entry.info.compare(0, unknown.size(), unknown) == 0) {
        const int measured = measured_length_ms(entry.path);
        if (measured >= 1000) {
            out.append("#EXTINF:").append(std::to_string(measured / 1000));
            out.append(entry.info, unknown.size() - 1);
            return;
        }
    }
    out.append(entry.info);
}

bool matches_at_start(const std::string& text, const boost::regex& pattern, boost::smatch& match) {
    return boost::regex_search(text, match, pattern, boost::match_continuous);
}

// A native absolute path that lexically_normal gives back as it is: no empty, "." or ".."
// part and no slash at the end. Most paths are, and skip the path object's work.
bool is_plain_absolute(std::string_view native) {
    if (native.size() < 2 || native[0] != '/' || native.back() == '/') return false;
    for (std::size_t start = 1; start < native.size();) {
        const std::size_t slash = std::min(native.find('/', start), native.size());
        const std::string_view part = native.substr(start, slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = slash + 1;
    }
    return true;
}

// True when `line`, written relative to the list, reads back as the same file: not as an
// info line, a URI or a drive path, nor with a native "\\" that other programs take for a
// separator.
bool reads_back_relative(const std::string& line) {
    return !line.empty() && line[0] != '#' && !starts_without_case(line, "file:") && is_relative_entry(line) &&
           line.find('\\') == std::string::npos;
}

// A native path as a "file:" URI, every byte but the plain ones escaped.
std::string file_uri(const std::string& native) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const char c : native) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || std::string_view("/-._~").find(c) != std::string_view::npos) {
            uri += c;
        } else {
            uri += '%';
            uri += digits[byte >> 4];
            uri += digits[byte & 15];
        }
    }
    return uri;
}

std::string plain_path_line(const std::string& path, const std::string& folder, m3u_cd_drives& drives);

// The path line of `path`; `folder` is the list's folder, lexically normal ("" : always
// absolute). A missing native name holding "\\" whose "\\" read as separators name a file
// would read back as that file: its line is a file URI, which names it whatever is found.
std::string path_line(const std::string& path, const std::string& folder, m3u_cd_drives& drives) {
    std::string line = plain_path_line(path, folder, drives);
    if (line.empty() || line[0] != '/' || native_reading(line) == line) return line;
    return file_uri(line);
}

std::string plain_path_line(const std::string& path, const std::string& folder, m3u_cd_drives& drives) {
    if (path.empty() || is_url(path) || is_relative_entry(path) || drives.holds(path)) return path;
    std::string native = platform::to_native(path);
    if (native.empty() || native[0] != '/') return path;
    if (is_plain_absolute(native) && (folder.empty() || is_plain_absolute(folder))) {
        if (folder.empty() || native.compare(0, folder.size(), folder) != 0 || native.size() <= folder.size() + 1 ||
            native[folder.size()] != '/')
            return native;
        std::string line = native.substr(folder.size() + 1);
        return reads_back_relative(line) ? line : native;
    }
    const std::filesystem::path file = std::filesystem::path(native).lexically_normal();
    if (folder.empty()) return file.string();
    const std::filesystem::path relative = file.lexically_relative(folder);
    const bool below = !relative.empty() && *relative.begin() != ".." && *relative.begin() != ".";
    // A name that would read back as something else ("#1.wav", "file:x.wav", "a:b.wav")
    // is written in full.
    const std::string line = relative.string();
    return below && reads_back_relative(line) ? line : file.string();
}

std::string normal_folder(const std::string& relative_to) {
    return relative_to.empty() ? relative_to : std::filesystem::path(relative_to).lexically_normal().string();
}

void append_lines(std::string& out, const playlist_entry& entry, bool keep_lone_info, const std::string& folder,
                  m3u_cd_drives& drives) {
    // A path that spans lines cannot be stored: it would come back as other entries.
    if (!is_single_line(entry.path) || !is_single_line(entry.info)) return;
    if (entry.path.empty() && !keep_lone_info) return;
    if (!entry.info.empty()) {
        append_info_line(out, entry);
        out.append("\r\n");
    }
    if (!entry.path.empty()) out.append(path_line(entry.path, folder, drives)).append("\r\n");
}

}  // namespace

std::string m3u_path_line(const std::string& path, const std::string& relative_to) {
    m3u_cd_drives drives;
    return path_line(path, normal_folder(relative_to), drives);
}

std::string m3u_folder_of(const std::string& file) {
    const std::string native = platform::to_native(file);
    if (native.empty()) return {};
    std::error_code failed;
    const std::filesystem::path full = std::filesystem::absolute(native, failed);
    return failed ? std::string() : full.lexically_normal().parent_path().string();
}

bool m3u_can_hold(const std::string& path) {
    return path.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos;
}

std::vector<std::string> take_paths_m3u_cannot_hold(std::vector<std::string>& paths) {
    std::vector<std::string> refused;
    std::erase_if(paths, [&](const std::string& path) {
        if (m3u_can_hold(path)) return false;
        refused.push_back(path);
        return true;
    });
    return refused;
}

void append_m3u_lines(std::string& out, const playlist_entry& entry, bool keep_lone_info,
                      const std::string& relative_to) {
    m3u_cd_drives drives;
    append_lines(out, entry, keep_lone_info, normal_folder(relative_to), drives);
}

namespace {

// A list's lines going out in blocks through one buffer, as a buffered stream would write
// them: the header first, then each entry's.
class m3u_blocks {
public:
    m3u_blocks(platform::pending_file& out, std::string folder) : out_(out), folder_(std::move(folder)) {
        text_.reserve(2 * block);
        text_.append(m3u_header).append("\r\n");
    }
    bool add(const playlist_entry& entry) {
        append_lines(text_, entry, false, folder_, drives_);
        if (text_.size() < block) return true;
        const bool written = out_.write(text_);
        text_.clear();
        return written;
    }
    bool finish() { return out_.write(text_); }

private:
    static constexpr std::size_t block = 1 << 16;
    platform::pending_file& out_;
    const std::string folder_;
    m3u_cd_drives drives_;
    std::string text_;
};

}  // namespace

bool playlist_document::write_m3u(const std::string& file, bool relative_below) {
    // A write of the same file still under way would land after this one.
    if (!file.empty()) platform::finish_background_writes(file);
    // Written beside its place and renamed, so a failed write keeps the old file whole.
    platform::pending_file out;
    if (file.empty() || !out.open(file)) return false;
    const std::string folder = relative_below ? normal_folder(m3u_folder_of(file)) : std::string();
    m3u_blocks blocks(out, folder);
    for (const auto& [key, entry] : entries())
        if (!blocks.add(entry)) return false;
    if (!blocks.finish() || !out.commit()) return false;
    modified = false;
    return true;
}

m3u_snapshot::m3u_snapshot(std::size_t entries, bool keep_lone_info) : keep_lone_info_(keep_lone_info) {
    // About what the lines of an entry of a player's list take: a path and an info line.
    text_.reserve(entries * 100);
    text_.append(m3u_header).append("\r\n");
}

void m3u_snapshot::add(const playlist_entry& entry) { append_lines(text_, entry, keep_lone_info_, {}, drives_); }

bool m3u_snapshot::write(platform::pending_file& out) const { return out.write(text_); }

namespace {

// "#EXTINF:" in any letter case: the line gives the length and title of the path after it.
bool is_info_line(const std::string& line) { return starts_without_case(line, "#extinf:"); }

// Any other line that starts with "#".
bool is_comment_line(const std::string& line) { return !line.empty() && line[0] == '#' && !is_info_line(line); }

// Hands each entry of the lines to `take`, in order; relative entries become full paths below
// `folder` when it is not empty. False when the lines end in an info line without its path.
template <class Take>
bool parse_m3u_lines(std::istream& in, const std::filesystem::path& folder, Take&& take) {
    line_reader reader(in);
    std::string line;
    for (bool first = true; reader.next(line); first = false) {
        // Other programs start UTF-8 lists (".m3u8") with a byte-order mark.
        if (first && line.compare(0, 3, utf8_mark) == 0) line.erase(0, 3);
        if (line.compare(0, 7, m3u_header) == 0) continue;
        playlist_entry entry;
        if (is_info_line(line)) {
            // The line after an info line is its path, whatever it holds; only the comment
            // and option lines other players put between "#EXTINF:" and the path
            // ("#EXTVLCOPT:...", "#EXTALB:...") are passed over, as they read them.
            entry.info = line;
            if (!reader.next(entry.path)) return false;
            while (is_comment_line(entry.path))
                if (!reader.next(entry.path)) return false;
        } else if (is_comment_line(line)) {
            // Other players' list lines ("#PLAYLIST:", "#EXTGRP:") and comments name no song.
            continue;
        } else {
            entry.path = line;
        }
        entry.path = inner_form(std::move(entry.path), folder, !folder.empty());
        take(std::move(entry));
    }
    return true;
}

// Hands each entry of the file to `take`, in file order; false for a file that cannot be read.
// The file is read as it is: the caller has waited for what this program still writes to it.
template <class Take>
bool parse_m3u(const std::string& file, bool full_paths, Take&& take, bool* ends_whole = nullptr) {
    // Only plain files: a folder reads nothing, and a pipe would block the program.
    std::string native = platform::to_native(file);
    std::error_code ec;
    if (native.empty() || !std::filesystem::is_regular_file(native, ec)) return false;
    std::ifstream in(native, std::ios::binary);
    if (!in) return false;
    std::filesystem::path folder;
    if (full_paths) {
        std::error_code failed;
        folder = std::filesystem::absolute(native, failed).parent_path();
        if (failed) folder.clear();
    }
    const bool whole = parse_m3u_lines(in, folder, take);
    if (ends_whole) *ends_whole = whole;
    return true;
}

}  // namespace

bool read_m3u_entries(const std::string& file, std::vector<playlist_entry>& out, bool full_paths) {
    // What this program still writes to it is read, not the file before.
    if (!platform::to_native(file).empty()) platform::finish_background_writes(file);
    return parse_m3u(file, full_paths, [&](playlist_entry&& entry) { out.push_back(std::move(entry)); });
}

void read_m3u_lines(const std::string& text, std::vector<playlist_entry>& out) {
    std::istringstream in(text);
    parse_m3u_lines(in, {}, [&](playlist_entry&& entry) { out.push_back(std::move(entry)); });
}

bool playlist_document::read_m3u(const std::string& file, bool full_paths) {
    if (file.empty()) return false;
    // What this program still writes to it is read, not the file before.
    platform::finish_background_writes(file);
    return read_m3u_now(file, full_paths);
}

bool playlist_document::read_m3u_now(const std::string& file, bool full_paths) {
    if (file.empty()) return false;
    edit editing(*this);
    editing.clear();
    entry_map& entries = editing.entries();
    next_position = 0;
    holds_emptied = holds_lone_info = false;
    changed();
    return parse_m3u(
        file, full_paths,
        [&](playlist_entry&& entry) {
            if (entry.path.empty() && !entry.info.empty()) holds_lone_info = true;
            entries.emplace_hint(entries.end(), next_position++, std::move(entry));
        },
        &ends_whole);
}

void build_extinf_line(playlist_entry& entry, const std::string& duration, const std::string& title,
                       const std::string& fade_type, const std::string& fade_time) {
    entry.info = "#EXTINF:" + (duration.empty() ? std::string("0") : duration) + "," +
                 (title.empty() ? std::string("-") : title);
    if (!fade_type.empty() && !fade_time.empty()) entry.info += ",FADE(" + fade_type + "," + fade_time + ")";
}

void parse_extinf_line(const playlist_entry& entry, std::string& duration, std::string& title,
                       std::string& fade_type, std::string& fade_time) {
    static const boost::regex fade_pattern(R"(.*FADE\(([0-9]),(-*[0-9]+)\).*)", boost::regex::extended);
    static const boost::regex info_pattern("#EXTINF:([0-9]*),([^,]*)", boost::regex::extended);
    duration.clear();
    title.clear();
    fade_type.clear();
    fade_time.clear();
    boost::smatch match;
    if (matches_at_start(entry.info, fade_pattern, match)) {
        fade_type = match[1].str();
        fade_time = match[2].str();
    }
    if (matches_at_start(entry.info, info_pattern, match)) {
        duration = match[1].str();
        title = match[2].str();
    }
}

}  // namespace orvix

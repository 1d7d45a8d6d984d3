// The playlist document and the edits of the current playlist.
#include "models/playlist_document.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <iostream>
#include <iterator>
#include <set>
#include <utility>
#include <vector>

#include "companion/zun_kom.h"
#include "core/path_utils.h"
#include "core/skin_names.h"
#include "framework/control_manager.h"
#include "platform/file_system.h"
#include "platform/paths.h"

namespace orvix {

playlist_document current_playlist;
std::string current_playlist_file;
std::map<std::string, int> duration_cache;
std::string playlist_total_time;

namespace {

// The working copy whose last write failed, until the player has told the user.
std::string failed_write;

void note_failed_write(const std::string& file) {
    failed_write = file;
    std::cerr << "cannot write the playlist " << file << "\n";
}

// A decimal number at the start of the text, after blanks; false when there is none.
bool read_leading_int(const std::string& text, int& value) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i < text.size() && text[i] == '+') ++i;
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    return std::from_chars(first, last, value).ec == std::errc();
}

}  // namespace

int song_length_ms(const std::string& path) {
    const std::string full_path = normalize_path(path);
    auto cached = duration_cache.find(full_path);
    if (cached != duration_cache.end()) return cached->second;
    // The companion library keeps a drive table of its own, without the drives the program
    // adds (the music folder's): it is handed the native path.
    const std::string native = platform::to_native(full_path);
    const int length = native.empty() ? 0 : SoundDuration(native.c_str());
    duration_cache[full_path] = length;
    return length;
}

playlist_entry fresh_playlist_entry(const std::string& path) {
    playlist_entry entry{path, ""};
    build_extinf_line(entry, std::to_string(song_length_ms(path) / 1000), "", "", "");
    return entry;
}

playlist_document::playlist_document() { changed(); }

playlist_document::playlist_document(const playlist_document& other)
    : entries(other.entries),
      modified(other.modified),
      file_name(other.file_name),
      next_position(other.next_position),
      walk(entries.end()) {
    changed();
}

void playlist_document::changed() {
    // One count for all documents: a document assigned over another never repeats its number.
    static std::uint64_t last = 0;
    generation = ++last;
}

playlist_document& playlist_document::operator=(const playlist_document& other) {
    if (this == &other) return *this;
    entries = other.entries;
    modified = other.modified;
    file_name = other.file_name;
    next_position = other.next_position;
    walk = entries.end();
    changed();
    return *this;
}

bool playlist_document::set_file_name(const std::string& name) {
    file_name = name;
    return true;
}

bool playlist_document::mirrors_own_file() const {
    platform::file_stamp now;
    return mirrored_generation == generation && !file_name.empty() && platform::stamp_of(file_name, now) &&
           now == mirrored_stamp;
}

bool playlist_document::load() {
    // Read back, the old file would take what the user did off the screen.
    if (behind) return true;
    // A long list is not read again when nothing has changed it since.
    if (mirrors_own_file()) return true;
    platform::file_stamp before;
    const bool ours = platform::stamp_of(file_name, before) && before == written_stamp;
    if (!read_m3u(file_name)) return false;
    // Only a file as this program wrote it holds every line in its writer's form, so that
    // what is added can go onto its end; another program's file is rewritten at the first add.
    if (ours) mirror(before);
    return true;
}

void playlist_document::mirror(const platform::file_stamp& stamp) {
    written_stamp = mirrored_stamp = stamp;
    mirrored_generation = generation;
}

bool playlist_document::append_to_own_file(const std::vector<playlist_entry>& added, int position) {
    const bool last = position < 0 || static_cast<std::size_t>(position) >= entries.size();
    if (!last || behind || !ends_whole || mirrored_generation != generation || file_name.empty()) return false;
    std::string text;
    for (const auto& entry : added) append_m3u_lines(text, entry, false);
    platform::file_stamp after;
    if (!platform::append_after_line_end(file_name, text, mirrored_stamp, after)) return false;
    // Only the new lines are read back: they take the form in which the file gives them.
    std::vector<playlist_entry> read;
    read_m3u_lines(text, read);
    for (auto& entry : read) entries.emplace_hint(entries.end(), next_position++, std::move(entry));
    changed();
    mirror(after);
    modified = true;
    return true;
}

bool playlist_document::save() {
    behind = !write_m3u(file_name);
    if (behind) note_failed_write(file_name);
    else
        platform::stamp_of(file_name, written_stamp);
    return !behind;
}

std::string playlist_take_failed_write() { return std::exchange(failed_write, std::string()); }

bool playlist_failed_write_waiting() { return !failed_write.empty(); }

bool playlist_document::insert(const std::string& path, int position) {
    return insert(std::vector<playlist_entry>{fresh_playlist_entry(path)}, position);
}

bool playlist_document::insert(const std::vector<playlist_entry>& added, int position) {
    if (file_name.empty()) return false;
    // A path that spans lines cannot be stored as one entry.
    for (const auto& entry : added)
        if (entry.path.find_first_of("\r\n") != std::string::npos) return false;
    if (append_to_own_file(added, position)) return true;
    // The own file is read afresh; the entries in memory are dropped.
    std::vector<playlist_entry> read;
    if (behind) {
        for (const auto& [key, entry] : entries)
            if (!entry.path.empty()) read.push_back(entry);
    }
    entries.clear();
    walk = entries.end();
    next_position = 0;
    changed();
    if (!behind && !read_m3u_entries(file_name, read)) return false;
    // Rewrite it with the new entries before `position` (or last). Lines are copied as
    // read, so an info line whose path line is empty stays.
    std::size_t before = (position < 0 || static_cast<std::size_t>(position) > read.size())
                             ? read.size()
                             : static_cast<std::size_t>(position);
    std::string text = "#EXTM3U\r\n";
    for (std::size_t i = 0; i < before; ++i) append_m3u_lines(text, read[i], true);
    for (const auto& entry : added) append_m3u_lines(text, entry, false);
    for (std::size_t i = before; i < read.size(); ++i) append_m3u_lines(text, read[i], true);
    behind = !platform::write_file(file_name, text);
    if (behind) {
        // A full disk: the old file stays; the screen shows the list with the new entries.
        note_failed_write(file_name);
        std::vector<playlist_entry> shown = read;
        shown.insert(shown.begin() + static_cast<std::ptrdiff_t>(before), added.begin(), added.end());
        for (const auto& entry : shown) entries.emplace(next_position++, entry);
        changed();
        modified = true;
        return false;
    }
    // Read back: the entries take the form in which the file gives them. This program wrote
    // the file just now, so its stamp stands for what is read.
    platform::file_stamp written;
    const bool stamped = platform::stamp_of(file_name, written);
    if (read_m3u(file_name) && stamped) mirror(written);
    modified = true;
    return true;
}

std::string current_playlist_path() { return current_playlist_file; }

bool playlist_is_modified() { return current_playlist.modified; }

void playlist_insert_file(const std::string& path, int position) {
    current_playlist.insert(path, position);
    current_playlist.modified = true;
}

std::size_t playlist_insert_files(const std::vector<std::string>& paths, int position,
                                  const std::function<bool(std::size_t done)>& step) {
    std::vector<playlist_entry> added;
    added.reserve(paths.size());
    for (const std::string& path : paths) {
        if (step && !step(added.size())) break;
        added.push_back(fresh_playlist_entry(path));
    }
    if (added.empty() || !current_playlist.insert(added, position)) return 0;
    current_playlist.modified = true;
    return added.size();
}

void playlist_append_file(const std::string& path) {
    current_playlist.entries.emplace(current_playlist.next_position, playlist_entry{path, ""});
    current_playlist.changed();
    ++current_playlist.next_position;
    current_playlist.save();
    current_playlist.modified = true;
}

void playlist_remove_entry(const std::string& position) {
    int key = 0;
    if (!read_leading_int(position, key)) return;
    auto it = current_playlist.entries.find(key);
    if (it != current_playlist.entries.end()) it->second = playlist_entry{};
    current_playlist.changed();
    current_playlist.save();
    current_playlist.modified = true;
}

void playlist_move_entry(int from, int to) {
    auto it = current_playlist.entries.find(from);
    if (it == current_playlist.entries.end()) return;
    std::string path = it->second.path;
    playlist_remove_entry(std::to_string(from));
    // `to` counts in the list before the removal; the entry lands before that row.
    current_playlist.insert(path, to - 1);
}

namespace {

enum class fade_part { type, time };

// One fade part of the entry's info line; false when no entry has the key.
bool rewrite_fade_part(int position, fade_part part, int value) {
    auto it = current_playlist.entries.find(position);
    if (it == current_playlist.entries.end()) return false;
    playlist_entry& entry = it->second;
    std::cout << (part == fade_part::type ? "set fade on " : "set fade time on ") << entry.path << std::endl;
    std::string duration, title, fade_type, fade_time;
    parse_extinf_line(entry, duration, title, fade_type, fade_time);
    if (fade_type.empty()) fade_type = "0";
    if (fade_time.empty()) fade_time = "0";
    (part == fade_part::type ? fade_type : fade_time) = std::to_string(value);
    build_extinf_line(entry, duration, title, fade_type, fade_time);
    return true;
}

void set_fade_part(int position, fade_part part, int value) {
    if (!rewrite_fade_part(position, part, value)) return;
    current_playlist.changed();
    current_playlist.save();
    current_playlist.load();
    current_playlist.modified = true;
}

}  // namespace

void playlist_set_fade_type(int position, int type) { set_fade_part(position, fade_part::type, type); }

void playlist_set_fade_time(int position, int time) { set_fade_part(position, fade_part::time, time); }

void playlist_clear() {
    current_playlist.entries.clear();
    current_playlist.walk = current_playlist.entries.end();
    current_playlist.changed();
    current_playlist.save();
    current_playlist.load();
    current_playlist_file.clear();
    show_playlist_caption();
    current_playlist.modified = false;
}

bool playlist_save_as(const std::string& path) {
    const std::string file = normalize_path(path);
    if (!current_playlist.write_m3u(file, true)) return false;
    current_playlist_file = file;
    show_playlist_caption();
    current_playlist.modified = false;
    return true;
}

void show_playlist_caption() {
    if (!control_manager::instance().find_control(skin::BM_Playlist)) return;
    std::string folder, name;
    split_path(normalize_path(current_playlist_file), folder, name);
    std::size_t dot = name.rfind('.');
    std::string caption = dot == std::string::npos ? std::string(" ") : name.substr(0, dot);
    control_manager::instance().set("Bitmap", skin::BM_Playlist, "SetText", caption);
}

// --- several entries at once ------------------------------------------------------------------
// A selection of many rows is edited in memory and the working copy written once: one write
// per entry would take minutes on a long list.

namespace {

void set_fade_parts(const std::vector<int>& positions, fade_part part, int value) {
    bool any = false;
    for (int position : positions) any = rewrite_fade_part(position, part, value) || any;
    if (!any) return;
    current_playlist.changed();
    current_playlist.save();
    current_playlist.load();
    current_playlist.modified = true;
}

}  // namespace

void playlist_set_fade_types(const std::vector<int>& positions, int type) {
    set_fade_parts(positions, fade_part::type, type);
}

void playlist_set_fade_times(const std::vector<int>& positions, int time) {
    set_fade_parts(positions, fade_part::time, time);
}

void playlist_remove_entries(const std::vector<std::string>& positions) {
    for (const std::string& position : positions) {
        int key = 0;
        if (!read_leading_int(position, key)) continue;
        auto it = current_playlist.entries.find(key);
        if (it != current_playlist.entries.end()) it->second = playlist_entry{};
    }
    current_playlist.changed();
    current_playlist.save();
    current_playlist.modified = true;
}

playlist_moved playlist_move_entries(const std::vector<int>& positions, int boundary) {
    playlist_moved result;
    auto& entries = current_playlist.entries;
    // Emptied entries are not written, so they take no row and do not move.
    const auto movable = [&](int key) {
        auto it = entries.find(key);
        return it != entries.end() && !it->second.path.empty();
    };
    if (std::none_of(positions.begin(), positions.end(), movable)) return result;
    const std::set<int> chosen(positions.begin(), positions.end());
    std::vector<playlist_entry> kept, moved;
    std::size_t before = 0;
    for (auto& [key, entry] : entries) {
        if (entry.path.empty()) continue;
        if (chosen.count(key)) {
            moved.push_back(std::move(entry));
            continue;
        }
        if (key < boundary) ++before;
        kept.push_back(std::move(entry));
    }
    kept.insert(kept.begin() + static_cast<std::ptrdiff_t>(before), std::make_move_iterator(moved.begin()),
                std::make_move_iterator(moved.end()));
    entries.clear();
    current_playlist.walk = entries.end();
    current_playlist.next_position = 0;
    for (auto& entry : kept) entries.emplace_hint(entries.end(), current_playlist.next_position++, std::move(entry));
    current_playlist.changed();
    current_playlist.save();
    current_playlist.load();
    current_playlist.modified = true;
    result.first_row = static_cast<int>(before);
    result.rows = static_cast<int>(moved.size());
    return result;
}

}  // namespace orvix

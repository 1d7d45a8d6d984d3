#include "models/playlist_file_model.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "companion/zun_kom.h"
#include "core/data_node.h"
#include "core/path_utils.h"
#include "core/skin_names.h"
#include "core/string_utils.h"
#include "core/url.h"
#include "framework/control_manager.h"
#include "framework/message_box.h"
#include "models/playlist_document.h"
#include "platform/file_system.h"
#include "platform/wait_cursor.h"

namespace orvix {
namespace {


std::string lower(std::string text) {
    to_lower(text);
    return text;
}

// The text after the last "." ("" when there is none).
std::string after_last_dot(const std::string& text) {
    const auto dot = text.rfind('.');
    return dot == std::string::npos ? std::string() : text.substr(dot + 1);
}

std::string two_digits(long long value) {
    std::string text = std::to_string(value);
    return text.size() < 2 ? std::string(2 - text.size(), '0') + text : text;
}

// The digits of an info line's duration as milliseconds, saturated so that a silly number
// cannot overflow.
long long duration_ms_of(const std::string& digits) {
    long long seconds = 0;
    for (char c : digits) {
        seconds = seconds * 10 + (c - '0');
        if (seconds > INT_MAX) return static_cast<long long>(INT_MAX) * 1000;
    }
    return seconds * 1000;
}

// What an entry of the playlist is shown as.
struct entry_names {
    bool stream = false;
    bool cd_track = false;
    std::string full_path;
    std::string title;
    std::string file;
    std::string folder;
    std::string extension;
    std::string drive;
    url address;
};

entry_names names_of(const std::string& stored) {
    entry_names n;
    // b. A stream is an ".mp3" path with "http://" in it; anything else is a file path.
    n.stream = lower(after_last_dot(stored)) == "mp3" && stored.find("http://") != std::string::npos;
    if (n.stream) {
        n.address.split(stored);
        n.full_path = stored;
        // c.
        n.extension = lower(after_last_dot(stored));
        const auto slash = stored.rfind('/');
        n.title = "(" + n.address.host + ") " + stored.substr(slash == std::string::npos ? 0 : slash + 1);
        n.file = n.title;
        return n;
    }
    n.full_path = normalize_path(stored);
    n.cd_track = lower(after_last_dot(n.full_path)) == "cda";
    if (n.cd_track) {
        if (stored.size() > 1 && stored[1] == ':') {
            n.file = stored.size() > 3 ? stored.substr(3) : std::string();
            n.drive = stored.substr(0, 1);
        } else {
            n.file = stored;
        }
    } else {
        split_path(n.full_path, n.folder, n.file);
    }
    const auto dot = n.file.rfind('.');
    n.title = dot == std::string::npos ? n.file : n.file.substr(0, dot);
    n.extension = dot == std::string::npos ? std::string() : lower(n.file.substr(dot + 1));
    return n;
}

bool is_stream(const std::string& stored) {
    return lower(after_last_dot(stored)) == "mp3" && stored.find("http://") != std::string::npos;
}

// The duration digits of an info line ("#EXTINF:" digits ","), "" when it gives none.
std::string info_duration(const std::string& info) {
    static constexpr std::string_view tag = "#EXTINF:";
    if (info.compare(0, tag.size(), tag) != 0) return {};
    std::size_t end = tag.size();
    while (end < info.size() && info[end] >= '0' && info[end] <= '9') ++end;
    if (end >= info.size() || info[end] != ',') return {};
    return info.substr(tag.size(), end - tag.size());
}

// The fade type and time of an info line; both "" unless it gives both.
std::pair<std::string, std::string> fade_of(const std::string& info) {
    if (info.find("FADE(") == std::string::npos) return {};
    playlist_entry entry{"", info};
    std::string duration, title, type, time;
    parse_extinf_line(entry, duration, title, type, time);
    if (type.empty() || time.empty()) return {};
    return {type, time};
}

// The song's length: none for a stream, the info line's when it gives one, else the
// companion library's, asked once per path and run. A length of 0 is no length: other
// programs and songs added unmeasured write it for "unknown".
long long duration_ms(const std::string& stored, const std::string& info, bool& measured) {
    measured = false;
    if (is_stream(stored)) return 0;
    const std::string digits = info_duration(info);
    if (digits.find_first_not_of('0') != std::string::npos) return duration_ms_of(digits);
    measured = true;
    return song_length_ms(names_of(stored).full_path);
}

// Tells an entry from another one: the same path and info line give the same row.
std::size_t fingerprint_of(const playlist_entry& entry) {
    const std::hash<std::string> hash;
    return hash(entry.path) * 31 + hash(entry.info);
}

struct media_kind {
    const char* extension;
    const char* subtype;
    const char* icon;
    const char* fade_icon;
};
constexpr media_kind media_kinds[] = {
    {"cda", "cdda", skin::BM_CDDA, skin::BM_CDDA},
    {"mp3", "mp3", skin::BM_MP3, skin::BM_MP3_FADE},
    {"wav", "wav", skin::BM_WAV, skin::BM_WAV_FADE},
};

}  // namespace

std::string minutes_and_seconds(long long seconds) {
    return two_digits(seconds / 60) + ":" + two_digits(seconds % 60);
}

playlist_file_model::playlist_file_model(bool folders_only_flag)
    : model("PlaylistFiles"), folders_only(folders_only_flag) {
    show_playlist_caption();
    // The working playlist lives in temp.m3u; an empty one is written out at once.
    current_playlist.set_file_name("temp.m3u");
    current_playlist.load();
    if (current_playlist.entries().empty()) current_playlist.save();
    build_rows();
}

std::string playlist_file_model::text() { return get("Name"); }

std::string playlist_file_model::icon() { return get("Icon"); }

void playlist_file_model::first() {
    if (count() < 1) build_rows();
    cursor = 0;
}

bool playlist_file_model::go_to(std::uint32_t index) {
    if (index > static_cast<std::uint32_t>(count())) return false;
    first();
    cursor = std::min<std::size_t>(index, rows_.size());
    return !at_end();
}

void playlist_file_model::follow_document() {
    if (generation_ != current_playlist.generation) sync_rows();
}

void playlist_file_model::set(const std::string& property, const std::string& value) {
    follow_document();
    if (cursor < rows_.size()) written_[cursor][property] = value;
}

std::string playlist_file_model::get(const std::string& property) {
    if (property == "Current") return current;
    follow_document();
    if (cursor >= rows_.size()) return {};
    if (auto row_written = written_.find(cursor); row_written != written_.end()) {
        auto it = row_written->second.find(property);
        if (it != row_written->second.end()) return it->second;
    }
    std::string found;
    visit_row(cursor, [&](const char* name, auto&& value_of) {
        if (property != name) return false;
        found = value_of();
        return true;
    });
    return found;
}

std::vector<std::pair<std::string, std::string>> playlist_file_model::properties() {
    std::vector<std::pair<std::string, std::string>> out;
    follow_document();
    if (cursor >= rows_.size()) return out;
    visit_row(cursor, [&](const char* name, auto&& value_of) {
        out.emplace_back(name, value_of());
        return false;
    });
    // Written values take the place of worked-out ones; new names come last.
    if (auto row_written = written_.find(cursor); row_written != written_.end())
        for (const auto& [name, value] : row_written->second) {
            // A named copy of the reference: clang before 16 cannot capture a structured binding.
            auto it = std::find_if(out.begin(), out.end(), [&key = name](const auto& p) { return p.first == key; });
            if (it != out.end()) it->second = value;
            else out.emplace_back(name, value);
        }
    return out;
}

const playlist_file_model::on_disk& playlist_file_model::check_disk(std::size_t index) {
    const auto [found, fresh] = disk_.try_emplace(index);
    on_disk& disk = found->second;
    if (!fresh) return disk;
    const std::string& path = rows_[index].entry->path;
    const entry_names names = names_of(path);
    if (names.stream || !platform::file_size(path, disk.size)) disk.size = 0;
    // A song that is not where the list says stays in the list, shown as missing.
    disk.there = names.stream || names.cd_track || platform::file_exists(names.full_path);
    return disk;
}

template <class Visit>
void playlist_file_model::visit_row(std::size_t index, Visit&& visit) {
    const row& r = rows_[index];
    const std::string& path = r.entry->path;
    std::optional<entry_names> names_held;
    auto names = [&]() -> const entry_names& {
        if (!names_held) names_held = names_of(path);
        return *names_held;
    };
    const auto [fade_type, fade_time] = fade_of(r.entry->info);
    auto text = [](std::string value) { return [value = std::move(value)] { return value; }; };
    const std::string address = int_to_string(static_cast<int>(index));
    if (visit("Address", text(address))) return;
    if (!fade_type.empty()) {
        if (visit("FadeTyp", text(fade_type)) || visit("FadeTime", text(fade_time))) return;
    }
    if (visit("Duration", [&] { return std::to_string(r.seconds); })) return;
    if (visit("Size", [&] { return std::to_string(check_disk(index).size); })) return;
    if (visit("Text", [&] { return names().title; }) || visit("File", [&] { return names().file; }) ||
        visit("Path", [&] { return names().folder; }))
        return;
    const bool missing = !check_disk(index).there;
    if (visit("Name", [&] {
            return names().file + "(" + (missing ? std::string("missing") : minutes_and_seconds(r.seconds)) + ")";
        }))
        return;
    if (missing && visit("Missing", text("true"))) return;
    if (visit("Extension", [&] { return names().extension; }) || visit("Value", [&] { return names().file; }))
        return;
    if (names().cd_track && !names().drive.empty() && visit("Drive", [&] { return names().drive; })) return;
    if (names().stream) {
        if (visit("Http", text("true")) || visit("Host", [&] { return names().address.host; }) ||
            visit("Port", [&] { return int_to_string(names().address.port); }) || visit("Url", text(path)))
            return;
    }
    if (visit("ListIndex", [&] { return int_to_string(r.key); }) || visit("Typ", text("File"))) return;
    for (const media_kind& kind : media_kinds) {
        if (names().extension != kind.extension) continue;
        const bool fading = !fade_type.empty() && fade_type != "0";
        if (visit("MimeType", [&] { return mime_type("audio", kind.subtype).text; }) ||
            visit("Icon", text(fading ? kind.fade_icon : kind.icon)))
            return;
    }
    if (names().extension == "cda" && visit("Track", [&] { return names().file; })) return;
    if (visit("FullPath", [&] { return names().full_path; }) || visit("LinkFile", text(current)) ||
        visit("Browsable", text("n")) || visit("Status", text("Closed")) ||
        visit("ShowStatus", text("ShowClosed")))
        return;
    visit("Level", [&] { return level_of(address); });
}

void playlist_file_model::refresh() {
    current_playlist.load();
    sync_rows();
    cursor = 0;
}

void playlist_file_model::confirm_leave_playlist(const std::string& path) {
    if (playlist_is_modified()) {
        // Anything but Yes or No (Cancel, Escape, the box closed) keeps the playlist.
        const int answer = message_box_main("DeletePlaylist", buttons_yes_no_cancel);
        if (answer != answer_yes && answer != answer_no) return;
        if (answer == answer_yes) {
            control_manager::instance().set("PlayerCommand", skin::PC_PlayerCommand, "SavePlaylist",
                                            skin::C_PlaylistTree);
            if (get_property("PlayerCommand", skin::PC_PlayerCommand, "SavePlaylist").empty()) return;
        }
    }
    // A file that cannot be read leaves the current playlist as it was, rather than
    // emptying it (and its working copy) under the chosen file's name.
    const std::string file = normalize_path(path);
    if (!current_playlist.read_m3u(file, true)) {
        current_playlist.load();
        build_rows();
        return;
    }
    current_playlist.save();
    current_playlist_file = file;
    show_playlist_caption();
    build_rows();
}

playlist_file_model::row playlist_file_model::make_row(int key, const playlist_entry& entry) const {
    row r;
    r.entry = &entry;
    r.fingerprint = fingerprint_of(entry);
    r.key = key;
    // Two seconds more than the whole seconds of the length.
    r.seconds = (duration_ms(entry.path, entry.info, r.measured) + 2000) / 1000;
    return r;
}

void playlist_file_model::build_rows() {
    rows_.clear();
    addresses.clear();
    sync_rows();
    cursor = 0;
}

void playlist_file_model::sync_rows() {
    platform::wait_cursor busy;
    const std::size_t n = current_playlist.entries().size();
    // Room for the next adds: a long list's rows moved to new memory would keep the window
    // waiting at a single add.
    const std::size_t room = n + n / 4;
    if (rows_.capacity() < n) rows_.reserve(room);
    const auto [head, tail] = unchanged_ends();
    const long long total_seconds = remake_rows_between(head, tail);
    if (cursor > n) cursor = n;
    written_.clear();
    disk_.clear();
    generation_ = current_playlist.generation;
    playlist_total_time = minutes_and_seconds(total_seconds);
}

bool playlist_file_model::follows_insertion() const {
    const auto& put = current_playlist.last_insertion;
    return put.to == current_playlist.generation && put.from == generation_ && put.first <= rows_.size() &&
           rows_.size() + put.added == current_playlist.entries().size();
}

std::pair<std::size_t, std::size_t> playlist_file_model::unchanged_ends() const {
    // After an insertion the rows before and after the new entries stand for the same entries.
    if (follows_insertion()) {
        const std::size_t first = current_playlist.last_insertion.first;
        return {first, rows_.size() - first};
    }
    const auto& entries = current_playlist.entries();
    std::vector<std::size_t> fingerprints;
    fingerprints.reserve(entries.size());
    for (const auto& [key, entry] : entries) fingerprints.push_back(fingerprint_of(entry));
    // An edit changes one stretch of the list: the rows before and after it stay.
    const std::size_t n = fingerprints.size();
    std::size_t head = 0;
    while (head < rows_.size() && head < n && rows_[head].fingerprint == fingerprints[head]) ++head;
    std::size_t tail = 0;
    while (tail < rows_.size() - head && tail < n - head &&
           rows_[rows_.size() - 1 - tail].fingerprint == fingerprints[n - 1 - tail])
        ++tail;
    return {head, tail};
}

long long playlist_file_model::remake_rows_between(std::size_t head, std::size_t tail) {
    const auto& entries = current_playlist.entries();
    const std::size_t n = entries.size();
    const auto from = static_cast<std::ptrdiff_t>(head);
    rows_.erase(rows_.begin() + from, rows_.end() - static_cast<std::ptrdiff_t>(tail));
    rows_.insert(rows_.begin() + from, n - head - tail, row{});
    // The kept rows keep what they knew of their entries, which may only have moved (their keys
    // and places in memory); what may have changed outside the list (the song on disk, a
    // length measured again) is looked at afresh.
    long long total_seconds = 0;
    std::size_t i = 0;
    for (auto it = entries.begin(); it != entries.end(); ++it, ++i) {
        row& r = rows_[i];
        const bool kept = i < head || i >= n - tail;
        if (!kept || r.measured) {
            r = make_row(it->first, it->second);
        } else {
            r.entry = &it->second;
            r.key = it->first;
        }
        total_seconds += r.seconds;
    }
    return total_seconds;
}

}  // namespace orvix

#include "models/playlist_file_model.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "companion/zun_kom.h"
#include "core/data_node.h"
#include "core/path_utils.h"
#include "core/string_utils.h"
#include "core/url.h"
#include "framework/control_manager.h"
#include "framework/message_box.h"
#include "models/playlist_document.h"
#include "platform/file_system.h"
#include "platform/wait_cursor.h"

namespace orvix {
namespace {

constexpr int buttons_yes_no_cancel = 5;
constexpr int answer_cancel = 2;
constexpr int answer_yes = 5;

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

// e. The song's length: none for a stream, the info line's when it gives one, else the
// companion library's, asked once per path and run.
long long duration_ms(const entry_names& n, const std::string& info_duration) {
    if (n.stream) return 0;
    if (!info_duration.empty()) return duration_ms_of(info_duration);
    auto cached = duration_cache.find(n.full_path);
    if (cached != duration_cache.end()) return cached->second;
    const int measured = SoundDuration(n.full_path.c_str());
    duration_cache[n.full_path] = measured;
    return measured;
}

struct media_kind {
    const char* extension;
    const char* subtype;
    const char* icon;
    const char* fade_icon;
};
constexpr media_kind media_kinds[] = {
    {"cda", "cdda", "BM_CDDA", "BM_CDDA"},
    {"mp3", "mp3", "BM_MP3", "BM_MP3_FADE"},
    {"wav", "wav", "BM_WAV", "BM_WAV_FADE"},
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
    if (current_playlist.entries.empty()) current_playlist.save();
    build_nodes(*root, 0, true);
}

std::string playlist_file_model::text() { return get("Name"); }

std::string playlist_file_model::icon() { return get("Icon"); }

void playlist_file_model::first() {
    if (count() < 1) build_nodes(*root, 0, true);
    cursor = 0;
}

void playlist_file_model::refresh() {
    current_playlist.load();
    build_nodes(*root, 0, true);
}

void playlist_file_model::confirm_leave_playlist(const std::string& path) {
    if (playlist_is_modified()) {
        const int answer = message_box_main("DeletePlaylist", buttons_yes_no_cancel);
        if (answer == answer_cancel) return;
        if (answer == answer_yes) {
            control_manager::instance().set("PlayerCommand", "PC_PlayerCommand", "SavePlaylist", "C_PlaylistTree");
            if (get_property("PlayerCommand", "PC_PlayerCommand", "SavePlaylist").empty()) return;
        }
    }
    // A file that cannot be read leaves the current playlist as it was, rather than
    // emptying it (and its working copy) under the chosen file's name.
    const std::string file = normalize_path(path);
    if (!current_playlist.read_m3u(file, true)) {
        current_playlist.load();
        build_nodes(*root, 0, true);
        return;
    }
    current_playlist.save();
    current_playlist_file = file;
    show_playlist_caption();
    build_nodes(*root, 0, true);
}

void playlist_file_model::build_nodes(data_node& parent, std::size_t position, bool clear) {
    const std::string prefix = begin_build(parent, position, clear);
    long long total_seconds = 0;
    std::vector<std::string> built;
    {
        platform::wait_cursor busy;
        int n = 0;
        auto& walk = current_playlist.walk;
        for (walk = current_playlist.entries.begin(); walk != current_playlist.entries.end(); ++walk, ++n) {
            const int key = walk->first;
            const playlist_entry& item = walk->second;
            // a.
            data_node& node = entry_node(parent, n, item.path);
            const std::string address = prefix + int_to_string(n);
            auto put = [&node](const char* property, const std::string& value) { node.set_child(property, value); };
            put("Address", address);
            built.push_back(address);
            // b.-c.
            const entry_names names = names_of(item.path);
            // d.
            std::string info_duration, title, fade_type, fade_time;
            parse_extinf_line(item, info_duration, title, fade_type, fade_time);
            if (!fade_type.empty() && !fade_time.empty()) {
                put("FadeTyp", fade_type);
                put("FadeTime", fade_time);
            }
            // e.-f. Two seconds more than the whole seconds of the length.
            const long long seconds = (duration_ms(names, info_duration) + 2000) / 1000;
            total_seconds += seconds;
            put("Duration", std::to_string(seconds));
            // g.
            std::uint64_t size = 0;
            if (names.stream || !platform::file_size(item.path, size)) size = 0;
            put("Size", std::to_string(size));
            // h.
            put("Text", names.title);
            put("File", names.file);
            put("Path", names.folder);
            // A song that is not where the list says stays in the list, shown as missing.
            const bool missing = !names.stream && !names.cd_track && !platform::file_exists(names.full_path);
            put("Name", names.file + "(" + (missing ? std::string("missing") : minutes_and_seconds(seconds)) + ")");
            if (missing) put("Missing", "true");
            put("Extension", names.extension);
            put("Value", names.file);
            if (names.cd_track && !names.drive.empty()) put("Drive", names.drive);
            if (names.stream) {
                put("Http", "true");
                put("Host", names.address.host);
                put("Port", int_to_string(names.address.port));
                put("Url", item.path);
            }
            put("ListIndex", int_to_string(key));
            put("Typ", "File");
            for (const media_kind& kind : media_kinds) {
                if (names.extension != kind.extension) continue;
                const bool fading = !fade_type.empty() && fade_type != "0";
                put("MimeType", mime_type("audio", kind.subtype).text);
                put("Icon", fading ? kind.fade_icon : kind.icon);
            }
            if (names.extension == "cda") put("Track", names.file);
            put("FullPath", names.full_path);
            put("LinkFile", current);
            put("Browsable", "n");
            put("Status", "Closed");
            put("ShowStatus", "ShowClosed");
            put("Level", level_of(address));
        }
        // The busy cursor goes with `busy`.
    }
    insert_entries(position, built);
    playlist_total_time = minutes_and_seconds(total_seconds);
}

}  // namespace orvix

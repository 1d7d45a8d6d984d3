// Adding songs and CD tracks chosen in a lister or tree to the current playlist.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "core/log_line.h"
#include "core/path_utils.h"
#include "core/process_values.h"
#include "core/shown_name.h"
#include "core/skin_names.h"
#include "core/string_utils.h"
#include "framework/control_manager.h"
#include "framework/message_box.h"
#include "framework/native_window.h"
#include "models/playlist_document.h"
#include "platform/paths.h"
#include "platform/wait_cursor.h"
#include "platform/window.h"
#include "playback/player_command.h"

namespace orvix {
namespace {

// Every MP3 and WAV file below the chosen archive folders, folder by folder.
std::vector<std::string> songs_below(const std::vector<std::string>& folders) {
    std::vector<std::string> songs;
    for (const std::string& folder : folders) find_files(normalize_path(folder), 0, "(mp3)|(wav)", songs, nullptr);
    return songs;
}

// A CD track as the playlist keeps it: drive letter, ":\", "(" title ")" and track number,
// each part only when known ("E:\(Intro)7", "E:\7", "7").
std::string cd_track_text(const std::string& track, const std::string& title, const std::string& drive) {
    std::string text = track;
    if (!title.empty()) text = "(" + title + ")" + text;
    if (!drive.empty()) text = drive.substr(0, 1) + ":\\" + text;
    return text;
}

int insertion_row(PlayerCommand& player, bool dropped_on_playlist) {
    if (dropped_on_playlist)
        return parse_int_or_zero(get_property("PlaylistFileLister", skin::C_PlaylistFileLister, "InsertAt"));
    auto ask = [&](const std::string& question) {
        return player.call("PlaylistFileLister", skin::C_PlaylistFileLister, "DragDrop", question);
    };
    if (control::decimal_value(ask("Count")) > 0) return control::decimal_value(ask("SelectionNr.0")) + 1;
    return static_cast<int>(current_playlist.entries().size());
}

// From this many songs on an add shows the progress dialog while the songs are measured.
constexpr std::size_t songs_for_progress = 100;
// Messages served between two songs at most: the window answers, the work still goes on.
constexpr int messages_per_step = 20;
// The least work between two steps of the bar.
constexpr std::chrono::milliseconds bar_step_interval{100};

void tell_progress(const std::string& action, const std::string& value) {
    control_manager::instance().set("Progress", skin::P_Progress, action, value);
}

// The window stays alive while a long add holds the main thread: what waits is served
// (paints, timers, the message server); the progress filter keeps input from the controls.
void serve_waiting_messages() {
    for (int i = 0; i < messages_per_step && platform::pump_one_message(); ++i) {
    }
}

// The number of songs inserted.
std::size_t insert_songs(PlayerCommand& player, const std::vector<std::string>& songs, int position) {
    // Measuring the songs is the long part: many of them are measured under the progress
    // dialog, whose Stop keeps the songs measured so far.
    const bool long_add = songs.size() >= songs_for_progress && !progress_open;
    if (!long_add) return playlist_insert_files(songs, position);
    const std::string base = "Text.Progress.AddToList";
    player.set_path("Progress.Title", player.get_path(base + ".Title"));
    player.set_path("Progress.Text", player.get_path(base + ".Text"));
    player.set_path("Progress.Pulse", "1");
    player.set("AddBreak", "false");
    tell_progress("SetStopFunction", player.name + ".AddBreak");
    tell_progress("SetAction", "-");
    tell_progress("Open", player.name);
    int shown = -10;
    auto last_step = std::chrono::steady_clock::now() - bar_step_interval;
    const std::size_t inserted = playlist_insert_files(songs, position, [&](std::size_t done) {
        // A step of the bar lets one message through and may wait for it: at most one per
        // percent, and only after some work, so that the waits stay a small part of the add.
        const int permille = static_cast<int>(done * 1000 / songs.size());
        const auto now = std::chrono::steady_clock::now();
        if (permille / 10 != shown / 10 && now - last_step >= bar_step_interval) {
            shown = permille;
            last_step = now;
            tell_progress("SetProgress", std::to_string(permille));
        }
        serve_waiting_messages();
        return player.get("AddBreak") != "true";
    });
    tell_progress("SetProgress", "1000");
    tell_progress("Close", player.name);
    return inserted;
}

}  // namespace

void PlayerCommand::tell_refused_songs(const std::vector<std::string>& refused) {
    if (refused.empty()) return;
    for (const std::string& song : refused)
        log_line("cannot add " + shown_name(platform::shown_path(song)) +
                 " to the playlist: its name holds a line break");
    const std::string first = shown_name(platform::shown_path(refused.front()));
    if (refused.size() == 1)
        message_box(box_owner(*this), "AddRefusedLineBreak", buttons_ok, {first});
    else
        message_box(box_owner(*this), "AddRefusedLineBreaks", buttons_ok,
                    {first, static_cast<std::int64_t>(refused.size() - 1)});
}

bool PlayerCommand::AddToList(const std::string&, const std::string& value) {
    std::vector<std::string> items = drag_attributes(value, "AddToList");
    platform::wait_cursor busy;
    // The archive tree names folders: their songs take their place.
    if (drag_source_name == skin::C_Archiv) items = songs_below(items);
    if (items.empty()) return true;
    // Inserted together, in order: a drop on the playlist from its insertion row, otherwise
    // after its selected row (or at its end).
    const int base = insertion_row(*this, drag_target_name == skin::C_PlaylistFileLister);
    std::vector<std::string> songs;
    songs.reserve(items.size());
    for (std::size_t k = 0; k < items.size(); ++k) {
        const std::string index = std::to_string(k);
        auto ask = [&](const std::string& question) {
            return call_own_typ(drag_source_name, "DragDrop", question + "." + index);
        };
        if (ask("MimeType") != "audio/cdda") {
            songs.push_back(items[k]);
        } else {
            const std::string track = ask("Track");
            const std::string title = ask("CDDBName");
            const std::string drive = ask("Drive");
            songs.push_back(cd_track_text(track, title, drive));
        }
    }
    const std::vector<std::string> refused = take_paths_m3u_cannot_hold(songs);
    insert_songs(*this, songs, base);
    control_manager::instance().set("PlaylistFileLister", skin::C_PlaylistFileLister, "Visible", "reload.0");
    // The songs stay on screen when the working copy cannot take them (a full disk); that is told.
    tell_failed_playlist_write();
    tell_refused_songs(refused);
    return true;
}

void PlayerCommand::add_command_line_songs(const std::vector<std::string>& files) {
    std::vector<std::string> songs = files;
    const std::vector<std::string> refused = take_paths_m3u_cannot_hold(songs);
    std::size_t inserted = 0;
    if (!songs.empty()) {
        platform::wait_cursor busy;
        inserted = insert_songs(*this, songs, -1);
        control_manager::instance().set("PlaylistFileLister", skin::C_PlaylistFileLister, "Visible", "reload.0");
        tell_failed_playlist_write();
    }
    tell_refused_songs(refused);
    if (inserted == 0) return;
    const int rows = control::decimal_value(call("PlaylistFileLister", skin::C_PlaylistFileLister, "Model", "Count"));
    const int first = std::max(rows - static_cast<int>(inserted), 0);
    set("ForceNextSong", "true");
    PlayModel("PlayModel", std::string(skin::C_PlaylistFileLister) + "." + std::to_string(first));
    set("ForceNextSong", "false");
}

}  // namespace orvix

// Playlist commands: files dropped from the desktop or named by a script join the current
// playlist; the playlist is emptied, saved under a name, or replaced by a handed-over file.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "core/log_line.h"
#include "core/path_utils.h"
#include "core/skin_names.h"
#include "core/string_utils.h"
#include "framework/control_manager.h"
#include "framework/failure_cause.h"
#include "framework/message_box.h"
#include "framework/native_window.h"
#include "framework/window_procedure.h"
#include "models/playlist_document.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/wait_cursor.h"
#include "platform/window.h"
#include "playback/player_command.h"

namespace orvix {
namespace {


void reload_playlist_lister() {
    control_manager::instance().set("PlaylistFileLister", skin::C_PlaylistFileLister, "Visible", "reload.0");
}

void set_button_passive(const std::string& button) {
    control_manager::instance().set("Button", button, "State", "Passiv");
}

// The form in which added paths are kept: cleaned, with "/" separators.
std::string playlist_form(const std::string& path) {
    std::string cleaned = normalize_path(path);
    std::replace(cleaned.begin(), cleaned.end(), '\\', '/');
    return cleaned;
}

// The text after the last "." of the lower-cased path; "" without a ".".
std::string lower_extension(std::string path) {
    to_lower(path);
    const auto dot = path.rfind('.');
    return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

// A saved playlist ends in "m3u": appended unless "m3u" follows the last ".".
std::string with_m3u_extension(const std::string& path) {
    const auto dot = path.rfind('.');
    if (dot == std::string::npos) return path + ".m3u";
    if (dot + 1 == path.size()) return path + "m3u";
    if (path.find("m3u", dot) == std::string::npos) return path + ".m3u";
    return path;
}

// Replaces the working copy by the playlist's entries, those written relative to the
// playlist made full; nothing changes when the file cannot be read, nor when the working copy
// cannot be written (that is told).
void copy_to_working_copy(const std::string& path) {
    playlist_document list;
    list.set_file_name("temp.m3u");
    if (list.read_m3u(path, true)) list.save();
}

}  // namespace

void PlayerCommand::tell_failed_playlist_write() {
    const playlist_write_failure failure = playlist_take_failed_write();
    if (!failure.file.empty())
        message_box(box_owner(*this), "SavePlaylistFailed", buttons_ok, {failure.file, failure_cause(failure.error)});
}

void PlayerCommand::append_dropped_files() {
    platform::wait_cursor busy;
    std::vector<std::string> songs;
    for (const std::string& path : procedure_state().drop_list) {
        const std::string extension = lower_extension(path);
        if (extension == "mp3" || extension == "wav" || extension == "cda") songs.push_back(path);
    }
    const std::vector<std::string> refused = take_paths_m3u_cannot_hold(songs);
    for (const std::string& song : songs) playlist_append_file(playlist_form(song));
    reload_playlist_lister();
    tell_failed_playlist_write();
    tell_refused_songs(refused);
}

bool PlayerCommand::InfoAddToList(const std::string&, const std::string& value) {
    if (!m3u_can_hold(value)) {
        tell_refused_songs({value});
        return true;
    }
    platform::wait_cursor busy;
    playlist_append_file(playlist_form(value));
    reload_playlist_lister();
    tell_failed_playlist_write();
    return true;
}

bool PlayerCommand::ResetPlaylist(const std::string&, const std::string&) {
    // A modified playlist is offered for saving first; anything but Yes or No keeps it.
    if (playlist_is_modified()) {
        const int answer = message_box(box_owner(*this), "DeletePlaylist", buttons_yes_no_cancel);
        if (answer != answer_yes && answer != answer_no) {
            set_button_passive(skin::B_NewList);
            return true;
        }
        if (answer == answer_yes) {
            SavePlaylist("SavePlaylist", skin::C_PlaylistTree);
            if (get("SavePlaylist").empty()) {
                set_button_passive(skin::B_NewList);
                return true;
            }
        }
    }
    playlist_clear();
    reload_playlist_lister();
    set_button_passive(skin::B_NewList);
    return true;
}

bool PlayerCommand::CheckSavePlaylist(const std::string&, const std::string&) {
    // Its own property tells the caller whether to go on: "false" when the user backed out
    // (Cancel, Escape, the box closed) or the save he asked for did not happen, so that the
    // unsaved playlist is never replaced.
    bool go_on = true;
    if (playlist_is_modified()) {
        const int answer = message_box(box_owner(*this), "DeletePlaylist", buttons_yes_no_cancel);
        if (answer == answer_yes) {
            SavePlaylist("SavePlaylist", skin::C_PlaylistTree);
            go_on = !get("SavePlaylist").empty();
        } else {
            go_on = answer == answer_no;
        }
    }
    set("CheckSavePlaylist", go_on ? "true" : "false");
    return true;
}

bool PlayerCommand::SavePlaylist(const std::string&, const std::string&) {
    // Propose the file last saved or opened, else the folder the playlist lister shows.
    const std::string path = normalize_path(current_playlist_path());
    std::string folder, file;
    if (!path.empty()) {
        split_path(path, folder, file);
        file = normalize_file(file);
    } else {
        folder = call("PlaylistLister", skin::C_PlaylistLister, "DragDrop", "Current.0");
    }
    // The lister may stand on an entry that is no folder: then the user's playlists folder.
    if (!platform::folder_exists(folder)) folder = get_property("Script", skin::PY_Options, "Option.PlaylistPath");
    const std::string chosen = save_file_dialog(get_gc(), folder, file, "Playlist", "*.m3u");
    update_windows();
    set("SavePlaylist", chosen);
    const std::string target = chosen.empty() ? chosen : with_m3u_extension(chosen);
    // The dialog asked about the name chosen; the extension may lead to another file.
    const bool declined = target != chosen && platform::file_exists(target) &&
                          message_box(box_owner(*this), "ReplacePlaylist", buttons_yes_no, {target}) != answer_yes;
    if (chosen.empty() || declined) {
        set("SavePlaylist", "");
        set_button_passive(skin::B_SaveList);
        return false;
    }
    // A file that could not be written counts as not saved, so that nobody clears
    // the playlist believing it safe.
    if (!playlist_save_as(target)) {
        const int error = errno != 0 ? errno : EIO;
        const std::string shown = platform::shown_path(target);
        log_error_line("cannot save the playlist as " + shown + ": " + std::strerror(error));
        message_box(box_owner(*this), "SavePlaylistFailed", buttons_ok, {shown, failure_cause(error)});
        set("SavePlaylist", "");
        set_button_passive(skin::B_SaveList);
        return false;
    }
    control_manager& manager = control_manager::instance();
    control* lister = manager.find_control(skin::C_PlaylistLister);
    if (lister && lister->enabled) manager.set("PlaylistLister", skin::C_PlaylistLister, "Visible", "reload.0");
    reload_playlist_lister();
    set_button_passive(skin::B_SaveList);
    return true;
}

void PlayerCommand::play_playlist_file(const std::string& path) {
    copy_to_working_copy(path);
    reload_playlist_lister();
    set("ForceNextSong", "true");
    PlayModel("PlayModel", "C_PlaylistFileLister.0");
    set("ForceNextSong", "false");
}

}  // namespace orvix

// Files handed over by the shell or the command line, the hand-over to the wave editor, and
// the folder, save and open dialogs that the playlist and picture commands share.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <optional>
#include <thread>

#include "companion/zun_kom.h"
#include "core/engine_job.h"
#include "core/path_utils.h"
#include "core/play_state.h"
#include "core/process_values.h"
#include "core/skin_names.h"
#include "core/string_utils.h"
#include "framework/control_manager.h"
#include "framework/message_box.h"
#include "framework/message_texts.h"
#include "framework/native_window.h"
#include "gfx/gc.h"
#include "models/m3u_file.h"
#include "platform/backend.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "playback/player_command.h"

namespace orvix {
namespace {

// The text after the last "." of the path, lower case; "" without a ".".
std::string extension_of(const std::string& path) {
    const auto dot = path.rfind('.');
    std::string extension = dot == std::string::npos ? std::string() : path.substr(dot + 1);
    to_lower(extension);
    return extension;
}

// The native window that owns a dialog: the window of a Window control, 0 when it has none.
platform::window_handle owner_handle(control* owner) {
    const window_link& link = window_links();
    gc* context = owner && link.window_gc ? link.window_gc(*owner) : nullptr;
    return context ? context->window : 0;
}

// Every dialog keeps the current directory whatever the user does in it, and no window event
// reaches a control while it is open.
std::string run_dialog(const platform::dialog_request& request) {
    std::error_code ignored;
    const std::filesystem::path kept = std::filesystem::current_path(ignored);
    dispatch_blocked = true;
    const std::optional<std::string> chosen = platform::show_dialog(request);
    dispatch_blocked = false;
    if (!kept.empty()) std::filesystem::current_path(kept, ignored);
    return chosen.value_or(std::string());
}

// An open or save dialog over one filter (description, pattern) starting in `folder`.
platform::dialog_request file_request(platform::dialog_kind kind, control* owner, const std::string& folder,
                                      const std::string& description, const std::string& pattern) {
    platform::dialog_request request;
    request.kind = kind;
    request.owner = owner_handle(owner);
    request.filters = platform::parse_filter_list(description + "\r" + pattern + "\r\r");
    request.filter_index = 1;
    // An empty folder lets the dialog start where it likes.
    if (!folder.empty()) request.initial_folder = normalize_path(folder);
    return request;
}

// A name handed over as a "file:" URI (one the hand-over's lines cannot carry) in the
// player's form; any other name as it came.
std::string handed_over_name(const std::string& name) {
    if (name.compare(0, 5, "file:") != 0) return name;
    const std::vector<std::string> paths = platform::detail::decode_uri_list(name);
    return paths.size() == 1 ? platform::from_native(paths.front()) : name;
}

}  // namespace

bool PlayerCommand::PlayShell(const std::string&, const std::string& handed_over) {
    std::vector<std::string> files;
    if (split_string(files, handed_over, '\n') == 0) files.push_back(handed_over);
    std::erase(files, std::string());
    for (std::string& file : files) file = handed_over_name(file);
    // Several files, one per line, join the current playlist together, and so does a name that
    // no list can hold, to be refused there.
    const bool several = handed_over.find('\n') != std::string::npos;
    if (several || (files.size() == 1 && !m3u_can_hold(files.front()))) {
        add_command_line_songs(files);
        return several;
    }
    const std::string value = files.empty() ? handed_over : files.front();
    // A URL goes to the engine as it came.
    const bool stream = is_url(value);
    std::string path = stream ? value : normalize_path(long_path(value));
    set("PlayFade", "false");
    std::string folder, file_name;
    split_path(path, folder, file_name);
    const std::string extension = extension_of(path);
    if (!stream && is_playlist_extension(extension)) {
        std::replace(path.begin(), path.end(), '\\', '/');
        play_playlist_file(path);
        return true;
    }
    if (!stream && extension != "mp3" && extension != "wav" && extension != "cda") {
        // A word without extension is no file type: a restart hands over "restart".
        if (!extension.empty()) tell_unusable_file(path);
        return false;
    }
    const bool cd_track = !stream && extension == "cda";
    // A stream has no folder to show.
    control_manager& manager = control_manager::instance();
    if (!stream) {
        manager.set("ExplorerTree", skin::C_Explorer, "Goto", folder);
        set_if_declared("Button", skin::B_Files, "State", "Aktiv");
        set_if_declared("ButtonBar", skin::BBAR_Outlook, "Active", "0");
    }
    // The number is taken even when the job is then dropped.
    clear_command_channel(clearing_blanks);
    // A file named at start-up: the song must not begin flat.
    if (!kept_sound_given()) give_kept_sound();
    const int number = take_job_number();
    control* options = manager.find_control(skin::PY_Options);
    if (!options) return false;
    const bool cd_play_analog = options->get_path("Option.Radio.Play") == "analog";
    engine_job job(stream            ? "playhttp"
                   : !cd_track       ? "play"
                   : cd_play_analog  ? "play_audio_cd_analog"
                                     : "play_audio_cd_digital");
    if (cd_track) {
        if (!path.empty()) job.line(path.substr(0, 1));
        path = track_number(path);
        job.line(path);
    } else {
        job.file(0, path);
    }
    // A path with a line break would add lines of its own to the job.
    if (job.refused()) return false;
    manager.set("Bitmap", skin::TO_Title, "SetText", file_name);
    job_sent = true;
    now_playing().song_paused = false;
    KomSetString(engine_job_text(number, job.command_lines()).c_str(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    continue_flag = false;
    now_playing().current_song_lister.clear();
    now_playing().current_song_is_stream = stream;
    if (!stream) to_lower(path);
    now_playing().current_song_path = path;
    // Kept so that a restarted engine can take the song up again.
    keep_playing_job(job);
    set("PlayingFile", path);
    set("PlayingLister", "-");
    return true;
}

void PlayerCommand::tell_unusable_file(const std::string& path) {
    std::cout << "cannot use " << path << ": not a type the player plays" << std::endl;
    message_box(box_owner(*this), "PlayFailedType", buttons_ok, {path});
}

bool PlayerCommand::WaveEdit(const std::string&, const std::string& value) {
    // Only the source is wanted; the permission does not stop the command.
    drop_allowed(value, "WaveEdit");
    std::string path = call(drag_source_typ, drag_source_name, "DragDrop", "FullPath.0");
    if (path.empty()) return false;
    set_path("Editor.Reload", drag_source_name);
    path = normalize_path(path);
    std::cout << "edit " << path << std::endl;
    control_manager& manager = control_manager::instance();
    manager.set("Script", skin::PY_SzeneSwitcher, "Execute", skin::S_Edit);
    manager.set("Script", skin::PY_EditSzene, "LoadFile", path);
    return true;
}

std::string PlayerCommand::browse_for_folder(control* owner) {
    platform::dialog_request request;
    request.kind = platform::dialog_kind::folder;
    request.owner = owner_handle(owner);
    request.title = texte::text(skin::T_Texte, "ArchivPathDialog");
    request.folders_only = true;
    return run_dialog(request);
}

std::string PlayerCommand::save_file_dialog(control* owner, const std::string& folder, const std::string& file,
                                            const std::string& description, const std::string& pattern) {
    platform::dialog_request request =
        file_request(platform::dialog_kind::save_file, owner, folder, description, pattern);
    request.file_name = file;
    request.ask_overwrite = true;
    // "*.m3u": a name typed without extension is taken with it, and asked about as such.
    if (pattern.compare(0, 2, "*.") == 0 && pattern.find_first_of(";*?", 2) == std::string::npos)
        request.default_extension = pattern.substr(2);
    return run_dialog(request);
}

std::string PlayerCommand::open_file_dialog(control* owner, const std::string& folder,
                                            const std::string& description, const std::string& pattern) {
    platform::dialog_request request =
        file_request(platform::dialog_kind::open_file, owner, folder, description, pattern);
    request.must_exist = true;
    return run_dialog(request);
}

}  // namespace orvix

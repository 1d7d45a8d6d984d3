// The built-in script module "enginec_extra": the open, save and folder dialogs, the path
// rules, drive labels, song durations, the screen-update switch, the function maps of a
// scene and the sending of engine jobs.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/python_interpreter.h"
#include "companion/zun_kom.h"
#include "core/engine_job.h"
#include "core/path_utils.h"
#include "core/process_values.h"
#include "framework/control.h"
#include "framework/control_manager.h"
#include "framework/window_map.h"
#include "framework/window_procedure.h"
#include "platform/dialogs.h"

namespace orvix {

namespace {

using args = std::vector<std::string>;

const std::string yes = "true";

// The frame of every dialog: the current folder is saved and restored whatever the dialog
// did, and no window event reaches a control while it is open.
std::string run_dialog(platform::dialog_request& request) {
    std::error_code ignored;
    const std::filesystem::path saved = std::filesystem::current_path(ignored);
    request.owner = main_window_handle;
    dispatch_blocked = true;
    const auto chosen = platform::show_dialog(request);
    dispatch_blocked = false;
    if (!saved.empty()) std::filesystem::current_path(saved, ignored);
    return chosen ? normalize_path(*chosen) : std::string();
}

std::string initial_folder(const std::string& folder) { return folder.empty() ? folder : normalize_path(folder); }

script_value open_file_dialog(const args& a) {
    platform::dialog_request request;
    request.kind = platform::dialog_kind::open_file;
    request.filters = platform::parse_filter_list(a[1] + "\r" + a[2] + "\r\r");
    request.initial_folder = initial_folder(a[0]);
    request.must_exist = true;
    update_windows();
    return run_dialog(request);
}

script_value save_file_dialog(const args& a) {
    platform::dialog_request request;
    request.kind = platform::dialog_kind::save_file;
    // "multi": the fourth text is a whole list of names and patterns.
    request.filters = platform::parse_filter_list(a[2] == "multi" ? a[3] : a[2] + "\r" + a[3] + "\r\r");
    request.initial_folder = initial_folder(a[0]);
    request.file_name = a[1];
    request.ask_overwrite = true;
    update_windows();
    return run_dialog(request);
}

script_value folder_dialog(const args& a) {
    platform::dialog_request request;
    request.kind = platform::dialog_kind::folder;
    request.title = a[0].empty() ? "Directory" : a[0];
    request.folders_only = true;
    std::string chosen = run_dialog(request);
    update_windows();
    return chosen;
}

script_value drive_name(const args& a) {
    const std::string cleaned = normalize_path(a[0]);
    // The first character as it stands: a relative path asks for a drive of its own letter.
    return volume_label(cleaned.empty() ? std::string() : cleaned.substr(0, 1) + ":");
}

script_value screen_update(bool off) {
    screen_updates_off = off;
    return yes;
}

// (function value, Name) of the live controls of one scene and typ that carry a real
// function value, in Name order.
std::vector<std::pair<std::string, std::string>> function_carriers(const std::string& scene, const std::string& typ) {
    std::vector<std::pair<std::string, std::string>> carriers;
    for (const control* c : control_manager::instance().live_controls()) {
        if (c->get("Szene") != scene || c->get("Typ") != typ) continue;
        std::string function = c->get("Functionvalue");
        if (function.empty() || function == "true" || function == "false") continue;
        carriers.emplace_back(std::move(function), c->name);
    }
    return carriers;
}

// Function value -> Name; a later Name wins on a tie.
std::map<std::string, std::string> function_map(const std::string& scene, const std::string& typ) {
    std::map<std::string, std::string> map;
    for (auto& [function, name] : function_carriers(scene, typ)) map[function] = name;
    return map;
}

// One write per carrier, in Name order, so that a trigger on a function value fires for each
// carrier and the children come in the order of their first carriers.
script_value function_database(const args& a) {
    control* target = control_manager::instance().find_control(a[0]);
    if (!target) return std::string("false");
    target->set_path(a[1], "true");
    for (const auto& [function, name] : function_carriers(a[2], a[3])) target->set_path(a[1] + "." + function, name);
    return std::string("false");
}

script_value set_technik(const args& a, bool wait) {
    job_wait how;
    if (wait) how = {engine_done_event(), 300, "send technik timeout"};
    send_engine_text(a[0], how);
    return yes;
}

}  // namespace

std::vector<script_function> enginec_extra_table() {
    const auto text_rule = [](std::string (*rule)(const std::string&)) {
        return [rule](const args& a) -> script_value { return rule(a[0]); };
    };
    return {
        {"OpenFileDialog", 3, open_file_dialog, {}},
        {"SaveFileDialog", 4, save_file_dialog, {}},
        {"FolderDialog", 1, folder_dialog, {}},
        {"GetDriveName", 1, drive_name, {}},
        {"GetSongDuration", 1, [](const args& a) -> script_value { return long{SoundDuration(a[0].c_str())}; },
         script_value(0L)},
        {"NormalizeSong", 1, text_rule(normalize_song), {}},
        {"NormalizeFile", 1, text_rule(normalize_file), {}},
        {"NormalizePath", 1, text_rule(normalize_path), {}},
        {"EnableScreenUpdate", 0, [](const args&) { return screen_update(false); }, {}},
        {"DisableScreenUpdate", 0, [](const args&) { return screen_update(true); }, {}},
        {"BuildFunctionMap", 2, [](const args& a) -> script_value { return function_map(a[0], a[1]); }, {}},
        {"BuildFunctionDatabase", 4, function_database, {}},
        {"SetTechnik", 1, [](const args& a) { return set_technik(a, true); }, {}},
        {"SetTechnikNoWait", 1, [](const args& a) { return set_technik(a, false); }, {}},
        {"GetTechnik", 0, [](const args&) -> script_value { return yes; }, {}},
    };
}

}  // namespace orvix

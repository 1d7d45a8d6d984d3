#include "app/startup_chores.h"

#include <errno.h>

#include <filesystem>
#include <fstream>
#include <iostream>

#include "app/file_types.h"
#include "app/language.h"
#include "app/single_instance.h"
#include "core/fatal_error.h"
#include "core/process_values.h"
#include "core/skin_names.h"
#include "framework/control.h"
#include "framework/control_manager.h"
#include "framework/framework_links.h"
#include "framework/window_control.h"
#include "framework/window_procedure.h"
#include "platform/background_writes.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/shared_memory.h"
#include "platform/user_folders.h"

namespace orvix {
namespace {

// A Window control's dispatch handler is its native window's, which passes the event on to
// the window's controls.
void pass_dispatch_event(control& window, base::event& e) {
    if (Window* w = as_window(&window)) {
        w->native.on_dispatch(e);
    } else if (auto handler = window.get_handler(base::type_of<base::dispatchevent>())) {
        (window.*handler)(e);
    }
}

bool file_present(const char* name) { return std::ifstream(platform::to_native(name)).good(); }

}  // namespace

void set_working_directory(const std::string& program_file) {
    program_path = program_file;
    // Without a folder the current directory stays as it is.
    auto slash = program_file.rfind('\\');
    if (slash == std::string::npos) return;
    program_folder = program_file.substr(0, slash);
    std::error_code failed;
    std::string native = platform::to_native(program_folder.size() == 2 ? program_folder + "\\" : program_folder);
    if (!native.empty()) std::filesystem::current_path(native, failed);
    if (native.empty() || failed) fatal_box("cannot set current directory", "FATAT ERROR");
}

void set_working_directory() {
    std::string native = platform::executable_folder() + "/" + program_invocation_short_name;
    set_working_directory(platform::from_native(native));
}

void use_user_folders() {
    platform::user_folders folders = platform::find_user_folders(platform::executable_folder());
    try {
        folders.runtime = platform::private_runtime_folder();  // the hand-over stays with its display
    } catch (const std::exception&) {
    }
    platform::use_user_folders(folders);
    platform::take_over_program_files();
}

void remove_left_temporaries() {
    platform::remove_recorded_temporaries();
    // Every temporary-like name in the program's own folders is ours, also one an earlier
    // version left before there was a record.
    const platform::user_folders folders = platform::current_user_folders();
    for (const std::string* own : {&folders.config, &folders.data, &folders.cache})
        if (!own->empty()) platform::remove_left_temporaries(*own, 8);
}

void init_debug_flags() {
    debug_flag = file_present("debug");
    debug_log_flag = file_present("debug_log");
}

void notify_cd_change(base::event& e) {
    auto& manager = control_manager::instance();
    // The explorer window is created when needed.
    if (control* explorer = manager.get_control("Window", skin::W_Explorer)) {
        std::cout << "cdchange explorer" << std::endl;
        pass_dispatch_event(*explorer, e);
    }
    // The grab window only when it is live.
    if (manager.find_control(skin::W_Grab)) {
        if (control* grab = manager.get_control("Window", skin::W_Grab)) {
            std::cout << "cdchange grab" << std::endl;
            pass_dispatch_event(*grab, e);
        }
    }
}

void close_quick_tip() {
    auto& manager = control_manager::instance();
    // A shown tip closes.
    if (get_property("Szene", skin::S_QuickTip, "Status") == "open") {
        manager.set("Szene", skin::S_QuickTip, "Visible", "false");
        update_windows();
        procedure_state().quick_tip_debug_text.clear();
        procedure_state().quick_tip_pending = false;
        return;
    }
    // A pending tip is called off on every control.
    if (procedure_state().quick_tip_pending) {
        for (control* c : manager.live_controls()) c->activate("QuickTipFunction", "false");
        procedure_state().quick_tip_pending = false;
    }
}

void minimize_main_screen() { control_manager::instance().set("Window", skin::W_MainScreen, "Command", "Minimize"); }

void main_screen_display_change(int width, int height) {
    Window* main = as_window(control_manager::instance().get_control("Window", skin::W_MainScreen));
    if (!main) return;
    // The Window control fits itself to the new screen, unless the visualisation owns it.
    if (!visualisation_fills_screen()) screen_width = width;
    main->display_changed(std::to_string(width), std::to_string(height));
}

void set_main_screen_topmost(bool on) {
    Window* main = as_window(control_manager::instance().get_control("Window", skin::W_MainScreen));
    if (!main || !main->created()) return;
    platform::set_window_topmost(main->native.handle, on);
}

void refresh_windows() { update_windows(); }

void install_main_window_links() {
    auto& links = window_procedure_links();
    links.play_shell = play_shell;
    links.close_quick_tip = [] { close_quick_tip(); };
    links.main_screen_display_change = main_screen_display_change;
    links.notify_cd_change = [](base::commandevent& e) { notify_cd_change(e); };
    links.minimize_main_screen = minimize_main_screen;
}

// The user closes the player: the editor's unsaved edits are offered for saving first, by the
// script that asks before a load. Its verdict is "MayClose"; a script that gave none lets the
// player close rather than trap the user in it.
bool editor_lets_close() {
    control* script = control_manager::instance().find_control(skin::PY_EditSzene);
    if (!script) return true;
    script->set("MayClose", "");
    control_manager::instance().set("Script", skin::PY_EditSzene, "AskClose", "true");
    return script->get("MayClose") != "false";
}

void install_application_links() {
    auto& links = application_links();
    links.copy_language_files = copy_language_files;
    links.register_file_type = register_file_type;
    links.set_main_screen_topmost = set_main_screen_topmost;
    links.release_instance_lock = [] {
        // The next instance reads the lists this one still writes.
        platform::finish_background_writes();
        single_instance_mutex().release();
    };
    links.may_close = editor_lets_close;
}

}  // namespace orvix

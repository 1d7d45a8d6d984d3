#pragma once
// What the control framework and the controls call in subsystems that sit above them or
// beside them: the script interpreter, the commander, the window side of event delivery and
// the application. Each later
// part fills its hooks once at start-up (or at static initialisation); an empty hook does
// nothing and answers "none", so the framework runs without them (tests, early start-up).
#include <functional>
#include <string>

namespace orvix {

class control;
class gc;
namespace base { struct event; }

// An interpreter object handle; the interpreter owns it.
using script_object_handle = void*;

struct script_link {
    // Start-up, before the databases are read.
    std::function<void()> start_interpreter;
    // "import " + module, then the module itself; false when the import failed.
    std::function<bool(const std::string& module)> import_module;
    // instance = module.class_name(Control(control_name)), bound in the main module; null on
    // failure. Made from the parts themselves: no code text is built or run.
    std::function<script_object_handle(const std::string& module, const std::string& class_name,
                                       const std::string& control_name, const std::string& instance)>
        create_object;
    // True when the object has a method "on" + property.
    std::function<bool(script_object_handle object, const std::string& property)> has_event;
    // Runs instance.on<property>(value).
    std::function<void(const std::string& instance, const std::string& property,
                       const std::string& value)>
        call_event;
    // A synchronisation entry naming a script function.
    std::function<void(const std::string& typ, const std::string& name, const std::string& address,
                       const std::string& value)>
        run_script_function;
};

struct commander_link {
    // Start-up, after the interpreter and before the databases are read.
    std::function<void()> start;
};

// The window side of a control: subscriptions, capture and the two base handlers that need
// the native window, fonts and drawing. Filled by the native-window code.
struct window_link {
    // Subscribes the control to its window's events and sets control::subscribed.
    std::function<void(control&)> subscribe_events;
    std::function<bool(control&)> capture_mouse;
    std::function<bool(control&)> release_mouse;
    std::function<bool(control&, base::event&)> on_menu;
    std::function<bool(control&, base::event&)> on_quicktip;
    // The drawing context of a Window control (the `control` is the Window control); null
    // when it has none.
    std::function<gc*(control& window)> window_gc;
    // Dims the rectangle (x, y, w, h) of the gc's back buffer to half brightness and, when
    // `to_screen`, copies it to the screen.
    std::function<void(gc&, int x, int y, int w, int h, bool to_screen)> dim_rect;
    // Repaint request for the rectangle (x, y, w, h).
    std::function<void(gc&, int x, int y, int w, int h)> invalidate_rect;
};

// What the player command hub asks of the application above it. Filled at start-up; an
// empty hook does nothing.
struct application_link {
    // Copies the text table and help file of a language code into place.
    std::function<void(const std::string& code)> copy_language_files;
    // Links or unlinks ".extension" by the option of that name in "PY_Options".
    std::function<void(const std::string& prog, const std::string& option, const std::string& extension)>
        register_file_type;
    std::function<void(bool on)> set_main_screen_topmost;
    // Frees the single-instance lock, so a restarted program finds no running one.
    std::function<void()> release_instance_lock;
    // Asked before the user's close ends the run; false keeps it running.
    std::function<bool()> may_close;
};

script_link& script_links();
commander_link& commander_links();
window_link& window_links();
application_link& application_links();

}  // namespace orvix

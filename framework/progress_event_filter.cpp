// The progress event filter.
#include "framework/progress_event_filter.h"

#include "core/process_values.h"
#include "core/skin_names.h"
#include "framework/control.h"
#include "framework/control_manager.h"
#include "framework/native_window.h"
#include "platform/window.h"

namespace orvix {

namespace {

bool main_window_maximized() {
    control* main = control_manager::instance().find_control(skin::W_MainScreen);
    if (!main || main->typ != "Window") return false;
    native_window* nw = native_window_of(main);
    return nw && nw->maximized;
}

}  // namespace

bool progress_event_filter(control& c, base::event& e) {
    // While the progress dialog is open only the task and minimise buttons take events.
    if (progress_open) return c.name == skin::B_KIV_TASK_BUTTON || c.name == skin::B_Minimize;
    // Only mouse-downs are held back otherwise.
    if (!e.is<base::mousedownevent>()) return true;
    // A maximised main window cannot be moved or sized.
    if (c.name == skin::WM_ORVIX || c.typ == "WindowSizer") {
        if (main_window_maximized()) {
            platform::set_cursor(platform::load_cursor(platform::cursor_shape::no));
            return false;
        }
        return true;
    }
    // The left upper corner takes clicks only on its middle part.
    if (c.name == skin::BM_LeftUpCorner) {
        int x = base::as<base::mousedownevent>(e).x;
        return x >= 36 && x <= 100;
    }
    return true;
}

}  // namespace orvix

// The scene control's window geometry: saving, restoring and placing inside the parent.
#include <algorithm>
#include <iostream>

#include "core/string_utils.h"
#include "framework/control_manager.h"
#include "framework/szene.h"
#include "framework/window_control.h"
#include "platform/window.h"

namespace orvix {

namespace {

// The size reaches the window through its own on_resize handler, as an event whose cause is the
// window's name, instead of a direct set_window_pos.
void request_size(Window& w, int width, int height) {
    auto e = base::make<base::resizeevent>();
    e.width = width;
    e.height = height;
    e.flag_a = 0;
    e.flag_b = 1;
    e.cause = w.name;
    w.native.on_resize(e);
}

}  // namespace

// Returns null when the window has no "Save.Control" and also when that name is not a live
// control.
control* Szene::saving_control(const std::string& window_name) {
    const std::string saver = get_property("Window", window_name, "Save.Control");
    return saver.empty() ? nullptr : control_manager::instance().find_control(saver);
}

// Moves the window without resizing it and keeps three copies of the position in step: the X and Y
// properties, the control's x and y, and the native x and y. Window::move_to updates the native
// pair only.
void Szene::place_window(Window& w, int to_x, int to_y) {
    platform::set_window_pos(w.native.handle, to_x, to_y, 0, 0, platform::swp::no_size);
    w.set_int("X", to_x);
    w.set_int("Y", to_y);
    w.x = w.native.x = to_x;
    w.y = w.native.y = to_y;
}

// Values other than "save" are ignored, and nothing is recorded unless both the saving control and
// the window exist. The size comes from the native window, the position from the control's x and
// y. The screen width is stored so that restore_geometry can reject a record made on a wider
// screen.
bool Szene::Engine(const std::string& property, const std::string& value) {
    if (value != "save") return true;
    const std::string window_name = get("Window");
    control* saver = saving_control(window_name);
    Window* w = as_window(control_manager::instance().find_control(window_name));
    if (!saver || !w) return true;
    saver->set_path("Window.State", w->native.maximized ? "Maximize" : "Normal");
    saver->set_path_int("Window.Width", w->native.width);
    saver->set_path_int("Window.Height", w->native.height);
    saver->set_path_int("Window.PositionX", w->x);
    saver->set_path_int("Window.PositionY", w->y);
    saver->set_path_int("Window.ScreenX", platform::screen_width());
    return true;
}

// The size starts from "StartWidth" and "StartHeight", and each saved value replaces its own part
// only when present. Example: a record saved with ScreenX 1920, read on a 1600-pixel screen, is
// ignored and the start size stays. The Maximize check reads the raw state regardless of screen
// width, and returns before any size or position is applied.
void Szene::restore_geometry(const std::string& window_name) {
    auto& manager = control_manager::instance();
    std::string w, h, px, py;
    Window* window = as_window(manager.find_control(window_name));
    if (window) {
        w = window->get("StartWidth");
        h = window->get("StartHeight");
    }
    // "-" (or nothing at all) means nothing was saved; a record from a wider screen is
    // not used.
    if (control* saver = saving_control(window_name)) {
        auto saved = [&](const char* path) {
            std::string value = saver->get_path(path);
            return value == "-" ? std::string() : value;
        };
        const std::string screen = saved("Window.ScreenX");
        if (!screen.empty() && parse_int_or_zero(screen) <= platform::screen_width()) {
            auto take = [&](const char* path, std::string& into) {
                if (std::string value = saved(path); !value.empty()) into = value;
            };
            take("Window.Width", w);
            take("Window.Height", h);
            take("Window.PositionX", px);
            take("Window.PositionY", py);
        }
        if (saver->get_path("Window.State") == "Maximize") {
            manager.set("Window", window_name, "Command", "MaximizeNoShow");
            manager.set("Window", window_name, "Command", "Maximize");
            return;
        }
    }
    if (!window) return;
    // The size is requested only when both a width and a height are known.
    if (!w.empty() && !h.empty()) request_size(*window, parse_int_or_zero(w), parse_int_or_zero(h));
    // Kept on the screen with at least 100 pixels of it showing.
    if (px.empty() || py.empty()) return;
    // Example on a 1280×1024 screen: a saved position of (-50, 1500) becomes (0, 924). The
    // negative value is raised to 0, and 1500 is capped at 1024 - 100.
    int to_x = std::max(parse_int_or_zero(px), 0), to_y = std::max(parse_int_or_zero(py), 0);
    to_x = std::min(to_x, platform::screen_width() - 100);
    to_y = std::min(to_y, platform::screen_height() - 100);
    place_window(*window, to_x, to_y);
}

// The layout "prepare" runs for any window with "UseLayout", even when the method then returns
// false because the window is not placed in its parent's area.
bool Szene::Resize(const std::string& property, const std::string& value) {
    std::cout << "resize szene " << name << std::endl;
    // A window placed by a layout takes its place again from the controls it names.
    Window* w = window_control(get("Window"));
    if (w && !w->get("UseLayout").empty()) w->set_visible("Visible", "prepare");
    // Only a window placed in its parent's area, in a parent that resizes, follows it.
    if (!w || w->get("ParentArea") != "true") return false;
    Window* parent = window_control(w->get("Parent"));
    if (!parent || (parent->get("Resize") != "true" && parent->get("ParentArea") != "true")) return false;
    // Where another control stands.
    const std::string like = w->get_path("ParentArea.Like");
    if (!like.empty()) {
        control* model = control_manager::instance().find_control(like);
        // With a model, only the position is copied from the model's X and Y; the size is left as
        // it is.
        if (model) place_window(*w, model->get_int("X", 0), model->get_int("Y", 0));
        return true;
    }
    // An area of the parent: origin from the right and bottom edges or from the left and top.
    const std::string xr0 = w->get_path("ParentArea.XR0"), yr0 = w->get_path("ParentArea.YR0");
    int x0, y0;
    // Both right/bottom offsets are needed; otherwise X0 and Y0 are used. Example: a parent 800
    // wide with XR0 "200" gives x0 = 600.
    if (!xr0.empty() && !yr0.empty()) {
        x0 = parent->width - parse_int_or_zero(xr0);
        y0 = parent->height - parse_int_or_zero(yr0);
    } else {
        x0 = w->get_path_int("ParentArea.X0", 0);
        y0 = w->get_path_int("ParentArea.Y0", 0);
    }
    const std::string fixed_w = w->get_path("ParentArea.W"), fixed_h = w->get_path("ParentArea.H");
    int aw, ah;
    // Without both a fixed W and H, the area fills the parent past the origin minus the far
    // margins. Example: parent width 800, x0 100 and X1 50 give aw = 650.
    if (!fixed_w.empty() && !fixed_h.empty()) {
        aw = parse_int_or_zero(fixed_w);
        ah = parse_int_or_zero(fixed_h);
    } else {
        aw = parent->width - x0 - w->get_path_int("ParentArea.X1", 0);
        ah = parent->height - y0 - w->get_path_int("ParentArea.Y1", 0);
    }
    request_size(*w, aw, ah);
    place_window(*w, x0, y0);
    return true;
}

}  // namespace orvix

// The Window control's commands: minimise, maximise and restore, close, focus, outline,
// display change, screen coordinates and the critical-error box.
#include <algorithm>

#include "core/skin_names.h"
#include "framework/control_manager.h"
#include "framework/window_control.h"
#include "platform/message_box.h"
#include "platform/screen.h"
#include "platform/window.h"

namespace orvix {

namespace {

// Looks the receiver up by name and sends nothing when no control has it, so an empty or unknown
// old focus gets no lost-focus record; either way the record names both the previous holder and
// the new target.
void send_focus_event(const std::string& to, bool gained, const std::string& from, const std::string& target) {
    control* c = control_manager::instance().find_control(to);
    if (!c) return;
    auto e = base::make<base::fokusevent>();
    e.from = from;
    e.to = target;
    e.cause = base::fokus_set;
    e.gained = gained ? 1 : 0;
    c->dispatch(e);
}

// A region as large as the screen: the window shows whole.
std::vector<platform::point> whole_screen() {
    const int w = platform::screen_width(), h = platform::screen_height();
    return {{0, 0}, {w, 0}, {w, h}, {0, h}};
}

}  // namespace

// The record carries this control's name as its cause, and the native window's resize handler
// gives the result; restore reads that result to tell whether the outline still has to be put
// back.
bool Window::resize_to(int to_width, int to_height) {
    auto e = base::make<base::resizeevent>();
    e.width = to_width;
    e.height = to_height;
    e.flag_a = 0;
    e.flag_b = 1;
    e.cause = name;
    return native.on_resize(e);
}

// Unknown values are ignored and every value returns true. "MaximizeNoShow" only clears the flag,
// so a later maximise sizes the window without showing it; "MaximizeShow" shows and repaints at
// once only when the flag was off.
bool Window::Command(const std::string& property, const std::string& value) {
    auto& manager = control_manager::instance();
    if (value == "Minimize") {
        native.minimize();
        manager.set("Button", skin::B_Minimize, "State", "Passiv");
    } else if (value == "MaximizeShow") {
        if (!maximize_shows) {
            platform::show_window(native.handle, platform::show_command::show);
            platform::update_window(native.handle);
        }
        maximize_shows = true;
    } else if (value == "MaximizeNoShow") {
        maximize_shows = false;
    } else if (value == "Maximize") {
        // A toggle: a maximised window goes back to the place and size it had before.
        if (native.maximized) restore();
        else maximize();
    } else if (value == "Close") {
        if (user_lets_close()) native.quit();
    }
    return true;
}

// The remembered rectangle takes its position from the control's x, y and its size from the native
// window.
void Window::maximize() {
    // Remember where to go back to.
    native.restore_x = x;
    native.restore_y = y;
    native.restore_width = native.width;
    native.restore_height = native.height;
    native.maximized = true;
    // Control fields, native fields and the X, Y properties are kept equal so that later reads of
    // any of them agree.
    x = y = native.x = native.y = 0;
    set_int("X", 0);
    set_int("Y", 0);
    resize_to(platform::screen_width(), platform::screen_height());
    // The outline goes while the window fills the screen.
    platform::set_window_region(native.handle, whole_screen(), true);
    // Moves to the top-left corner without activating; the size came from resize_to already.
    platform::set_window_pos(native.handle, 0, 0, 0, 0, platform::swp::no_size | platform::swp::no_activate);
    if (maximize_shows) platform::show_window(native.handle, platform::show_command::show);
    control_manager::instance().set("Button", skin::B_Maximize, "State", "Passiv");
    platform::update_window(native.handle);
}

void Window::restore() {
    native.maximized = false;
    platform::show_window(native.handle, platform::show_command::restore);
    // A size change has put the outline back already.
    if (!resize_to(native.restore_width, native.restore_height))
        native.gc.apply_border_mask(native.handle);
    control_manager::instance().set("Button", skin::B_Maximize, "State", "Passiv");
    // The window is moved after the size change, and the control, native and property positions
    // then copy the remembered place.
    platform::set_window_pos(native.handle, native.restore_x, native.restore_y, 0, 0, platform::swp::no_size);
    x = native.x = native.restore_x;
    y = native.y = native.restore_y;
    set_int("X", x);
    set_int("Y", y);
    platform::update_window(native.handle);
}

// Returns true without any record when the target already has focus, and false when no control has
// that name; otherwise the old holder hears of the loss before the order changes, and the target
// hears of the gain after.
bool Window::SetFokus(const std::string& property, const std::string& target) {
    if (target == focused_control_name) return true;
    if (!control_manager::instance().find_control(target)) return false;
    const std::string old = focused_control_name;
    send_focus_event(old, false, old, target);
    // Rotated right until the name leads; a name not in the order leaves it as it was.
    auto& order = native.focus_order;
    if (std::find(order.begin(), order.end(), target) != order.end())
        while (order.front() != target) std::rotate(order.rbegin(), order.rbegin() + 1, order.rend());
    focused_control_name = target;
    send_focus_event(target, true, old, target);
    return true;
}

bool Window::ChangeBorderMask(const std::string& property, const std::string& value) {
    // An empty value passes an empty path on; any other value is resolved by get_path first.
    load_outline(value.empty() ? std::string() : get_path(value));
    return true;
}

bool visualisation_fills_screen() { return get_property("Animation", skin::A_WaveVisual, "Mode.Fullscreen") == "true"; }

void Window::display_changed(const std::string& property, const std::string& value) {
    if (visualisation_fills_screen()) return;
    native.min_width = 800;
    native.min_height = 600;
    // A maximised window is restored first, so its remembered rectangle is not left behind; the
    // size read back afterwards is whatever the native window took.
    if (native.maximized) restore();
    resize_to(800, 600);
    width = native.width;
    height = native.height;
    set_int("Width", width);
    set_int("Height", height);
    x = y = native.x = native.y = 0;
    set_int("X", 0);
    set_int("Y", 0);
    platform::set_window_pos(native.handle, 0, 0, 0, 0, platform::swp::no_size);
}

bool Window::to_screen(int& px, int& py) {
    platform::rect r;
    // When the rectangle cannot be read the point stays as it was; the result is true either way.
    if (platform::get_window_rect(native.handle, r)) {
        px += r.left;
        py += r.top;
    }
    return true;
}

void show_critical_error(const std::string& text) {
    // Owner 0 and an OK button only.
    platform::message_box(0, text, "Critical Runtime Error", platform::box_buttons::ok);
}

void show_critical_error_if(bool show, const std::string& text) {
    if (show) show_critical_error(text);
}

}  // namespace orvix

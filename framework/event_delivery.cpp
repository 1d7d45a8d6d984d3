// Event delivery to controls: subscriptions, capture, and the menu and quick-tip base
// handlers. These are the window side of the control record (window_links()).
#include <algorithm>

#include "core/process_values.h"
#include "core/skin_names.h"
#include "framework/control.h"
#include "framework/control_drawing.h"
#include "framework/control_manager.h"
#include "framework/native_window.h"
#include "framework/window_procedure.h"
#include "gfx/font.h"
#include "gfx/gc.h"

namespace orvix {

namespace {

// Goes through the control's gc control; null when there is none or it has no native window.
native_window* window_of(control& c) {
    control* w = c.get_gc();
    return w ? native_window_of(w) : nullptr;
}

// Without a "Window" property or a live native window for it, nothing is subscribed and
// control::subscribed stays unset.
void subscribe(control& c) {
    const std::string window = c.get("Window");
    if (window.empty()) return;
    auto& manager = control_manager::instance();
    control* window_control = manager.get_control("Window", window);
    native_window* nw = window_control ? native_window_of(window_control) : nullptr;
    if (!nw) return;
    // The control's own events, in list order.
    for (const std::string& name : c.get_list("Events")) {
        // A "Fokus" entry appends the control's name to the window's focus order; any name the
        // manager knows as an event type adds the control to that type's subscribers, so one name
        // can do both.
        if (name == "Fokus") nw->focus_order.push_back(c.name);
        if (base::event_type type = manager.event_type(name)) nw->subscribers_of(type).push_back(&c);
    }
    // What every control receives.
    for (base::event_type type : {base::type_of<base::resizeevent>(), base::type_of<base::moveevent>(),
                                  base::type_of<base::updateevent>(), base::type_of<base::menuevent>(),
                                  base::type_of<base::quicktipevent>(), base::type_of<base::debugevent>()})
        nw->subscribers_of(type).push_back(&c);
    c.subscribed = true;
}

// The point in screen coordinates of the control's window.
void to_screen(control& c, int& px, int& py) {
    native_window* nw = window_of(c);
    platform::rect r;
    // When there is no window or its rectangle cannot be read, the point is left in window
    // coordinates.
    if (nw && platform::get_window_rect(nw->handle, r)) {
        px += r.left;
        py += r.top;
    }
}

bool on_menu(control& c, base::event& e) {
    auto& m = base::as<base::menuevent>(e);
    auto& manager = control_manager::instance();
    // Every path returns true; outside the control, or with no "Menu" property, nothing is done.
    if (!c.hit_test(m.x, m.y)) return true;
    const std::string menu = c.get("Menu");
    if (menu.empty()) return true;
    // The control takes the focus, then its mouse-down runs first (a list selects the
    // row under the pointer).
    manager.set("Window", c.get("Window"), "SetFokus", c.name);
    // The mouse-down goes to the live control of this name with the pointer still in window
    // coordinates; they become screen ones only below.
    if (control* live = manager.find_control(c.name)) {
        auto down = base::make<base::mousedownevent>();
        down.x = m.x;
        down.y = m.y;
        live->dispatch(down);
    }
    // The menu's view opens at the pointer, in screen coordinates.
    std::string view_typ, view_name;
    split_name_property(get_property("Menu", menu, "View"), view_typ, view_name);
    // This rewrites the event's own x and y.
    to_screen(c, m.x, m.y);
    manager.set(view_typ, view_name, "X", std::to_string(m.x));
    manager.set(view_typ, view_name, "Y", std::to_string(m.y));
    c.send(view_typ + "." + view_name + ".Visible", menu);
    return true;
}

// Empty text gives the fallback; other text goes through control::decimal_value.
int decimal_or(const std::string& text, int fallback) {
    return text.empty() ? fallback : control::decimal_value(text);
}

bool on_quicktip(control& c, base::event& e) {
    auto& q = base::as<base::quicktipevent>(e);
    auto& manager = control_manager::instance();
    std::string text;
    int wx = -1, wy = -1;
    // Debug mode skips both tips: the text is the shared procedure-state string, which grows by "[
    // name ] " for each hit control.
    if (debug_flag) {
        // The tip lists every control under the pointer.
        if (c.hit_test(q.x, q.y)) {
            procedure_state().quick_tip_debug_text += "[ " + c.name + " ] ";
            text = procedure_state().quick_tip_debug_text;
        }
    } else {
        text = c.get("QuickTip");
        // With no static "QuickTip", a dynamic one is asked for only when show is 1 and the
        // pointer is on the control: the pointer goes to QuickTip.X/Y, QuickTipFunction is
        // activated, and an empty or "false" DynamicQuickTip shows nothing.
        if (text.empty()) {
            if (q.show != 1 || !c.hit_test(q.x, q.y)) return true;
            c.set_path_int("QuickTip.X", q.x);
            c.set_path_int("QuickTip.Y", q.y);
            c.activate("QuickTipFunction", "true");
            text = c.get("DynamicQuickTip");
            if (text.empty() || text == "false") return true;
            std::string sx = c.get_path("QuickTip.WX"), sy = c.get_path("QuickTip.WY");
            if (!sx.empty()) wx = control::decimal_value(sx);
            if (!sy.empty()) wy = control::decimal_value(sy);
        }
    }
    // Whatever gave the text, a tip is shown only with animations on, an enabled control under the
    // pointer and show equal to 1.
    if (!animations_on || !c.hit_test(q.x, q.y) || !c.enabled || q.show != 1) return true;
    // A positive WX or WY replaces the pointer's coordinate; -1 (unset) or 0 keeps the pointer's.
    int px = wx > 0 ? wx : q.x;
    int py = wy > 0 ? wy : q.y;
    to_screen(c, px, py);
    font f;
    std::string face = get_property("TextOutput", skin::TO_QuickTip, "Font.Name");
    f.face = face.empty() ? "Tahoma" : face;
    f.height = decimal_or(get_property("TextOutput", skin::TO_QuickTip, "Font.Size"), 14);
    f.create();
    int w = 0, h = 0;
    f.measure(text, w, h);
    f.release();
    // The tip's window is sized to the text and placed just above the pointer.
    const std::string win = get_property("Szene", skin::S_QuickTip, "Window");
    manager.set("Window", win, "Width", std::to_string(w + 10));
    manager.set("Window", win, "Height", std::to_string(h + 4));
    manager.set("Window", win, "X", std::to_string(px + 3));
    // Height is read back from the manager rather than taken as h + 4; e.g. h 16 gives 20 and, at
    // py 300, Y = 300 - 5 - 20 + 4 = 279.
    int height = control::decimal_value(manager.get("Window", win, "Height"));
    manager.set("Window", win, "Y", std::to_string(py - 5 - height + 4));
    manager.set("Window", win, "Visible", "create");
    manager.set("Szene", skin::S_QuickTip, "Visible", "true");
    manager.set("TextOutput", skin::TO_QuickTip, "Width", std::to_string(w + 10));
    manager.set("TextOutput", skin::TO_QuickTip, "Height", std::to_string(h + 4));
    manager.set("TextOutput", skin::TO_QuickTip, "Text", text);
    manager.set("TextOutput", skin::TO_QuickTip, "Visible", "screenupdate");
    return true;
}

}  // namespace

void install_window_links() {
    window_link& link = window_links();
    // A hook already set means the links were installed; a second call changes nothing.
    if (link.subscribe_events) return;
    link.subscribe_events = subscribe;
    link.capture_mouse = [](control& c) {
        native_window* nw = window_of(c);
        return nw && nw->capture_mouse(&c);
    };
    link.release_mouse = [](control& c) {
        native_window* nw = window_of(c);
        return nw && nw->release_mouse(&c);
    };
    link.on_menu = on_menu;
    link.on_quicktip = on_quicktip;
    link.window_gc = [](control& window) -> gc* {
        // Unlike the other hooks, the given control itself is looked up as a native window, not
        // through its gc.
        native_window* nw = native_window_of(&window);
        return nw ? &nw->gc : nullptr;
    };
    install_control_drawing();
}

}  // namespace orvix

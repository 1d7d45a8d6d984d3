// The native window: event routing to the window's controls, focus and Tab cycling, size
// changes, capture, cursor, show, hide, minimise and quit.
#include "framework/native_window.h"

#include <algorithm>
#include <iostream>

#include "core/process_values.h"
#include "core/skin_names.h"
#include "framework/control.h"
#include "framework/control_manager.h"
#include "framework/framework_links.h"
#include "framework/progress_event_filter.h"
#include "framework/window_map.h"
#include "framework/window_scaler.h"

namespace orvix {

using namespace platform;

namespace {

constexpr const char* main_window_title = "Ombrel ORVIX";

std::map<const control*, native_window*>& owners() {
    static std::map<const control*, native_window*> map;
    return map;
}

bool is_drop_or_command(const base::event& e) {
    return e.is<base::dropevent>() || e.is<base::commandevent>();
}

bool is_tick(const base::event& e) {
    return e.is<base::commandevent>() && static_cast<const base::commandevent&>(e).command == "timer";
}

bool active(const control& c) { return c.enabled; }

// The scenes whose windows are children of this window are told "Resize", so that a window
// placed in an area of its parent, or by a layout, takes its place in the new size; hidden
// ones too, so that they show in the right place when opened again. The two animation scenes
// are told on their own.
void follow_parent(const std::string& parent) {
    auto& manager = control_manager::instance();
    for (control* scene : manager.live_controls()) {
        if (scene->typ != "Szene" || scene->name == skin::S_MiniAnimation || scene->name == skin::S_Animation)
            continue;
        const control* child = manager.find_control(scene->get("Window"));
        const native_window* native = child ? native_window_of(child) : nullptr;
        if (native && native->created && native->parent_name == parent) scene->activate("Resize", "true");
    }
}

void send_focus(const std::string& name, bool gained, const std::string& from, const std::string& to,
                base::fokus_cause cause) {
    control* c = control_manager::instance().find_control(name);
    if (!c) return;
    auto e = base::make<base::fokusevent>();
    e.from = from;
    e.to = to;
    e.cause = cause;
    e.gained = gained ? 1 : 0;
    c->dispatch(e);
}

// Rotates the order one place at a time until its first name satisfies `stop`; after one
// full turn without a match the order is left as it was and the result is false.
template <class Stop>
bool rotate_until(std::vector<std::string>& order, bool to_right, Stop stop) {
    if (order.empty()) return false;
    std::vector<std::string> before = order;
    for (std::size_t turn = 0; turn < order.size(); ++turn) {
        if (to_right) std::rotate(order.rbegin(), order.rbegin() + 1, order.rend());
        else std::rotate(order.begin(), order.begin() + 1, order.end());
        if (stop(order.front())) return true;
    }
    order = before;
    return false;
}

void set_cursor_control(const std::string& name) {
    control_manager::instance().set("Cursor", name, "Set", "true");
    current_cursor_name = name;
}

}  // namespace

native_window::native_window() {
    set_handler(base::type_of<base::dispatchevent>(), &native_window::on_dispatch);
    set_handler(base::type_of<base::resizeevent>(), &native_window::on_resize);
    set_handler(base::type_of<base::keydownevent>(), &native_window::on_keydown);
    arrow_cursor = load_cursor(cursor_shape::arrow);
    install_window_links();
}

native_window::~native_window() {
    // The window map must not point at a window that is gone.
    auto& map = window_map();
    for (auto it = map.begin(); it != map.end();) {
        if (it->second == this) it = map.erase(it);
        else ++it;
    }
    auto& o = owners();
    for (auto it = o.begin(); it != o.end();) {
        if (it->second == this) it = o.erase(it);
        else ++it;
    }
    if (handle && is_window(handle)) destroy_window(handle);
}

void native_window::set_owner(control* window_control) {
    owner = window_control;
    if (window_control) owners()[window_control] = this;
}

native_window* native_window_of(const control* window_control) {
    auto& o = owners();
    auto it = o.find(window_control);
    return it == o.end() ? nullptr : it->second;
}

platform::window_handle box_owner(control& c) {
    const native_window* native = native_window_of(c.get_gc());
    return native ? native->handle : 0;
}

bool native_window::on_dispatch(base::event& e) { return dispatch_event(e); }

bool native_window::dispatch_event(base::event& e) {
    // The record's class, looked at once: a timer tick reaches every subscriber.
    const bool drop_or_command = is_drop_or_command(e);
    // A capture owner takes everything but drop and command records.
    if (capture_owner && !drop_or_command) {
        if (auto h = capture_owner->get_handler(e.type)) {
            capture_owner->layout();
            (capture_owner->*h)(e);
        }
        return true;
    }
    const bool mouse_move = e.is<base::mousemoveevent>();
    const bool mouse_down = e.is<base::mousedownevent>();
    const bool key_down = e.is<base::keydownevent>();
    const bool tick = drop_or_command && is_tick(e);
    // A move forgets the cursor: the control under the pointer sets it again, else it is reset below.
    if (mouse_move) current_cursor_name.clear();
    auto it = e.type ? subscribers.find(std::type_index(*e.type)) : subscribers.end();
    if (it != subscribers.end()) {
        // By index: a handler may create a control that subscribes while we deliver.
        for (std::size_t i = 0; i < it->second.size(); ++i) {
            control& c = *it->second[i];
            if (mouse_move) track_cursor(c, base::as<base::mousemoveevent>(e));
            if (mouse_down) move_focus_by_mouse(c, base::as<base::mousedownevent>(e));
            if (key_down && (!progress_event_filter(c, e) || c.name != focused_control_name)) continue;
            deliver(c, e, tick);
            if ((!drop_or_command && capture_owner) || e.consumed) break;
        }
    }
    if (current_cursor_name.empty()) reset_cursor();
    return true;
}

void native_window::deliver(control& c, base::event& e, bool tick) {
    auto h = c.get_handler(e.type);
    if (!h || !progress_event_filter(c, e)) return;
    // A tick reaches every subscriber 25 times a second and mostly finds nothing to do: the
    // handlers that act on it lay their control out first themselves.
    if (!tick) c.layout();
    (c.*h)(e);
}

void native_window::track_cursor(control& c, const base::mousemoveevent& e) {
    if (c.name == skin::WM_001) {
        // The title strip: the cursor only over its middle.
        if (220 < e.x && e.x < width - 120 && e.y < 68) {
            std::string cursor = c.get("Cursor");
            if (!cursor.empty()) set_cursor_control(cursor);
        }
        return;
    }
    if (!c.hit_test(e.x, e.y) || !active(c)) return;
    std::string cursor = c.get("Cursor");
    if (!cursor.empty() && cursor != current_cursor_name) set_cursor_control(cursor);
}

void native_window::move_focus_by_mouse(control& c, const base::mousedownevent& e) {
    if (c.name == focused_control_name) return;
    if (!c.get_handler(base::type_of<base::fokusevent>())) return;
    if (!c.hit_test(e.x, e.y) || !active(c)) return;
    const std::string old = focused_control_name;
    send_focus(old, false, old, c.name, base::fokus_mouse);
    rotate_until(focus_order, true, [&](const std::string& n) { return n == c.name; });
    focused_control_name = c.name;
    send_focus(c.name, true, old, c.name, base::fokus_mouse);
}

bool native_window::on_keydown(base::event& e) {
    auto& key = base::as<base::keydownevent>(e);
    if (key.key_code == base::key_tab && !focus_order.empty()) {
        const std::string old = focus_order.front();
        send_focus(old, false, old, "", base::fokus_tab);
        auto& manager = control_manager::instance();
        bool found = rotate_until(focus_order, key.modifier == base::key_shift, [&](const std::string& n) {
            control* c = manager.find_control(n);
            return c && active(*c);
        });
        if (found) {
            focused_control_name = focus_order.front();
            send_focus(focused_control_name, true, old, focused_control_name, base::fokus_tab);
        }
    }
    dispatch_event(e);
    return true;
}

bool native_window::on_resize(base::event& e) {
    auto& r = base::as<base::resizeevent>(e);
    if (r.flag_b == 3 || r.flag_b == 4 || !created) return false;
    if (r.flag_a == 0) {
        r.width -= width;
        r.height -= height;
    }
    if (r.width == 0 && r.height == 0) return false;
    if (width + r.width < min_width) r.width = min_width - width;
    if (height + r.height < min_height) r.height = min_height - height;
    if (width + r.width > platform::screen_width()) {
        if (!maximized) return false;
        r.width = platform::screen_width() - width;
    }
    if (height + r.height > platform::screen_height()) {
        if (!maximized) return false;
        r.height = platform::screen_height() - height;
    }
    cursor_handle previous = set_cursor(load_cursor(cursor_shape::wait));
    auto& manager = control_manager::instance();
    const bool main = title == main_window_title;
    if (main) manager.set("SzeneManager", skin::SM_Main, "Hide", "true");
    width += r.width;
    height += r.height;
    window_resizing = true;
    gc.back_buffer.create_dib(width, height);
    std::cout << "resize window " << title << " to " << gc.back_buffer.width() << " : "
              << gc.back_buffer.height() << std::endl;
    set_window_pos(handle, 0, 0, width, height, swp::no_move | swp::no_activate | swp::no_zorder);
    {
        window_scaler scaler(r.width, r.height);
        scaler.set_source(r.cause);
        scaler.scale();
    }
    if (owner) {
        owner->set_int("Width", width);
        owner->set_int("Height", height);
        owner->layout();
        screen_updates_off = true;
        owner->set("Status", "resize");
        screen_updates_off = false;
    }
    if (main) manager.set("SzeneManager", skin::SM_Main, "Show", "true");
    window_resizing = false;
    if (owner && !owner->get("BorderMask").empty()) {
        gc.stretch_border_mask(r.width, r.height);
        gc.apply_border_mask(handle);
    }
    // The drag-and-drop layers cover their whole window.
    auto fit = [&](const char* name) {
        if (control* c = manager.find_control(name)) {
            c->set_int("Width", width);
            c->set_int("Height", height);
            c->layout();
        }
    };
    if (owner && owner->name == skin::W_Explorer) fit(skin::DND_MP3Player);
    if (owner && owner->name == skin::W_Burn) fit(skin::DND_Burn);
    for (const char* name : {skin::S_MiniAnimation, skin::S_Animation})
        if (control* c = manager.find_control(name)) c->activate("Resize", "true");
    if (owner) follow_parent(owner->name);
    set_cursor(previous);
    return true;
}

bool native_window::capture_mouse(control* c) {
    if (capture_owner) return false;
    capture_owner = c;
    return true;
}

bool native_window::release_mouse(control* c) {
    if (!c || capture_owner != c) return false;
    capture_owner = nullptr;
    return true;
}

void native_window::reset_cursor() {
    if (handle) set_class_cursor(handle, arrow_cursor);
}

void native_window::show() {
    // Quick-tip and popup-menu windows never tick (they were made without a timer).
    if (title != "QuickTip" && title != "PopUp") set_timer(handle, 0, 40);
    // What opens comes to the front: a panel or menu over the panels opened before it (their
    // order is that of their making otherwise), a popup over the other windows.
    bring_window_to_top(handle);
    show_window(handle, show_command::show);
    update_window(handle);
}

void native_window::hide() { show_window(handle, show_command::hide); }

void native_window::minimize() { show_window(handle, show_command::minimize_no_activate); }

void native_window::quit() {
    kill_timer(handle, 0);
    post_quit_message(0);
}

bool user_lets_close() {
    const auto& may_close = application_links().may_close;
    // Once the user let the run end, it ends: the close that follows (a restart's) asks nothing.
    static bool agreed = false;
    static bool asking = false;
    if (!may_close || agreed) return true;
    if (asking) return false;
    asking = true;
    struct done_asking {
        ~done_asking() { asking = false; }
    } done;
    agreed = may_close();
    return agreed;
}

}  // namespace orvix

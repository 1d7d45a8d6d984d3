// The control's side of event delivery: hit test, hover edges, lists of property writes,
// and the base handlers. What needs the native window goes through window_links().
#include "framework/control.h"
#include "framework/control_manager.h"

namespace orvix {

namespace {

// The point of a record that carries one; false for the others.
bool event_point(const base::event& e, int& px, int& py) {
    auto take = [&](const auto& r) {
        px = r.x;
        py = r.y;
        return true;
    };
    // Only these record kinds carry a point. For any other event px and py are left as they were.
    if (e.is<base::mousedownevent>()) return take(static_cast<const base::mousedownevent&>(e));
    if (e.is<base::mouseupevent>()) return take(static_cast<const base::mouseupevent&>(e));
    if (e.is<base::mousemoveevent>()) return take(static_cast<const base::mousemoveevent&>(e));
    if (e.is<base::mousewheelevent>()) return take(static_cast<const base::mousewheelevent&>(e));
    if (e.is<base::menuevent>()) return take(static_cast<const base::menuevent&>(e));
    if (e.is<base::quicktipevent>()) return take(static_cast<const base::quicktipevent&>(e));
    if (e.is<base::debugevent>()) return take(static_cast<const base::debugevent&>(e));
    if (e.is<base::dropexternevent>()) return take(static_cast<const base::dropexternevent&>(e));
    return false;
}

}  // namespace

void control::subscribe_events() {
    const window_link& link = window_links();
    // With no link installed, subscribing does nothing and `subscribed` is not touched here.
    if (link.subscribe_events) link.subscribe_events(*this);
}

bool control::capture_mouse() {
    const window_link& link = window_links();
    return link.capture_mouse ? link.capture_mouse(*this) : false;
}

bool control::release_mouse() {
    const window_link& link = window_links();
    return link.release_mouse ? link.release_mouse(*this) : false;
}

bool control::on_menu(base::event& e) {
    const window_link& link = window_links();
    // With no linked handler, menu and quicktip events answer true.
    return link.on_menu ? link.on_menu(*this, e) : true;
}

bool control::on_quicktip(base::event& e) {
    const window_link& link = window_links();
    return link.on_quicktip ? link.on_quicktip(*this, e) : true;
}

bool control::hit_test(int px, int py) {
    // A disabled or switched-off control misses without updating mouse_inside, which keeps its
    // last value.
    if (!enabled || !switched_on) return false;
    // The rectangle is half-open: with x = 10 and width = 20, px 10 to 29 hits and 30 misses.
    mouse_inside = x <= px && px < x + width && y <= py && py < y + height;
    return mouse_inside;
}

// hover_entered and hover_left are edges. For the points inside, inside, outside, the calls give
// entered true, then false, then left true. A switched-off control counts as outside. A disabled
// one returns false with every flag unchanged.
bool control::track_hover(int px, int py) {
    if (!enabled) return false;
    if (hit_test(px, py)) {
        hover_left = hover_outside = false;
        if (hover_inside) {
            hover_entered = false;
        } else {
            hover_entered = hover_inside = true;
        }
    } else {
        hover_entered = hover_inside = false;
        if (hover_outside) {
            hover_left = false;
        } else {
            hover_left = hover_outside = true;
        }
    }
    return true;
}

bool control::execute_list(const std::string& list) {
    control_manager& manager = control_manager::instance();
    for (const std::string& item : get_list(list)) {
        // "Name.Property.Value" for a live control, else "Typ.Name.Property.Value".
        std::string first, rest;
        // "Ok.Text.Hello" on a live "Ok" writes "Hello" to Text. Otherwise "Button.Ok.Text.Hello"
        // names the typ first. The value takes the rest after the property's dot, so it may
        // contain dots.
        split_name_rest(item, first, rest);
        control* target = manager.find_control(first);
        if (!target) {
            std::string target_name, after;
            split_name_rest(rest, target_name, after);
            target = manager.get_control(first, target_name);
            // Stops at the first target that cannot be had, after the writes of earlier items have
            // already run.
            if (!target) return false;
            rest = after;
        }
        std::string property, value;
        split_name_rest(rest, property, value);
        target->activate(property, value);
    }
    return true;
}

bool control::mark_mouse_hit(base::event& e) {
    int px = 0, py = 0;
    if (event_point(e, px, py)) hit_test(px, py);
    return true;
}

bool control::on_debug(base::event& e) {
    int px = 0, py = 0;
    // Unlike mark_mouse_hit, an event without a point answers false.
    if (!event_point(e, px, py)) return false;
    return hit_test(px, py);
}

}  // namespace orvix

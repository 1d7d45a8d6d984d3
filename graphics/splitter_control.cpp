#include "graphics/splitter_control.h"

#include <algorithm>

#include "core/control_database.h"
#include "framework/class_registry.h"
#include "framework/control_manager.h"
#include "framework/window_scaler.h"
#include "gfx/gc.h"

namespace orvix {

namespace {

using splitter_action = bool (Splitter::*)(const std::string&, const std::string&);

const std::pair<const char*, splitter_action> splitter_actions[] = {
    {"Visible", &Splitter::Visible},
    {"Engine", &Splitter::Engine},
    {"Move", &Splitter::Move},
};

// The opacity of the bar's copy while it is dragged, out of 256.
constexpr int drag_opacity = 100;

// Left and right edge of the control that a "...Like" value ("Typ.Name") names: its database
// "X", and that plus its live Width. A name the database does not know reads as 0 and 0,
// instead of ending the program as creating it would.
struct edges {
    std::int32_t left = 0;
    std::int32_t right = 0;
};

edges edges_of(const std::string& like) {
    std::string typ, name;
    split_name_property(like, typ, name);
    auto& manager = control_manager::instance();
    edges e;
    e.left = control::decimal_value(manager.get(typ, name, "X"));
    if (typ.empty() || name.empty()) return e;
    control* c = manager.find_control(name);
    if (!c && find_database_node(manager.database(), typ + "." + name)) c = manager.get_control(typ, name);
    e.right = e.left + (c ? c->width : 0);
    return e;
}

}  // namespace

Splitter::Splitter() {
    for (const auto& [property, handler] : splitter_actions) bind(property, handler);
    set_handler(base::type_of<base::mousemoveevent>(), &Splitter::on_mousemove);
    set_handler(base::type_of<base::mouseupevent>(), &Splitter::on_mouseup);
    set_handler(base::type_of<base::mousedownevent>(), &Splitter::on_mousedown);
    set_handler(base::type_of<base::resizeevent>(), &Splitter::on_resize);
}

// --- actions --------------------------------------------------------------------------------

bool Splitter::Engine(const std::string&, const std::string& value) {
    if (value != "new") return true;
    background.load(control_manager::instance().get("Bitmap", get("Background"), "File"));
    face.create(background.width(), background.height());
    face.copy_from(background);
    set_int("Width", face.width());
    set_int("Height", face.height());
    layout();
    return true;
}

bool Splitter::Visible(const std::string&, const std::string& value) {
    if (value != "true") return true;
    if (gc* window = get_window()) window->paste(face, x, y);
    invalidate();
    return true;
}

bool Splitter::Move(const std::string&, const std::string& value) {
    const int n = decimal_value(value);
    // Moves by n, not to n.
    if (n != 0) {
        drag_limits();
        scale_limits();
        start_position = x;
        x = std::min(std::max(x + n, min_drag), max_drag);
    } else {
        start_position = x;
    }
    set_int("X", x);
    relayout();
    show_face();
    if (gc* window = get_window()) window->invalidate_rect(scale_left, y, scale_right, height);
    return true;
}

// --- events ---------------------------------------------------------------------------------

bool Splitter::on_mousedown(base::event& e) {
    auto& m = base::as<base::mousedownevent>(e);
    if (!hit_test(m.x, m.y)) return true;
    dragging = true;
    start_position = x;
    grab_offset = m.x - x;
    if (gc* window = get_window()) {
        drag_image.attach(window->back_buffer, face);
        drag_image.save_under(x, y);
    }
    capture_mouse();
    return true;
}

bool Splitter::on_mousemove(base::event& e) {
    if (!dragging) return true;
    auto& m = base::as<base::mousemoveevent>(e);
    // The button went up unseen: the drag is dropped, and the bar's "X" goes back to
    // where it is drawn and where its neighbours were laid out.
    if (m.button == base::button_none) {
        end_drag();
        x = start_position;
        set_int("X", x);
        return true;
    }
    drag_limits();
    scale_limits();
    if (m.x < min_drag || m.x > max_drag) return true;
    // The bar's left edge follows the pointer itself until the release.
    x = m.x;
    set_int("X", x);
    drag_image.move_to(x, y, drag_opacity);
    if (gc* window = get_window()) window->invalidate_rect(min_drag, y, max_drag, height);
    return true;
}

bool Splitter::on_mouseup(base::event& e) {
    if (!dragging) return true;
    auto& m = base::as<base::mouseupevent>(e);
    end_drag();
    drag_limits();
    scale_limits();
    // The limits bound the pointer, not the bar. A release where the drag began ends
    // here too: the re-layout then moves nothing, and "X" is back at the start position.
    x = std::min(std::max(m.x, min_drag), max_drag) - grab_offset;
    set_int("X", x);
    relayout();
    show_face();
    if (gc* window = get_window()) window->invalidate();
    return true;
}

bool Splitter::on_resize(base::event& e) {
    const int kind = base::as<base::resizeevent>(e).flag_b;
    if (kind == 3 || kind == 4) return true;
    face.create(width, height);
    face.refill_from(background);
    if (enabled && kind != 0)
        if (gc* window = get_window()) window->paste(face, x, y);
    return true;
}

// --- limits and re-layout -------------------------------------------------------------------

void Splitter::drag_limits() {
    const int border = get_decimal("Border");
    const std::string min_value = get("MinValue");
    min_drag = (min_value.empty() ? edges_of(get("MinLike")).left : decimal_value(min_value)) + border;
    const std::string max_value = get("MaxValue");
    max_drag = (max_value.empty() ? edges_of(get("MaxLike")).right : decimal_value(max_value)) - border;
}

void Splitter::scale_limits() {
    const std::string min_value = get("ScaleMinValue");
    scale_left = min_value.empty() ? edges_of(get("ScaleMinLike")).left : decimal_value(min_value);
    const std::string max_value = get("ScaleMaxValue");
    scale_right = max_value.empty() ? edges_of(get("ScaleMaxLike")).right : decimal_value(max_value);
}

void Splitter::relayout() {
    // The bar itself is never re-arranged: its scale mode is "off" meanwhile.
    const std::int32_t d = x - start_position;
    if (d == 0 || !entry) return;
    data_node* scale_node = entry->child("Scale");
    const bool had_scale = scale_node != nullptr;
    const std::string old_scale = had_scale ? scale_node->value : std::string();
    entry->set_value("Scale", "off");
    const std::string source = get("Window");
    auto right_side = [&] {
        window_scaler scaler(-d, 0);
        scaler.set_source(source);
        scaler.set_area(start_position + width, y, scale_right, y + height);
        scaler.window_scope = true;
        scaler.set_split(d, 0);
        scaler.scale();
    };
    auto left_side = [&] {
        window_scaler scaler(d, 0);
        scaler.set_source(source);
        scaler.set_area(scale_left, y, start_position, y + height);
        scaler.window_scope = true;
        scaler.scale();
    };
    // The side that loses width goes first.
    if (d > 0) {
        right_side();
        left_side();
    } else {
        left_side();
        right_side();
    }
    if (had_scale) entry->set_value("Scale", old_scale);
    else if (data_node* added = entry->child("Scale")) entry->remove_child(added);
}

void Splitter::end_drag() {
    dragging = false;
    drag_image.hide();
    release_mouse();
}

// The splitter's own "Visible" = "true", through the control manager.
void Splitter::show_face() { control_manager::instance().set(typ, name, "Visible", "true"); }

}  // namespace orvix

ORVIX_REGISTER_CONTROL_CLASS("Splitter", orvix::Splitter);

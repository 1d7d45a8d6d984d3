/*
 * Turns a six-image bar into a scrollbar for another control, named by "Control" as type and name.
 * Engine "new" loads the images, picks the axis and sets the bar's thickness. rebuild reads the
 * target's start, end and total on that axis, places the thumb on the track between the two
 * arrows, draws everything into `surface` and pastes it into the window. Mouse presses step by
 * one, page, or start a drag. Every move goes through apply, which writes the new start to the
 * target and asks it to redraw. The target's next values come back on the following rebuild.
 */
#include "graphics/scroller_control.h"

#include <algorithm>
#include <cmath>

#include "framework/class_registry.h"
#include "framework/control_manager.h"
#include "gfx/gc.h"

namespace orvix {

namespace {

using scroller_action = bool (Scroller::*)(const std::string&, const std::string&);

// Each property bound in the constructor calls its member with the property name and the value
// set.
const std::pair<const char*, scroller_action> scroller_actions[] = {
    {"Visible", &Scroller::Visible},
    {"Engine", &Scroller::Engine},
};

// A range value of the scrolled control; a text without a leading number changes nothing.
void read_number(const std::string& text, std::int32_t& field) {
    std::size_t i = text.find_first_not_of(" \t");
    if (i != std::string::npos && (text[i] == '-' || text[i] == '+')) ++i;
    // A blank or sign-only text, or one whose first non-blank character after a sign is not a
    // digit, leaves `field` as it was. For example, "  -12" is read but "abc" is not.
    if (i == std::string::npos || i >= text.size() || text[i] < '0' || text[i] > '9') return;
    field = control::decimal_value(text);
}

// Cut toward zero, kept inside the 32-bit range (odd ranges must not overflow).
std::int32_t truncated(double value) {
    // The clamp comes before the cast, since converting an out-of-range double to int32 is
    // undefined behaviour.
    return static_cast<std::int32_t>(std::clamp(std::trunc(value), -2147483648.0, 2147483647.0));
}

// The pixel that a range value maps to on the track.
std::int32_t track_pixel(std::int32_t value, std::int32_t total, std::int32_t track_start, std::int32_t track_length) {
    // Adding 0.5 before truncating rounds non-negative results to the nearest pixel. For example,
    // value 25 of total 100 on a 200-pixel track starting at 16 gives 66.5, which becomes 66.
    // Callers must not pass total 0.
    return truncated(double(value) / double(total) * track_length + track_start + 0.5);
}

}  // namespace

Scroller::Scroller() {
    for (const auto& [property, handler] : scroller_actions) bind(property, handler);
    set_handler(base::type_of<base::mousemoveevent>(), &Scroller::on_mousemove);
    set_handler(base::type_of<base::mouseupevent>(), &Scroller::on_mouseup);
    set_handler(base::type_of<base::mousedownevent>(), &Scroller::on_mousedown);
    set_handler(base::type_of<base::resizeevent>(), &Scroller::on_resize);
}

// --- actions --------------------------------------------------------------------------------

bool Scroller::Visible(const std::string&, const std::string& value) {
    // "true" redraws through invalidation, "screenupdate" copies the rebuilt area at once, and
    // "screencopy" only copies what is already in the window.
    if (value == "true") {
        rebuild();
        invalidate();
    } else if (value == "screenupdate") {
        rebuild();
        if (gc* window = get_window()) window->blit(x, y, width, height);
    } else if (value == "screencopy") {
        if (gc* window = get_window()) window->blit(x, y, width, height);
    } else if (value == "szenefinished") {
        // Once the scene is complete, the target is told the scroller's name, so that it can
        // attach it.
        control_manager::instance().set(target_typ, target_name, "Attach", name);
    }
    return true;
}

bool Scroller::Engine(const std::string&, const std::string& value) {
    if (value != "new") return true;
    auto& manager = control_manager::instance();
    const std::pair<const char*, bitmap*> images[] = {
        {"Background", &background_image}, {"Up", &up_image},       {"Down", &down_image},
        {"BarTop", &bar_top_image},         {"BarBottom", &bar_bottom_image}, {"Bar", &bar_image},
    };
    // Each image file comes from the "Bitmap" control named by this control's property of the same
    // name.
    for (const auto& [property, image] : images) image->load(manager.get("Bitmap", get(property), "File"));
    horizontal = get("Orientation") == "horizontal";
    // The bar is as thick as its Up arrow.
    if (horizontal) set_int("Height", up_image.height());
    else set_int("Width", up_image.width());
    layout();
    dragging = false;
    // A drag cut off by a re-init must not go on.
    split_name_property(get("Control"), target_typ, target_name);
    return true;
}

// --- events ---------------------------------------------------------------------------------

bool Scroller::on_mousedown(base::event& e) {
    auto& m = base::as<base::mousedownevent>(e);
    if (!hit_test(m.x, m.y)) return true;
    const std::int32_t p = axis_of(m.x, m.y);
    // The tests run in order: Up arrow, Down arrow, track before the thumb, track after it. With
    // '>' the last pixel of the thumb still starts a drag.
    if (p < base() + along(up_image)) step_back();
    else if (p >= base() + length() - along(down_image)) step_forward();
    else if (p < base() + bar_start) page_back();
    else if (p > base() + bar_start + caps_length + bar_middle) page_forward();
    else {
        // On the thumb.
        dragging = true;
        // The press position and the thumb's start are kept, so each move shifts the thumb by the
        // pointer's distance from the press.
        drag_origin = p;
        drag_bar_start = bar_start;
        capture_mouse();
    }
    return true;
}

bool Scroller::on_mousemove(base::event& e) {
    if (!dragging) return true;
    auto& m = base::as<base::mousemoveevent>(e);
    set_start(position_from_pixel(drag_bar_start + axis_of(m.x, m.y) - drag_origin));
    return true;
}

bool Scroller::on_mouseup(base::event&) {
    if (!dragging) return true;
    dragging = false;
    release_mouse();
    return true;
}

bool Scroller::on_resize(base::event& e) {
    const int kind = base::as<base::resizeevent>(e).flag_b;
    // These resize kinds, and a disabled bar, leave the geometry as it is.
    if (kind == 3 || kind == 4 || kind == 0 || !enabled) return true;
    rebuild();
    return true;
}

// --- geometry -------------------------------------------------------------------------------

void Scroller::rebuild() {
    track_start = along(up_image);
    // The track is what lies between the two arrows. Offsets here are measured from the bar's own
    // edge, not from base().
    track_length = length() - along(down_image) - along(up_image);
    caps_length = along(bar_top_image) + along(bar_bottom_image);
    read_range();
    place_bar();
    compose();
    if (gc* window = get_window()) window->paste(surface, x, y);
}

void Scroller::compose() {
    surface.create(width, height);
    surface.refill_from(background_image);
    surface.copy_from(up_image);
    // The thumb is drawn as top cap, a middle filled from bar_image over bar_middle pixels, then
    // bottom cap.
    const int top = along(bar_top_image);
    bitmap middle;
    if (horizontal) {
        surface.paste(down_image, width - down_image.width(), 0);
        surface.paste(bar_top_image, bar_start, 0);
        middle.create(bar_middle, bar_image.height());
        middle.refill_from(bar_image);
        surface.paste(middle, bar_start + top, 0);
        surface.paste(bar_bottom_image, bar_start + top + bar_middle, 0);
    } else {
        surface.paste(down_image, 0, height - down_image.height());
        surface.paste(bar_top_image, 0, bar_start);
        middle.create(bar_image.width(), bar_middle);
        middle.refill_from(bar_image);
        surface.paste(middle, 0, bar_start + top);
        surface.paste(bar_bottom_image, 0, bar_start + top + bar_middle);
    }
}

void Scroller::read_range() {
    // Without a target the bar shows an empty range over a total of 1, so place_bar never divides
    // by zero.
    if (target_typ.empty() || target_name.empty()) {
        range_start = 0;
        range_end = 0;
        range_total = 1;
        return;
    }
    auto& manager = control_manager::instance();
    const char* axis = horizontal ? "X" : "Y";
    read_number(manager.get(target_typ, target_name, std::string(axis) + "start"), range_start);
    read_number(manager.get(target_typ, target_name, std::string(axis) + "end"), range_end);
    read_number(manager.get(target_typ, target_name, std::string(axis) + "total"), range_total);
}

void Scroller::place_bar() {
    // A zero total fills the whole track with the thumb.
    if (range_total == 0) {
        bar_start = track_start;
        bar_end = track_start + track_length;
    } else {
        bar_start = track_pixel(range_start, range_total, track_start, track_length);
        bar_end = track_pixel(range_end, range_total, track_start, track_length);
    }
    // For example, with track 16..216, caps of 20 and range 0..100 of 100, the thumb spans pixels
    // 16 to 216 and its middle is 180.
    bar_middle = bar_end - bar_start - caps_length;
    if (bar_middle < 0) bar_middle = 0;
    // A thumb too short for its caps sits at the end of the track.
    if (bar_start + caps_length > track_start + track_length) bar_start = track_start + track_length - caps_length;
}

std::int32_t Scroller::position_from_pixel(std::int32_t pixel) const {
    std::int32_t d = track_length - caps_length;
    if (d < 1) d = 1;
    // Only the track length minus the caps is used, because the thumb's caps cannot go past the
    // end. With d at least 1 there is no division by zero. For example, pixel 116 on a track
    // starting at 16 with d 180 and total 100 gives 55.
    std::int32_t v = truncated(double(pixel - track_start) / double(d) * range_total);
    const std::int32_t visible = range_end - range_start;
    // The start is clamped so the visible span stays inside the total and never goes below 0.
    if (visible + v > range_total) v = range_total - visible;
    if (v < 0) v = 0;
    return v;
}

// --- steps ----------------------------------------------------------------------------------

void Scroller::step_back() {
    if (range_start > 0) --range_start;
    apply();
}

void Scroller::step_forward() {
    // Only the start moves here; the end is read back from the target on the next rebuild.
    if (range_end < range_total) ++range_start;
    apply();
}

void Scroller::page_back() {
    if (range_start > 0) {
        // This moves back one visible span. For example, 30..50 gives 10, and 15..50 would give
        // -20, which is clamped to 0.
        range_start = 2 * range_start - range_end;
        if (range_start < 1) range_start = 0;
    }
    apply();
}

void Scroller::page_forward() {
    if (range_end < range_total) {
        const std::int32_t visible = range_end - range_start;
        std::int32_t start = range_total - visible;
        // The new start is the old end, but never past total minus visible. For example, 70..90 of
        // 100 moves to 80..100.
        if (start > range_end) start = range_end;
        range_end = start + visible;
        range_start = start;
    }
    apply();
}

void Scroller::set_start(std::int32_t value) {
    // An unchanged start causes no write and no redraw of the target.
    if (value == range_start) return;
    range_start = value;
    apply();
}

void Scroller::apply() {
    auto& manager = control_manager::instance();
    manager.set(target_typ, target_name, horizontal ? "Xstart" : "Ystart", std::to_string(range_start));
    // The scrolled control sees who moved it while it redraws.
    control* target = target_name.empty() ? nullptr : manager.find_control(target_name);
    if (target) {
        target->set_path("Caller.Typ", typ);
        target->set_path("Caller.Name", name);
    }
    // Caller is set only around this redraw and cleared after it, so later redraws do not see the
    // scroller as the caller.
    manager.set(target_typ, target_name, "Visible", "screenupdate");
    if (target) {
        target->set_path("Caller.Typ", "");
        target->set_path("Caller.Name", "");
    }
}

}  // namespace orvix

ORVIX_REGISTER_CONTROL_CLASS("Scroller", orvix::Scroller);

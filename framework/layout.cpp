// Layout expressions.
#include "framework/layout.h"

#include <algorithm>
#include <utility>

#include "core/string_utils.h"
#include "framework/control.h"
#include "framework/control_manager.h"
#include "framework/native_window.h"

namespace orvix {

namespace {

// Asks a native window for an absolute size; its resize handling re-arranges the controls.
void request_size(native_window& window, int width, int height, int kind, const std::string& cause) {
    // The event goes straight to the window's resize handling; flag_b carries kind (1 from
    // scale_to_parent, 0 from scale_to_window) and cause names the control asking.
    auto e = base::make<base::resizeevent>();
    e.width = width;
    e.height = height;
    e.flag_a = 0;
    e.flag_b = kind;
    e.cause = cause;
    window.on_resize(e);
}

}  // namespace

void layout::apply() {
    if (target->get("UseLayout").empty()) return;
    // Order matters: the parent window grows first, then the fields are computed, then the control
    // lays itself out, and only then is its own window sized to it.
    scale_to_parent();
    // Each expression sees the fields computed before it.
    static const std::pair<const char*, int> expressions[] = {
        {"Layout.X", 0}, {"Layout.Y", 1}, {"Layout.Width", 2},
        {"Layout.Height", 3}, {"Layout.X1", 4}, {"Layout.Y1", 5},
    };
    // X1 and Y1 follow X and Y so that their edges are measured from the new position.
    for (const auto& [property, index] : expressions) {
        std::string text = target->get_path(property);
        if (text.empty()) continue;
        expression = std::move(text);
        field_index = index;
        eval();
    }
    target->layout();
    scale_to_window();
}

void layout::eval() {
    std::size_t start = 0;
    // Items split at commas; in "a:b" only the part after the first colon counts. Each item
    // assigns the field, so the last one wins, and a trailing or double comma stops at the empty
    // item.
    while (start <= expression.size()) {
        std::size_t comma = expression.find(',', start);
        if (comma == std::string::npos) comma = expression.size();
        const std::string item = expression.substr(start, comma - start);
        // An empty item ends the expression.
        if (item.empty()) return;
        const std::size_t colon = item.find(':');
        eval_term(colon == std::string::npos ? item : item.substr(colon + 1));
        start = comma + 1;
    }
}

void layout::eval_term(const std::string& term) {
    std::string name, letters;
    if (const std::size_t dot = term.find('.'); dot != std::string::npos) {
        name = term.substr(0, dot);
        letters = term.substr(dot + 1);
    }
    const control* c = name.empty() ? nullptr : control_manager::instance().find_control(name);
    // A term without a dot, or whose name is no live control, is taken as a number by
    // parse_int_or_zero.
    if (!c) {
        assign(parse_int_or_zero(term));
        return;
    }
    // Fixed order, whatever the order written: the last one found stays.
    const std::pair<char, std::int32_t> values[] = {
        {'x', c->x}, {'y', c->y}, {'w', c->width}, {'h', c->height},
        {'X', c->x + c->width}, {'Y', c->y + c->height},
    };
    // Each letter present assigns, in table order, so "Btn.wx" sets x, then w, and the width
    // stays.
    for (const auto& [letter, value] : values)
        if (letters.find(letter) != std::string::npos) assign(value);
}

void layout::assign(std::int32_t value) {
    control& c = *target;
    switch (field_index) {
    case 0: c.x = value; c.set_int("X", c.x); break;
    case 1: c.y = value; c.set_int("Y", c.y); break;
    case 2: c.width = value; c.set_int("Width", c.width); break;
    case 3: c.height = value; c.set_int("Height", c.height); break;
    // Edges become sizes from the current x or y: X1 110 with x 10 gives width 100.
    case 4: c.width = value - c.x; c.set_int("Width", c.width); break;
    case 5: c.height = value - c.y; c.set_int("Height", c.height); break;
    default: break;
    }
}

control* layout::parent_window() {
    // A found window is cached in parent; a failed lookup leaves it null and is tried again on the
    // next call.
    if (parent) return parent;
    if (target->typ == "Window") return parent = target;
    return parent = control_manager::instance().get_control("Window", target->get("Window"));
}

void layout::scale_to_parent() {
    control* window = parent_window();
    native_window* own = window ? native_window_of(window) : nullptr;
    // Only a window with a parent name and "Layout.Scale.UseParent" set to "true" asks; the outer
    // window is the one named by its "Parent" property.
    if (!own || own->parent_name.empty()) return;
    if (target->get_path("Layout.Scale.UseParent") != "true") return;
    control* grand = control_manager::instance().get_control("Window", window->get("Parent"));
    native_window* outer = grand ? native_window_of(grand) : nullptr;
    if (!outer) return;
    // The parent window only grows, never shrinks, to the size the layout asks for.
    const int w = parse_int_or_zero(target->get_path("Layout.Scale.Parent.Width"));
    const int h = parse_int_or_zero(target->get_path("Layout.Scale.Parent.Height"));
    if (outer->width >= w && outer->height >= h) return;
    // Each side only grows: an outer 800x600 asked for 1024x500 is sent 1024x600; if it is already
    // large enough, nothing is sent.
    request_size(*outer, std::max(w, outer->width), std::max(h, outer->height), 1, grand->name);
}

void layout::scale_to_window() {
    if (target->get_path("Layout.Scale.Window") != "true") return;
    control* window = parent_window();
    native_window* own = window ? native_window_of(window) : nullptr;
    if (!own) return;
    // The window is asked for the control's width and height as the layout left them.
    request_size(*own, target->width, target->height, 0, target->name);
}

}  // namespace orvix

// The window scaler.
#include "framework/window_scaler.h"

#include "framework/control.h"
#include "framework/control_manager.h"

namespace orvix {

window_scaler::window_scaler(std::int32_t dx, std::int32_t dy) : dx(dx), dy(dy) {}

// Once an area is set, collect takes either the controls the source drives or the window's own
// controls inside the area.
void window_scaler::set_area(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    area_left = left, area_top = top, area_right = right, area_bottom = bottom;
    area_valid = true;
}

// 0 leaves a control out (a child, or "off"); 1 (no Scale) only moves; 2, 3 and 4 grow in the
// width pass, the height pass or both; any other text is 5, a list for apply_scale_text.
int window_scaler::scale_mode(const control& c) {
    if (c.get("Child") == "true") return 0;
    const std::string scale = c.get("Scale");
    if (scale.empty()) return 1;
    if (scale == "x") return 2;
    if (scale == "y") return 3;
    if (scale == "xy") return 4;
    if (scale == "off") return 0;
    return 5;
}

// Axis 0 is the width pass: positions along x, rows keyed by y, and end_across the bottom edge;
// axis 1 swaps them.
std::int32_t& window_scaler::position(control& c) const { return axis == 0 ? c.x : c.y; }
std::int32_t& window_scaler::size(control& c) const { return axis == 0 ? c.width : c.height; }
std::int32_t window_scaler::end_across(const control& c) const {
    return axis == 0 ? c.y + c.height : c.x + c.width;
}
bool window_scaler::grows(const control& c) const {
    int mode = scale_mode(c);
    return mode == growing_mode || mode == 4;
}

void window_scaler::scale() {
    if (dx != 0) {
        delta = dx, axis = 0, growing_mode = 2;
        // The trial run only lets a shrinking window push its splitters first.
        collect();
        // Probing lets grow send splitter moves without resizing, and row_pass stops before
        // shifting; the rows are then collected afresh.
        probing = true;
        for (auto& [row, members] : rows) row_pass(row, members);
        active.clear();
        rows.clear();
        collect();
        // Unless the caller set 0, a width pass followed by a height pass sends flag_b 0 (flag 1),
        // and the height pass sends 1 (flag 2).
        if (dy != 0 && final_flag != 0) final_flag = 1;
        run_pass(false);
    }
    if (dy != 0) {
        delta = dy, axis = 1, growing_mode = 3;
        if (dx != 0 && final_flag != 0) final_flag = 2;
        active.clear();
        rows.clear();
        collect();
        run_pass(false);
    }
}

void window_scaler::run_pass(bool trial) {
    probing = trial;
    for (auto& [row, members] : rows) row_pass(row, members);
    for (auto& [row, members] : rows) finish_row(members);
}

void window_scaler::collect() {
    for (control* c : control_manager::instance().live_controls()) {
        if (scale_mode(*c) == 0) continue;
        const std::string window = c->get("Window");
        const std::string driver = c->get("ScaleControl");
        bool take;
        // Without an area: the source window's undriven controls; with a named source outside
        // window scope: the controls whose ScaleControl names it; else the undriven ones wholly
        // inside the area.
        if (!area_valid) take = window == source && driver.empty();
        else if (!source.empty() && !window_scope) take = driver == source;
        else take = window == source && driver.empty() && inside_area(*c);
        if (!take) continue;
        std::int32_t row = axis == 0 ? c->y : c->x;
        rows[row].insert({position(*c), c});
    }
}

bool window_scaler::inside_area(const control& c) const {
    return c.x >= area_left && c.y >= area_top && c.x + c.width <= area_right &&
           c.y + c.height <= area_bottom;
}

void window_scaler::row_pass(std::int32_t row, std::multimap<std::int32_t, control*>& members) {
    // Growers ending at or before this row leave first, so shares divide only among growers that
    // span it.
    expire(row);
    enter(members);
    for (auto& [pos, c] : members) grow(*c);
    if (probing) return;
    // Growers move first, so a plain control compares with their shifted positions; ScaleFlag "nm"
    // keeps it in place.
    for (auto& [pos, c] : members)
        if (grows(*c)) shift(*c);
    for (auto& [pos, c] : members)
        if (!grows(*c) && c->get("ScaleFlag") != "nm") shift(*c);
}

void window_scaler::expire(std::int32_t row) {
    for (auto it = active.begin(); it != active.end();) {
        if (end_across(*it->second.first) <= row) it = active.erase(it);
        else ++it;
    }
}

void window_scaler::enter(std::multimap<std::int32_t, control*>& members) {
    for (auto& [pos, c] : members)
        if (grows(*c)) active.insert({position(*c), {c, 0}});  // a taken position keeps its first
}

void window_scaler::grow(control& c) {
    const auto n = static_cast<std::int32_t>(active.size());
    if (n == 0) return;
    // The last grower takes the remainder: delta 10 over 3 gives 3, 3, 4; delta -10 gives -3, -3,
    // -4.
    const std::int32_t share = delta / n;
    const std::int32_t last_share = delta - (n - 1) * share;
    for (auto it = active.begin(); it != active.end(); ++it) {
        if (it->second.first != &c) continue;
        std::int32_t mine = std::next(it) == active.end() ? last_share : share;
        it->second.second = mine;
        if (size(c) + mine >= 0) {
            if (!probing) size(c) += mine;
        } else {
            // Too small to give up that much: the splitters make room instead.
            const std::string move = std::to_string(size(c) + mine - 20);
            c.send("SPV_LEFT.Move", move);
            c.send("SPV_RIGHT.Move", move);
        }
        return;
    }
}

void window_scaler::shift(control& c) {
    for (auto& [key, entry] : active) {
        if (entry.first == &c) continue;
        // Each other grower before c pushes it by its share: shares 5 at positions 0 and 100 move
        // a control at 150 to 160.
        if (position(c) > position(*entry.first)) position(c) += entry.second;
    }
}

void window_scaler::finish_row(std::multimap<std::int32_t, control*>& members) {
    // Every row is shifted before any is finished, so a control a Scale list names already holds
    // its shifted position.
    for (auto& [pos, c] : members) apply_scale_text(*c);
    for (auto& [pos, c] : members) apply_split(*c);
    for (auto& [pos, c] : members) write_back(*c);
}

void window_scaler::apply_scale_text(control& c) {
    if (scale_mode(c) != 5) return;
    const std::string text = c.get("Scale");
    std::size_t start = 0;
    // "x:" or "y:" limits an item to its pass; an empty item, as after a trailing comma, ends the
    // list.
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (item.empty()) return;
        std::size_t colon = item.find(':');
        if (colon == std::string::npos) {
            apply_scale_item(c, item);
        } else {
            std::string pass = item.substr(0, colon);
            if ((pass == "x" && axis == 0) || (pass == "y" && axis == 1))
                apply_scale_item(c, item.substr(colon + 1));
        }
        if (comma == std::string::npos) return;
        start = comma + 1;
    }
}

void window_scaler::apply_scale_item(control& c, const std::string& term) {
    std::size_t dot = term.find('.');
    std::string name = term.substr(0, dot);
    // Letters are tested in the order x y w h W H, so "LIST.Ww" gives LIST's width plus dx; W adds
    // dx and H dy in either pass.
    std::string letters = dot == std::string::npos ? std::string() : term.substr(dot + 1);
    control* r = control_manager::instance().find_control(name);
    if (!r) return;
    auto has = [&](char letter) { return letters.find(letter) != std::string::npos; };
    if (has('x')) c.x = r->x;
    if (has('y')) c.y = r->y;
    if (has('w')) c.width = r->width;
    if (has('h')) c.height = r->height;
    if (has('W')) c.width += dx;
    if (has('H')) c.height += dy;
}

void window_scaler::apply_split(control& c) {
    c.x += split_x;
    c.y += split_y;
}

void window_scaler::write_back(control& c) {
    // The resize event carries dx even in the height pass and goes to every control but the
    // source.
    c.set_int("X", c.x);
    c.set_int("Y", c.y);
    c.set_int("Width", c.width);
    c.set_int("Height", c.height);
    c.layout();
    auto e = base::make<base::resizeevent>();
    e.width = dx;
    e.flag_a = 1;
    e.flag_b = (final_flag != 0 && final_flag != 1) ? 1 : 0;
    e.cause = source;
    if (c.name != source) c.dispatch(e);
}

}  // namespace orvix

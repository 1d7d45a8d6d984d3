/*
 * Edits a track's envelope lines with the mouse: a press grabs a point or arms insertion, a drag
 * moves the grabbed point or inserts one where the pointer meets the line, and a release drops a
 * point left on a neighbour. All functions share one file-static envelope_state that find_row
 * fills from the row under the pointer, so a press or hit must come before drag and release. Time
 * maps to x through the view's pixel functions, and value maps to y inside the row's pixel edges.
 * Each change calls wave_mark_changed and redraws only that row.
 */
#include "waveedit/envelope_editing.h"

#include <algorithm>
#include <cmath>

#include "platform/window.h"
#include "waveedit/edit_model.h"
#include "waveedit/edit_operations.h"
#include "waveedit/marked_range.h"
#include "waveedit/play_cursor.h"
#include "waveedit/track_headers.h"
#include "waveedit/view_pixels.h"
#include "waveedit/wave_view.h"

namespace orvix {

namespace {

envelope_state state;

// The line being edited: line (edit row - 1) of the track; null when there is none.
wave_line* edited_line(int track) {
    wave_song* song = wave_editor().current_song.get();
    if (!song || track < 0 || track >= song->track_count() || state.edit_row < 1) return nullptr;
    wave_track& t = song->track(track);
    // edit_row 0 is the track's wave row, so line indices begin at edit_row 1.
    const int line = state.edit_row - 1;
    return line < static_cast<int>(t.lines.size()) ? &t.line(line) : nullptr;
}

// The row under y: track, row and its pixel edges; a line row maps to the track's selected
// line + 1.
void find_row(int y) {
    int row = 0;
    wave_row_decode(wave_row_code_at(y), state.edit_track, row);
    state.code_track = state.edit_track;
    state.view_row = row;
    view_row_extent(state.edit_track, row, state.row_top, state.row_bottom);
    const auto& selected = wave_editor().selected_line;
    const bool known = state.edit_track >= 0 && state.edit_track < static_cast<int>(selected.size());
    state.edit_row = row < 1 || !known ? 0 : selected[state.edit_track] + 1;
}

// Whole pixels between two points of the edited line, in time and in value.
void point_distance(const wave_line_point& a, const wave_line_point& b, int& dx, int& dy) {
    const wave_view& v = the_wave_view();
    const double visible_bars = v.visible_seconds * 140.0 / 240.0;
    const double px = std::fabs(a.time - b.time) * v.area_width / visible_bars;
    // The value difference counts 0.8 of the row height: values 0.5 and 0.3 in a 50-pixel row give
    // 0.2 × 50 × 0.8 = 8, which rounds half up to dy 8.
    const double py = std::fabs(a.value - b.value) * (state.row_bottom - state.row_top) * 0.8;
    dx = static_cast<int>(std::floor(px + 0.5));
    dy = static_cast<int>(std::floor(py + 0.5));
}

bool rows_tall_enough() {
    const wave_view& v = the_wave_view();
    return v.visible_rows > 0 && v.area_height / v.visible_rows >= envelope_min_row_height;
}

}  // namespace

envelope_state& envelope_editing() { return state; }

void envelope_reset() { state = envelope_state{}; }

void wave_row_decode(float code, int& track, int& row) {
    track = static_cast<int>(code);
    // The 0.1 absorbs float error: 2.3f − 2 is about 0.2999, and times 10 plus 0.1 truncates to 3
    // rather than 2.
    row = static_cast<int>((code - static_cast<float>(track)) * 10.0f + 0.1f);
}

bool envelope_point_at(int track, int x, int y) {
    wave_line* line = edited_line(track);
    if (!line) return false;
    const wave_view& v = the_wave_view();
    const int h = line_row_margin(state.row_bottom - state.row_top) / 2;
    // Point 0 is never hit. Points are kept in time order, so those left of the area are skipped
    // and the first one past its right edge ends the search.
    for (int i = 1; i < line->point_count(); ++i) {
        const wave_line_point& p = line->points[i];
        const int px = view_x_relative(p.time) + v.area_x;
        if (px >= v.area_x + v.area_width) break;
        if (px < v.area_x) continue;
        const int py = value_to_row(p.value, state.row_top, state.row_bottom);
        // The hit box is a square of side 2h around the point, open at its right and bottom edges.
        if (px - h <= x && x < px + h && py - h <= y && y < py + h) {
            // A double click reports the hit without grabbing.
            if (!state.double_click) {
                state.grabbed = track;
                state.point_index = i;
                // The offset from pointer to point keeps the point at the same distance from the
                // pointer while dragging.
                state.grab_dx = px - x;
                state.grab_dy = py - y;
                state.insertion_armed = false;
            }
            return true;
        }
    }
    return false;
}

void envelope_insert(int track, int x, int y) {
    wave_line* line = edited_line(track);
    if (!line) return;
    // Nothing is inserted at or before bar 0.
    const float t = static_cast<float>(view_time_at_x(x));
    if (t <= 0.0f) return;
    const float v = static_cast<float>(row_to_value(y, state.row_top, state.row_bottom));
    line->add_point({t, v});
    // A point added by a drag takes no undo step, yet it is a change all the same.
    wave_mark_changed();
    // The new point is found again by its exact time and value and grabbed, so later drags move
    // it; with no match the grab is unchanged.
    for (int i = 1; i < line->point_count(); ++i) {
        if (line->points[i].time == t && line->points[i].value == v) {
            state.grabbed = track;
            state.point_index = i;
            break;
        }
    }
    state.grab_dx = 0;
    state.grab_dy = 0;
    envelope_redraw_row();
}

bool envelope_hit(int x, int y) {
    find_row(y);
    const bool hit = envelope_point_at(state.edit_track, x, y);
    if (!rows_tall_enough()) return false;
    if (hit) {
        wave_snapshot();
        return true;
    }
    if (state.edit_row == 0 || !edited_line(state.edit_track)) return false;
    // Near the line: a point is added there.
    float t = 0.0f;
    double w = 0.0;
    line_value_at_x(state.edit_track, state.edit_row - 1, state.row_top, state.row_bottom, x, t, w);
    const double v = row_to_value(y, state.row_top, state.row_bottom);
    // The press must be within 0.1 of the line's value at that column. The snapshot comes first so
    // Undo removes the inserted point.
    if (std::fabs(v - w) < 0.1) {
        wave_snapshot();
        envelope_insert(state.edit_track, x, y);
        return true;
    }
    return false;
}

void envelope_press(int x, int y) {
    state.grabbed = -1;
    state.double_click = false;
    const std::uint32_t now = platform::get_tick_count();
    // The unsigned tick difference stays correct across the counter's wrap, and the very first
    // press never counts as a double click.
    if (state.first_press)
        state.first_press = false;
    else if (now - state.last_press_tick < envelope_double_click_ms)
        state.double_click = true;
    state.last_press_tick = now;
    find_row(y);
    // Off any point on a line row, the following drags may insert; a press on a point grabs it
    // instead.
    if (state.edit_row != 0 && !envelope_point_at(state.edit_track, x, y)) state.insertion_armed = true;
}

void envelope_keep_order() {
    wave_line* line = edited_line(state.grabbed);
    if (!line) return;
    const int i = state.point_index;
    auto& points = line->points;
    // The time is held between its neighbours so the line stays in time order: dragging a point to
    // 1.0 between points at 1.5 and 3.0 puts it at 1.5.
    if (i > 0 && points[i].time <= points[i - 1].time) points[i].time = points[i - 1].time;
    if (i + 1 < line->point_count() && points[i].time >= points[i + 1].time) points[i].time = points[i + 1].time;
}

bool envelope_drag(int x, int y) {
    if (state.grabbed >= 0) {
        wave_line* line = edited_line(state.grabbed);
        if (!line || state.point_index < 1 || state.point_index >= line->point_count()) return false;
        const double t = view_time_at_x(x + state.grab_dx);
        const double v = std::clamp(row_to_value(y + state.grab_dy, state.row_top, state.row_bottom), 0.0, 1.0);
        line->points[state.point_index] = {static_cast<float>(t), static_cast<float>(v)};
        envelope_keep_order();
        wave_mark_changed();
        envelope_redraw_row();
        return true;
    }
    // An armed press inserts where the pointer reaches or crosses the line.
    if (state.insertion_armed && edited_line(state.edit_track)) {
        float t = 0.0f;
        double w = 0.0;
        const int line_y =
            line_value_at_x(state.edit_track, state.edit_row - 1, state.row_top, state.row_bottom, x, t, w);
        const int d = y - line_y;
        // A sign change in the pointer's offset from the line between two moves means it crossed
        // the line. last_offset starts at 0, so the first move can insert only by distance.
        const bool crossed = (d < 0 && state.last_offset > 0) || (d > 0 && state.last_offset < 0);
        if (crossed || std::abs(d) < envelope_insert_distance) {
            envelope_insert(state.code_track, x, y);
            state.insertion_armed = false;
        }
        state.last_offset = d;
    }
    return false;
}

void envelope_release(int, int) {
    // A point closer than this row's margin to a neighbour, in both whole-pixel distances, counts
    // as lying on top of it.
    const int m = line_row_margin(state.row_bottom - state.row_top);
    // A point left on top of a neighbour is removed; the line's end points stay.
    wave_line* line = state.grabbed >= 0 ? edited_line(state.grabbed) : nullptr;
    const int i = state.point_index;
    if (line && i >= 1 && i < line->point_count()) {
        bool removed = false;
        int dx = 0, dy = 0;
        if (i + 1 < line->point_count()) {
            point_distance(line->points[i], line->points[i + 1], dx, dy);
            if (dx < m && dy < m) {
                line->erase_point(i);
                removed = true;
            }
        }
        if (i < line->point_count() - 1) {
            point_distance(line->points[i], line->points[i - 1], dx, dy);
            if (dx < m && dy < m) {
                line->erase_point(i);
                removed = true;
            }
        }
        if (removed) {
            wave_mark_changed();
            envelope_redraw_row();
        }
    }
    state.grabbed = -1;
    state.insertion_armed = false;
    state.last_offset = 0;
}

void envelope_redraw_row() {
    const wave_view& v = the_wave_view();
    if (!v.pixels || v.area_width <= 0) return;
    // The play cursor is erased before the background is drawn and drawn again after, so it ends
    // up over the new row pixels.
    erase_play_cursor();
    draw_row_background(state.row_top - v.area_y, state.row_bottom - v.area_y, state.view_row);
    if (wave_editor().loaded) draw_envelope_row(state.edit_track, state.view_row, state.row_top, state.row_bottom);
    draw_play_cursor();
    // The mark is drawn inverted over the row.
    const wave_mark& mark = wave_editor().mark;
    if (mark.first_line >= 0.0f) {
        const int xa = view_x(mark.start), xb = view_x(mark.end);
        invert_rect(xa, state.row_top, std::max(xb - xa, 1), state.row_bottom - state.row_top);
    }
    // One row more than the row's height is copied, which takes in its bottom edge.
    wave_blit(v.area_x, state.row_top, v.area_width, state.row_bottom - state.row_top + 1);
}

}  // namespace orvix

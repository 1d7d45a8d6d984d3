/*
 * Forwards the edit operations' requests to the wave view, and draws only when the view has pixels
 * and a non-empty area. Without them, redraw_at still stores the horizontal range in the view, so
 * range() reads it back. range() and redraw_at work as a pair: wave_snapshot saves the range and
 * wave_undo redraws at it. line_value_at and row_code_at compute their results here, while most
 * pixel-geometry calls pass straight to the view's functions.
 */
#include "waveedit/edit_view_link.h"

#include <algorithm>

#include "waveedit/play_cursor.h"
#include "waveedit/view_pixels.h"
#include "waveedit/wave_view.h"

namespace orvix::edit_view {

namespace {

// Only a view that has a surface and an area draws; before the control's first update the
// edits still run, without pixels.
bool has_surface() {
    const auto& v = the_wave_view();
    return v.pixels && v.area_width > 0 && v.area_height > 0;
}

}  // namespace

void redraw(bool show) {
    if (has_surface()) redraw_view(show);
}

void redraw_at(const wave_view_range& r, bool show) {
    auto& v = the_wave_view();
    if (has_surface()) {
        redraw_view_at(r.x_start, r.x_end, r.x_total, static_cast<float>(r.zoom_x), show);
    } else {
        // With no surface the range is only kept in the view's fields, where range() returns it.
        v.x_start = r.x_start;
        v.x_end = r.x_end;
        v.x_total = r.x_total;
        v.last_zoom_x = static_cast<float>(r.zoom_x);
    }
}

wave_view_range range() {
    const auto& v = the_wave_view();
    return {v.x_start, v.x_end, v.x_total, v.last_zoom_x};
}

void prepare_zoom(bool span_even) {
    auto& v = the_wave_view();
    v.span_even = span_even;
    v.pending_redraw = true;
}

double zoom_for_span(std::int32_t span, std::int32_t total) { return orvix::zoom_for_span(span, total); }

void set_cursor(double bars, bool shown) {
    auto& ed = wave_editor();
    ed.cursor.position = bars;
    ed.cursor.shown = shown;
    set_play_position(bars, shown);
}

void forget_drawn_cursor() { forget_play_cursor(); }

void erase_cursor() {
    if (has_surface()) erase_play_cursor();
}

// Read from the editor's current song: the view's song pointer lags behind a song replaced
// since its last update.
double line_value_at(int track, int line, double bars) {
    const auto& ed = wave_editor();
    if (!ed.current_song || track < 0 || track >= ed.current_song->track_count()) return 0.0;
    const wave_track& t = ed.current_song->track(track);
    if (line < 0 || line >= static_cast<int>(t.lines.size())) return 0.0;
    const auto& p = t.line(line).points;
    if (p.empty()) return 0.0;
    // Between the last point at or before the time and the first point after it.
    std::size_t before = 0, after = p.size() - 1;
    // before starts at 0 and after at the last point. Points at 0, 2 and 4 bars with values 0, 1
    // and 0.5, read at bars 3, give before 1 and after 2, so the value is 1 + 1 × (0.5 − 1) / 2 =
    // 0.75. Past the last point both indices are the last one, and its value is returned.
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (p[i].time <= bars) before = i;
    }
    for (std::size_t i = 1; i < p.size(); ++i) {
        if (p[i].time > bars) {
            after = i;
            break;
        }
    }
    const double ta = p[before].time, tb = p[after].time;
    const double v = tb == ta ? p[before].value
                              : p[before].value + (bars - ta) * (p[after].value - p[before].value) / (tb - ta);
    // A time before the first point extends the first span backward; the clamp keeps that result,
    // and any other value outside 0..1, in range.
    return std::clamp(v, 0.0, 1.0);
}

double time_at_x(int x) { return view_time_at_x(x); }
int x_of_time(double bars) { return view_x(bars); }
double pixel_duration() { return view_pixel_duration(); }
int segment_at_time(int track, double t0, double t1) { return orvix::segment_at_time(track, t0, t1); }

area wave_area() {
    const auto& v = the_wave_view();
    return {v.area_x, v.area_y, v.area_width, v.area_height};
}

float row_code_at(int y) {
    const auto& v = the_wave_view();
    int track = 0, line = 0, top = 0, bottom = 0;
    // y is pulled into the area first; max keeps the upper bound at area_y or above when the area
    // has no height, as std::clamp needs lo <= hi.
    const int clamped = std::clamp(y, v.area_y, v.area_y + std::max(v.area_height, 1) - 1);
    if (!view_row_at(clamped, track, line, top, bottom)) {
        view_first_row_position(track, line);
        // Below the last row: the last visible row.
        if (clamped > v.area_y) {
            // Walks at most visible_rows - 1 rows down and stops at the last of y_total rows.
            for (int r = 1; r < v.visible_rows && view_row_number(track, line) + 1 < v.y_total; ++r)
                view_next_row(track, line);
        }
    }
    return static_cast<float>(track) + static_cast<float>(line) / 10.0f;
}

bool row_visible(int track, int row) {
    const auto& v = the_wave_view();
    const int number = view_row_number(track, row);
    return number >= v.y_start && number < v.y_end;
}

bool row_box(int track, int row, int& top, int& bottom) {
    if (!row_visible(track, row)) return false;
    view_row_box(track, row, top, bottom);
    return true;
}

int line_rows(int track) {
    const auto& v = the_wave_view();
    return track >= 0 && track < view_track_slots ? v.extra_rows[track] : 0;
}

bool time_on_screen(double bars) {
    const auto& v = the_wave_view();
    return view_time_at_x(v.area_x - 1) <= bars && bars <= view_time_at_x(v.area_x + v.area_width + 1);
}

void invert(int x, int y, int width, int height) {
    if (has_surface()) invert_rect(x, y, width, height);
}

void show_area() {
    const auto& v = the_wave_view();
    if (has_surface()) wave_blit(v.area_x, v.area_y, v.area_width, v.area_height);
}

}  // namespace orvix::edit_view

#pragma once
// What the edit operations and the marked range ask of the wave view, in one place: the
// redraw requests, the horizontal range, the play cursor and the pixel geometry.
#include <cstdint>

#include "waveedit/edit_operations.h"

namespace orvix::edit_view {

// `redraw_view` with or without copying to the screen.
void redraw(bool show);
void redraw_at(const wave_view_range& range, bool show);
// The view's horizontal range and its last horizontal zoom value.
wave_view_range range();
// Zoom to the mark: the parity of the span and a redraw on the next update.
void prepare_zoom(bool span_even);
double zoom_for_span(std::int32_t span, std::int32_t total);
// The play cursor: its position (bars) and whether it is shown.
void set_cursor(double bars, bool shown);
// The drawn play cursor is forgotten (no column to restore).
void forget_drawn_cursor();
// The drawn play cursor's column gets its pixels back.
void erase_cursor();
double line_value_at(int track, int line, double bars);

// Pixel geometry.
double time_at_x(int x);
int x_of_time(double bars);
double pixel_duration();
int segment_at_time(int track, double t0, double t1);
struct area {
    int x = 0, y = 0, width = 0, height = 0;
};
area wave_area();
// The row code (track + row / 10) under a window row; rows outside give the nearest row.
float row_code_at(int y);
// Pixel box (top, bottom) of row `row` of a track; false when it is not visible.
bool row_box(int track, int row, int& top, int& bottom);
bool row_visible(int track, int row);
// Line rows shown under a track's wave row.
int line_rows(int track);
// Whether a time lies on the screen (one column of slack at both sides).
bool time_on_screen(double bars);
void invert(int x, int y, int width, int height);
// Copies the wave area to the screen.
void show_area();

}  // namespace orvix::edit_view

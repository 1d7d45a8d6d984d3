#pragma once
// What the wave view draws besides the wave bands: the row backgrounds, the line rows with
// the track's envelopes, the inverted overlay of the marked range, and the track header
// column with its "mute", "solo" and "opt" switches. Main thread only.
#include <string>

namespace orvix {

constexpr int header_button_base = 135;  // 90 % of the header width

void show_header_column();

// Rows top..bottom are relative to the area's top.
void draw_row_background(int top, int bottom, int line);
int line_row_margin(int h);
int value_to_row(double v, int top, int bottom);
double row_to_value(int y, int top, int bottom);
double line_value_at(int track, int line, double t);
int line_value_at_x(int track, int line, int top, int bottom, int x, float& t, double& v);
void draw_envelope_row(int track, int line, int top, int bottom);
void draw_marked_overlay(int y, int h);

void draw_header_column_background(int x, int y, int w, int h);
bool draw_track_header(int track, int line, int x, int y, int w, int h, int click_x, int click_y, bool draw);
bool header_button(int x, int y, int w, int h, int track, int line, int index, int click_x, int click_y, bool draw);
void draw_all_headers(int x, int y, int w);
void redraw_header_column(int x, int y, int w, int h);
void header_click(int x, int y);

}  // namespace orvix

#pragma once
// The wave view: the song shown as a stack of rows (per track its wave row, then its line
// rows) inside the WaveEdit control's rectangle, time running left to right. One view in the
// program, as free functions over one module-level state.
//
// Horizontal positions and spans are frames; the visible span comes from a logarithmic zoom
// value (0 whole song, 399 twenty frames) and a scroll position. Vertical positions are rows;
// the visible rows come from a zoom value (0 one row, 400 all rows) and a scroll position.
// Beside the area lie the track header column (150 pixels to its left) and the ruler band
// (40 pixels above it).
//
// The view draws into the window's back-buffer pixels only; copying to the screen is the
// caller's or a redraw request's. Main thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "waveedit/edit_model.h"

namespace orvix {

constexpr int view_track_slots = 1024;
constexpr int view_grid_divisions = 4;
constexpr int view_vertical_scroll_ms = 250;

struct wave_view {
    std::uint8_t* pixels = nullptr;
    int surface_width = -1;
    int surface_height = -1;
    int area_x = -1;
    int area_y = -1;
    int area_width = -1;
    int area_height = -1;
    wave_song* song = nullptr;
    float last_zoom_x = -1.0f;
    double zoom_x_value = 0.0;
    float last_zoom_y = -1.0f;
    float last_tempo = -1.0f;
    int x_start = 0;
    int x_end = 0;
    int x_total = 0;
    int x_centre = 0;
    bool x_initialised = false;
    bool span_even = true;
    double visible_seconds = 1.0;
    double view_start = 0.0;  // bars at the area's left edge
    int y_start = 0;
    int y_end = 0;
    int y_total = 0;
    int visible_rows = 1;
    int y_centre = 0;
    std::array<int, view_track_slots> extra_rows;
    int track_count = 0;
    bool force_redraw = false;
    bool pending_redraw = false;
    bool first_update = true;
    bool zoom_x_skip_once = false;
    bool zoom_y_changed = false;
    bool draw_wave_backgrounds = true;
    bool draw_line_rows = true;
    double song_length_bars = 0.0;  // the model's copy, kept by its hook

    // What the last press classified (for the control's other handlers).
    double press_time = 0.0;
    int press_track = -1;
    int press_line = 0;
    int press_segment = -1;
    std::int64_t last_vertical_scroll_ms = -1000000;

    wave_view() { extra_rows.fill(1); }
};

wave_view& the_wave_view();
// Back to the start state, with the renderer and the play cursor (a new editor, tests).
void wave_view_reset();
// One line row under every track's wave row.
void reset_view_rows();

// What the view asks of the modules above it (the marked range, the envelope editing, the
// control). Filled in by them; an empty link does nothing (and answers no). The first three
// default to the engine link's own `edit_view_throttle`, `editor_init` and `editor_playing`;
// tests replace them.
struct wave_view_links {
    std::function<bool()> throttle;      // skip this update (the editor plays and is busy)
    std::function<void()> editor_init;   // the engine link's one-time start
    std::function<bool()> playing;       // the editor plays
    std::function<void(int x, int y)> press;  // a press in the wave area
    std::function<void(int left, int top, int right, int bottom, int x, int y)> band;
    std::function<bool(int x, int y)> envelope_hit;
    std::function<void(int track, int index)> switch_action;  // a header switch toggled
    // The marked-range overlay just drawn, handed to the selection code.
    std::function<void(int left, int top, int right, int bottom)> overlay_drawn;
    // The selection rectangle after a vertical autoscroll moved its anchor.
    std::function<void(int left, int top, int right, int bottom)> redraw_selection;
    // Text in the control's "SampleName" style at that height.
    std::function<void(int x, int y, const std::string& text, int size)> draw_text;
};
wave_view_links& view_links();

// Fills the model's hooks with the view's operations (cursor, cache, length, rows, redraw);
// the first update does it too. The control and its window fill the text and blit hooks.
void install_wave_view_hooks();

// ---- numbers ------------------------------------------------------------------------------
// Truncation toward zero that saturates instead of overflowing (NaN gives 0).
int truncate_int(double v);
int round_half_away(double v);
int clamp_round_int16(double v);

double bars_from_seconds(double s);
double seconds_from_bars(double b);
double seconds_from_frames(double n);
int frames_from_seconds(double s);
double bars_from_frames(double n);
int frames_from_bars(double b);
double snap_bars_to_frame(double b);
double snap_seconds_to_frame(double s);

// Pixels and times of the area (t in bars).
int view_x_relative(double t);
int view_x(double t);
int view_x_clamped(double t);
int view_x_rounded_clamped(double t);
int view_duration_width(double t, double d);
double view_time_at_x(int x);
double view_pixel_duration();
double snap_to_grid(double t);

// ---- zoom and ranges ------------------------------------------------------------------------
int zoom_span_frames(double z, int n);
double zoom_for_span(double span, int n);

// Change kinds of an update.
enum view_change : int {
    change_none = 0,
    change_zoom_y = 1,
    change_size = 2,
    change_scroll_y = 3,
    change_zoom_x = 4,
    change_scroll_x = 5,
    change_page_left = 6,
    change_page_right = 7,
    change_tempo = 8,
};

void update_horizontal_range(int& x_start, int& x_end, int& x_total, int kind);
void update_vertical_range(float zoom_y, int& y_start, int& y_end, int& y_total, int kind);
void publish_render_range();

// ---- rows ---------------------------------------------------------------------------------
int view_row_number(int track, int line);
void view_row_extent(int track, int line, int& top, int& bottom);
void view_row_box(int track, int line, int& top, int& bottom);
void view_first_row_position(int& track, int& line);
// Moves (track, line) to the next row of the layout.
void view_next_row(int& track, int& line);
// The visible row whose extent holds pixel row y; false when none does.
bool view_row_at(int y, int& track, int& line, int& top, int& bottom);
int segment_at_time(int track, double t0, double t1);

// ---- update and redraw requests -------------------------------------------------------------
void wave_view_update(wave_song* song, std::uint8_t* pixels, int surface_width, int surface_height,
                      int area_x, int area_y, int area_width, int area_height, float zoom_x, float zoom_y,
                      float tempo, int& x_start, int& y_start, int& x_end, int& y_end, int& x_total,
                      int& y_total);
void redraw_view(bool show);
void redraw_view_at(int x_start, int x_end, int x_total, float zoom_x, bool show);
void redraw_view_from_start(bool show);
void redraw_view_waves(bool show);
void redraw_view_rows(bool show);
void reset_draw_limits();

// ---- hit tests and the mouse ------------------------------------------------------------------
bool in_track_header_column(int x, int y);
bool in_ruler_band(int x, int y);
// 1: handled (header column, ruler band, envelope); 2: a press in the wave area, or playing.
int classify_mouse_down(int x, int y);
void view_mouse_down(int x, int y);
void view_frame_drag(int left, int top, int right, int bottom, int x, int y);
void autoscroll_horizontal(int left, int top, int right, int bottom, int& step_frames, int& thumb_pixels,
                           bool to_right);
// anchor_y is the selection rectangle's anchor row, moved with the rows.
void autoscroll_vertical(int left, int top, int right, int bottom, int& step_rows, int& shift_pixels, bool down,
                         int& anchor_y);
void frame_zoom(int x0, int y0, int x1, int y1, float& zoom_x, float& zoom_y, int& x_start, int& y_start);
void unzoom_values(float& zoom_x, float& zoom_y, int& x_start, int& y_start);

}  // namespace orvix

/*
 * Keeps one shared wave_view state that the scrolling control's updates, the editor's redraw
 * requests and the mouse handlers all read and change. wave_view_update compares the control's
 * arguments with the stored state and picks one change kind. It then computes the vertical and
 * horizontal ranges, passes the frame range to the render cursor, and draws the visible rows with
 * the play cursor on top. Redraw requests call wave_view_update again with the stored values, so a
 * redraw takes the same path as a control update. The mouse and autoscroll helpers turn pixels
 * into times in bars and into track/line rows with the same mapping the drawing uses.
 */
#include "waveedit/wave_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/types.h"
#include "waveedit/edit_model.h"
#include "waveedit/editor_engine_link.h"
#include "waveedit/play_cursor.h"
#include "waveedit/track_headers.h"
#include "waveedit/wave_render.h"

namespace orvix {

// A single function-local instance shared by every function here, created on first use.
wave_view& the_wave_view() {
    static wave_view view;
    return view;
}

// Puts the view, render cursor and play cursor back to default-constructed values and resets the
// colour ramp.
void wave_view_reset() {
    the_wave_view() = wave_view{};
    the_render_cursor() = render_cursor{};
    the_play_cursor() = play_cursor_state{};
    reset_colour_ramp();
}

// Each track gets one extra row below its wave row, so every count of rows uses extra_rows[t] + 1;
// two tracks take four rows.
void reset_view_rows() { the_wave_view().extra_rows.fill(1); }

wave_view_links& view_links() {
    static wave_view_links links;
    return links;
}

// Points the editor's view hooks at this file's functions, so editor code can redraw without
// calling the view directly; show_column blits a one-pixel column only when x lies inside the
// area.
void install_wave_view_hooks() {
    auto& hooks = wave_editor().view;
    hooks.clear_peak_cache = [] { clear_peak_cache(); };
    hooks.redraw_view_from_start = [] { redraw_view_from_start(false); };
    hooks.set_song_length_bars = [](double bars) { the_wave_view().song_length_bars = bars; };
    hooks.erase_play_cursor = [] { return erase_play_cursor(); };
    hooks.draw_play_cursor = [] { return draw_play_cursor(); };
    hooks.erase_play_cursor_shown = [](bool show) { return erase_play_cursor_shown(show); };
    hooks.draw_play_cursor_shown = [](bool show) { return draw_play_cursor_shown(show); };
    hooks.cursor_column_of = [](double bars) { return cursor_column_of(bars); };
    hooks.reset_row_layout = [](int) { reset_view_rows(); };
    hooks.forget_drawn_cursor = [] { forget_play_cursor(); };
    hooks.show_column = [](int x) {
        const auto& v = the_wave_view();
        if (x >= v.area_x && x < v.area_x + v.area_width) wave_blit(x, v.area_y, 1, v.area_height);
    };
}

// ---- numbers ------------------------------------------------------------------------------

int truncate_int(double v) {
    // Truncates toward zero and saturates at the int range, so -2.7 gives -2 and 1e12 gives
    // INT_MAX; NaN gives 0.
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (v <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
int round_half_away(double v) { return v >= 0 ? truncate_int(v + 0.5) : truncate_int(v - 0.5); }

// The range check comes before rounding, so 32767.6 returns 32767 instead of rounding to 32768.
int clamp_round_int16(double v) {
    if (v < -32768) return -32768;
    if (v > 32767) return 32767;
    return round_half_away(v);
}

// Time has three units: bars, seconds and frames at 44100 per second; 24 seconds is 14 bars, and
// one bar (240/140 s) is 75600 frames.
double bars_from_seconds(double s) { return s * 140 / 240; }
double seconds_from_bars(double b) { return b * 240 / 140; }
double seconds_from_frames(double n) { return n * (1.0 / 44100); }
int frames_from_seconds(double s) { return round_half_away(s * 44100); }
double bars_from_frames(double n) { return bars_from_seconds(seconds_from_frames(n)); }
int frames_from_bars(double b) { return frames_from_seconds(seconds_from_bars(b)); }
// Both snaps round to the nearest whole frame and convert back.
double snap_bars_to_frame(double b) { return bars_from_frames(frames_from_bars(b)); }
double snap_seconds_to_frame(double s) { return seconds_from_frames(frames_from_seconds(s)); }

namespace {

// Pixels from the area's left edge for a time in bars, unrounded.
double x_quantity(double t) {
    const auto& v = the_wave_view();
    // Example: area_width 800, visible_seconds 10, t three and a half bars after view_start gives
    // 6 seconds, so 480 pixels.
    return (t - v.view_start) / 140 * v.area_width * 240 / v.visible_seconds;
}

}  // namespace

int view_x_relative(double t) { return truncate_int(x_quantity(t) + 0.5); }
int view_x(double t) { return round_half_away(x_quantity(t) + the_wave_view().area_x); }

// Clamps to the 16-bit range before truncating, so times far off screen still give short
// coordinates.
int view_x_clamped(double t) {
    const double v = x_quantity(t) + the_wave_view().area_x + 0.5;
    if (v < -32768) return -32768;
    if (v > 32767) return 32767;
    return truncate_int(v);
}

// Clamps first, then rounds half away from zero.
int view_x_rounded_clamped(double t) {
    return round_half_away(std::clamp(x_quantity(t) + the_wave_view().area_x, -32768.0, 32767.0));
}

// `t` is in bars and `d` in seconds; the width is the difference of two rounded edges, so
// durations placed end to end tile without gaps or overlaps.
int view_duration_width(double t, double d) { return view_x_relative(t + bars_from_seconds(d)) - view_x_relative(t); }

// The inverse of x_quantity: pixel offset to seconds, then to bars, then plus view_start.
double view_time_at_x(int x) {
    const auto& v = the_wave_view();
    return static_cast<double>(x - v.area_x) * 140 * v.visible_seconds / 240 / v.area_width + v.view_start;
}

// The mapping is linear, so this one difference gives the bars per pixel anywhere in the view.
double view_pixel_duration() {
    const int x = the_wave_view().area_x;
    return view_time_at_x(x + 1) - view_time_at_x(x);
}

// view_grid_divisions is cells per bar and 0 turns snapping off; with 4, t = 1.3 gives
// truncate(5.7) = 5, so 1.25.
double snap_to_grid(double t) {
    if (view_grid_divisions == 0) return t;
    return truncate_int(view_grid_divisions * t + 0.5) / static_cast<double>(view_grid_divisions);
}

// ---- zoom and ranges ------------------------------------------------------------------------

int zoom_span_frames(double z, int n) {
    // Exponential in z: z 0 gives 20 frames and z 399 gives n. For n = 441000, base is 22050 and z
    // 199.5 gives about 2970 frames; an empty song gives 20.
    const double base = n * 0.05;
    if (base <= 0) return 20;
    return truncate_int(20 * std::exp(std::log(base) * z / 399) + 0.5);
}

double zoom_for_span(double span, int n) {
    // The inverse of zoom_span_frames, log(span/20) / log(n/20) * 399; the negated test below also
    // catches a NaN `whole` from a negative n.
    const double whole = std::log(n * 0.05);
    // A song of 20 frames or less has one span only: the whole song.
    if (!(std::abs(whole) > 0) || span <= 0) return 399;
    return std::log(span * 0.05) * 399 / whole;
}

void update_horizontal_range(int& x_start, int& x_end, int& x_total, int kind) {
    auto& v = the_wave_view();
    const auto& ed = wave_editor();
    // Without a loaded song the ranges and outputs are left as they were.
    if (!ed.loaded) return;
    // The inverted zoom value and the song length.
    const double z = 399 - std::clamp(v.zoom_x_value, 0.0, 399.0);
    const int n = ed.song_length_frames;
    if (!v.x_initialised) {
        // The whole song, the first time.
        x_start = 0;
        x_end = n;
        x_total = n;
        v.x_initialised = true;
    } else {
        // Scroll-bar arrows page by a tenth of the span.
        x_total = n;
        // The page comes from the span before this update; wave_view_update classifies a one-frame
        // scroll-bar step as a page move.
        const int page = truncate_int(0.1 * (static_cast<double>(x_end) - x_start));
        if (kind == change_page_left) x_start -= page;
        if (kind == change_page_right) x_start += page;
        int span = zoom_span_frames(z, n);
        // At least 20 frames and at most the song, so a zoom span of 500000 on a 441000-frame song
        // becomes 441000.
        span = std::min(span, n) < 20 ? 20 : std::min(span, n);
        // Spans below the song length get the parity zoom to selection chose.
        if (span < n) span = v.span_even ? ((span + 1) & ~1) : (span | 1);
        x_end = x_start + span;
    }
    // Centre and clamp.
    if (kind == change_zoom_x) {
        // A zoom moves the new span so its middle lands on the stored centre, keeping the same
        // point in view as the zoom changes.
        const int shift = v.x_centre - (x_start + x_end) / 2;
        x_start += shift;
        x_end += shift;
    }
    // Each clamp shifts the whole span, keeping its width, first off the left end, then off the
    // right.
    if (x_start < 0) {
        x_end -= x_start;
        x_start = 0;
    }
    if (x_end > x_total) {
        x_start -= x_end - x_total;
        x_end = x_total;
    }
    // Only zooms keep the old centre; every other change takes the new middle as the centre for
    // the next zoom.
    if (kind != change_zoom_x) v.x_centre = (x_start + x_end) / 2;
    // Stored and written back.
    v.x_start = x_start;
    v.x_end = x_end;
    v.x_total = x_total;
    // visible_seconds and view_start are what x_quantity and view_time_at_x read, so they change
    // with each range update.
    v.visible_seconds = seconds_from_frames(x_end - x_start);
    v.view_start = bars_from_frames(x_start);
    publish_render_range();
}

void update_vertical_range(float zoom_y, int& y_start, int& y_end, int& y_total, int kind) {
    auto& v = the_wave_view();
    // Rows of all tracks.
    v.track_count = v.song ? v.song->track_count() : 0;
    // Tracks beyond view_track_slots add no rows.
    y_total = 0;
    for (int t = 0; t < std::min(v.track_count, view_track_slots); ++t) y_total += v.extra_rows[t] + 1;
    // Rows shown; never fewer than one, so that a row always has a height.
    v.visible_rows = truncate_int((y_total - 1) * static_cast<double>(zoom_y) * 0.0025 + 1.0);
    // Above four, the count is rounded down to even, so 5 becomes 4.
    if (v.visible_rows > 4) v.visible_rows &= ~1;
    v.visible_rows = std::max(v.visible_rows, 1);
    // Centre.
    y_end = y_start + v.visible_rows;
    if (kind == change_zoom_y) {
        const int shift = v.y_centre - (y_start + y_end) / 2;
        y_start += shift;
        y_end += shift;
    } else if (kind != change_none) {
        v.y_centre = (y_start + y_end) / 2;
    }
    // Clamp.
    if (y_end > y_total) {
        y_start -= y_end - y_total;
        y_end = y_total;
    }
    if (y_start < 0) {
        y_start = 0;
        y_end = v.visible_rows;
    }
    v.y_start = y_start;
    v.y_end = y_end;
    v.y_total = y_total;
}

// The render cursor works in frames: the first visible frame and the number of frames shown.
void publish_render_range() {
    const auto& v = the_wave_view();
    auto& cursor = the_render_cursor();
    cursor.render_start = v.x_start;
    cursor.render_width = v.x_end - v.x_start;
}

// ---- rows ---------------------------------------------------------------------------------

int view_row_number(int track, int line) {
    const auto& v = the_wave_view();
    int row = line;
    for (int k = 0; k < std::min(track, view_track_slots); ++k) row += v.extra_rows[k] + 1;
    return row;
}

namespace {

double row_height() {
    const auto& v = the_wave_view();
    // The max guards against a zero row count.
    return static_cast<double>(v.area_height) / std::max(v.visible_rows, 1);
}

// Rows 0 and 1 alone: the wave row takes area_height / 1.3.
bool split_pair(int row) {
    const auto& v = the_wave_view();
    return v.y_start == 0 && v.y_end == 2 && v.visible_rows == 2 && (row == 0 || row == 1);
}

int split_edge() {
    const auto& v = the_wave_view();
    // Example: area_height 260 at area_y 0 puts the edge at 200, so row 0 is 200 pixels and row 1
    // is 60.
    return static_cast<int>(v.area_height / (1 + 0.3f) + v.area_y);
}

int row_top(int row) {
    const auto& v = the_wave_view();
    if (split_pair(row)) return row == 0 ? v.area_y : split_edge();
    // Rows are counted from y_start, and each top is rounded on its own, so heights may differ by
    // a pixel.
    return truncate_int((row - v.y_start) * row_height() + v.area_y + 0.5);
}

}  // namespace

// The extent's bottom is the next row's rounded top, so extents tile the area; used for hit tests
// and backgrounds.
void view_row_extent(int track, int line, int& top, int& bottom) {
    const auto& v = the_wave_view();
    const int row = view_row_number(track, line);
    top = row_top(row);
    if (split_pair(row))
        bottom = row == 0 ? split_edge() : v.area_y + v.area_height;
    else
        bottom = truncate_int((row - v.y_start + 1) * row_height() + v.area_y + 0.5);
}

// The box's bottom is its top plus the rounded height. With a height of 33.5, row 1 starts at 34;
// its extent ends at 67 but its box ends at 68.
void view_row_box(int track, int line, int& top, int& bottom) {
    const auto& v = the_wave_view();
    const int row = view_row_number(track, line);
    top = row_top(row);
    if (split_pair(row))
        bottom = row == 0 ? split_edge() : v.area_y + v.area_height;
    else
        bottom = top + truncate_int(row_height() + 0.5);
}

void view_next_row(int& track, int& line) {
    const auto& v = the_wave_view();
    // A track outside the slots has no extra rows, so the walk moves to the next track.
    const int extra = track >= 0 && track < view_track_slots ? v.extra_rows[track] : 0;
    if (extra == 0) {
        ++track;
        line = 0;
        return;
    }
    if (++line > extra) {
        ++track;
        line = 0;
    }
}

void view_first_row_position(int& track, int& line) {
    track = 0;
    line = 0;
    // Walks from track 0, one row per step, so the cost grows with y_start.
    for (int i = 0; i < the_wave_view().y_start; ++i) view_next_row(track, line);
}

// Only the visible rows are tested; a y in none of them returns false and leaves the outputs
// unchanged.
bool view_row_at(int y, int& track, int& line, int& top, int& bottom) {
    const auto& v = the_wave_view();
    int t = 0, l = 0;
    view_first_row_position(t, l);
    for (int row = v.y_start; row < std::min(v.y_end, v.y_total); ++row) {
        int a = 0, b = 0;
        view_row_extent(t, l, a, b);
        if (y >= a && y < b) {
            track = t;
            line = l;
            top = a;
            bottom = b;
            return true;
        }
        view_next_row(t, l);
    }
    return false;
}

namespace {

// Where segment i's extent ends: its end, cut at `next_start` when that comes earlier, less
// one pixel.
double extent_end(const wave_track& track, int i, double next_start) {
    // Segment length is in seconds and start in bars; taking off one pixel's duration keeps an end
    // on a pixel edge from reaching into the next pixel.
    const auto& s = track.segment(i);
    return std::min(s.start + bars_from_seconds(s.length), next_start) - view_pixel_duration();
}

double extent_end(const wave_track& track, int i) {
    const double next =
        i + 1 < track.segment_count() ? track.segment(i + 1).start : std::numeric_limits<double>::infinity();
    return extent_end(track, i, next);
}

}  // namespace

// Returns the first segment whose extent overlaps [t0, t1), or -1 for no song, a bad track index,
// an empty track or no overlap. The bisection needs segments ordered by start.
int segment_at_time(int track_index, double t0, double t1) {
    const auto& v = the_wave_view();
    if (!v.song || track_index < 0 || track_index >= v.song->track_count()) return -1;
    const auto& track = v.song->track(track_index);
    const int count = track.segment_count();
    if (count == 0) return -1;
    int lo = 0, hi = count - 1;
    // Bisection; the bound only guards against times that are not numbers.
    for (int guard = 0; guard < 200; ++guard) {
        const int mid = (lo + hi) / 2;
        const double end = extent_end(track, mid);
        const double start = track.segment(mid).start;
        if (end >= t0 && start < t1) {
            // An overlap; an earlier one may overlap too.
            if (mid == 0 || extent_end(track, mid - 1, start) < t0) return mid;
            hi = mid;
        } else if (end >= t0) {
            // Wholly after the interval.
            const int old_hi = hi;
            hi = mid;
            // With the interval narrowed to one segment that is wholly after, no segment overlaps.
            if (old_hi <= lo) return -1;
        } else {
            // Wholly before it.
            if (hi - lo == 1)
                lo = hi;
            else if (lo == hi)
                return -1;
            else
                lo = mid;
        }
    }
    return -1;
}

// ---- update -------------------------------------------------------------------------------

namespace {

bool track_marked(int track) {
    const auto& mark = wave_editor().mark;
    // A negative last_track means no tracks are marked.
    return mark.last_track >= 0 && track >= mark.first_track && track <= mark.last_track;
}

bool line_marked(int track, int line) {
    const auto& mark = wave_editor().mark;
    if (mark.first_line < 0 || mark.line_track != track) return false;
    const int first = static_cast<int>(mark.first_line);
    return line - 1 >= first && line - 1 < first + mark.line_count;
}

// The visible rows, in order.
void draw_rows() {
    auto& v = the_wave_view();
    // Rows are drawn over the old cursor, so it is forgotten before drawing and redrawn afterwards
    // by the caller.
    forget_play_cursor();
    const int stride = platform::row_bytes(v.surface_width);
    int track = 0, line = 0;
    view_first_row_position(track, line);
    for (int i = 0; i < v.visible_rows; ++i) {
        const int row = v.y_start + i;
        // Stops at the last row or the last track, whichever comes first, even if visible_rows
        // asks for more.
        if (row >= v.y_total || track >= v.track_count) break;
        int top = 0, bottom = 0, box_top = 0, box_bottom = 0;
        view_row_extent(track, line, top, bottom);
        view_row_box(track, line, box_top, box_bottom);
        const int box_height = box_bottom - box_top;
        if (line == 0) {
            if (v.draw_wave_backgrounds) draw_row_background(top - v.area_y, bottom - v.area_y, 0);
            render_wave_row(track, v.area_x, top, v.area_width, box_height, v.pixels, stride);
            if (track_marked(track)) draw_marked_overlay(top, box_height);
        } else if (v.draw_line_rows) {
            draw_row_background(top - v.area_y, bottom - v.area_y, line);
            if (wave_editor().loaded) draw_envelope_row(track, line, top, bottom);
            if (line_marked(track, line)) draw_marked_overlay(top, box_height);
        }
        view_next_row(track, line);
    }
}

}  // namespace

void wave_view_update(wave_song* song, std::uint8_t* pixels, int surface_width, int surface_height, int area_x,
                      int area_y, int area_width, int area_height, float zoom_x, float zoom_y, float tempo,
                      int& x_start, int& y_start, int& x_end, int& y_end, int& x_total, int& y_total) {
    auto& v = the_wave_view();
    auto& links = view_links();
    // While playing, the feeder comes first.
    if (!v.first_update && (links.throttle ? links.throttle() : edit_view_throttle())) return;
    v.area_x = area_x;
    v.area_y = area_y;
    v.pixels = pixels;
    v.song = song;
    // What changed; the last test that fires names the change.
    int kind = change_none;
    if (surface_width != v.surface_width || v.force_redraw || surface_height != v.surface_height ||
        area_width != v.area_width || area_height != v.area_height) {
        kind = change_size;
        v.surface_width = surface_width;
        v.surface_height = surface_height;
        v.area_width = area_width;
        v.area_height = area_height;
    }
    bool new_zoom_x = false;
    // redraw_view_from_start sets zoom_x_skip_once, so its zoom change counts as no zoom and the
    // view is not centred on the old middle; last_zoom_x still takes the new value.
    if (!v.zoom_x_skip_once && zoom_x != v.last_zoom_x) {
        kind = change_zoom_x;
        v.zoom_x_value = zoom_x;
        new_zoom_x = true;
    }
    v.last_zoom_x = zoom_x;
    v.zoom_x_skip_once = false;
    if (x_start != v.x_start) {
        kind = change_scroll_x;
        const auto& ed = wave_editor();
        // Only for songs longer than three area widths, and not together with a zoom change, does
        // a one-frame scroll-bar step count as a page move.
        const bool long_song = ed.loaded && ed.song_length_frames > 3.0 * v.area_width;
        if (long_song && !new_zoom_x && x_start == v.x_start - 1) kind = change_page_left;
        if (long_song && !new_zoom_x && x_start == v.x_start + 1) kind = change_page_right;
        v.x_start = x_start;
    }
    if (y_start != v.y_start) {
        v.y_start = y_start;
        // The flag still holds the previous update's result here, so a y_start change in the
        // update right after a vertical zoom does not count as a scroll.
        if (!v.zoom_y_changed) kind = change_scroll_y;
    }
    if (tempo != v.last_tempo) {
        kind = change_tempo;
        v.last_tempo = tempo;
    }
    if (zoom_y != v.last_zoom_y) {
        kind = change_zoom_y;
        v.last_zoom_y = zoom_y;
        v.zoom_y_changed = true;
    } else {
        v.zoom_y_changed = false;
    }
    // The editor's one-time set-up.
    if (v.first_update) {
        install_wave_view_hooks();
        wave_state_reset();
        reset_view_rows();
        wave_setup_songs();
        v.first_update = false;
        if (links.editor_init)
            links.editor_init();
        else
            editor_init();
    }
    // pending_redraw forces a redraw even when no change was detected.
    if (kind != change_none || v.pending_redraw) {
        // Ranges.
        update_vertical_range(zoom_y, y_start, y_end, y_total, kind);
        update_horizontal_range(x_start, x_end, x_total, kind);
        publish_render_range();
        // Rows, then the play cursor on top.
        if (v.pixels && v.area_width > 0 && v.area_height > 0) {
            draw_rows();
            draw_play_cursor();
        }
    }
    v.force_redraw = false;
    v.pending_redraw = false;
}

// ---- redraw requests ----------------------------------------------------------------------

namespace {

void request(float zoom_x, int x_start, int x_end, int x_total, bool show) {
    auto& v = the_wave_view();
    // Before the control's first update there is no surface to draw into, and the editor's
    // one-time set-up belongs to that first update, not to an edit or a load before it.
    if (v.first_update) return;
    // The vertical values are passed by reference and read back, but a redraw does not use them.
    int y_start = v.y_start, y_end = v.y_end, y_total = v.y_total;
    // The editor's song now: a load or a remix replaces the song the last update drew.
    wave_view_update(wave_editor().current_song.get(), v.pixels, v.surface_width, v.surface_height, v.area_x, v.area_y, v.area_width,
                     v.area_height, zoom_x, v.last_zoom_y, v.last_tempo + 1.0f, x_start, y_start, x_end, y_end,
                     x_total, y_total);
    // The draw limits that redraw_view_waves set last for this one redraw only.
    reset_draw_limits();
    if (show) wave_blit(v.area_x, v.area_y, v.area_width, v.area_height);
}

}  // namespace

void redraw_view(bool show) {
    const auto& v = the_wave_view();
    request(v.last_zoom_x, v.x_start, v.x_end, v.x_total, show);
}

void redraw_view_at(int x_start, int x_end, int x_total, float zoom_x, bool show) {
    request(zoom_x, x_start, x_end, x_total, show);
}

void redraw_view_from_start(bool show) {
    auto& v = the_wave_view();
    // zoom_x_value 0 selects the whole-song span, and x_start 0 puts the view at the song's start.
    v.zoom_x_value = 0;
    v.zoom_x_skip_once = true;
    request(0.0f, 0, v.x_end, v.x_total, show);
}

void redraw_view_waves(bool show) {
    auto& v = the_wave_view();
    // Both flags are cleared, so draw_rows paints only the wave rows, without their backgrounds.
    v.draw_wave_backgrounds = false;
    v.draw_line_rows = false;
    request(v.last_zoom_x, v.x_start, v.x_end, v.x_total, show);
}

void redraw_view_rows(bool show) { redraw_view(show); }

void reset_draw_limits() {
    auto& v = the_wave_view();
    v.draw_wave_backgrounds = true;
    v.draw_line_rows = true;
}

// ---- hit tests and the mouse ----------------------------------------------------------------

bool in_track_header_column(int x, int y) {
    const auto& v = the_wave_view();
    // The header column is header_width pixels to the left of the area, and the ruler band is
    // ruler_height pixels above it.
    return x >= v.area_x - header_width && x < v.area_x && y >= v.area_y && y < v.area_y + v.area_height;
}

bool in_ruler_band(int x, int y) {
    const auto& v = the_wave_view();
    return x >= v.area_x && x < v.area_x + v.area_width && y >= v.area_y - ruler_height && y < v.area_y;
}

namespace {

bool view_editor_playing() {
    const auto& links = view_links();
    // A playing link replaces the editor's own test.
    return links.playing ? links.playing() : orvix::editor_playing();
}

}  // namespace

// Returns 1 when the press is handled here (header, ruler, envelope point) and 2 when it goes to
// the wave area.
int classify_mouse_down(int x, int y) {
    auto& v = the_wave_view();
    // While the editor plays, any press counts as one in the wave area.
    if (view_editor_playing()) return 2;
    // What lies under the press, for the other handlers.
    v.press_time = snap_to_grid(view_time_at_x(x));
    int top = 0, bottom = 0;
    if (view_row_at(y, v.press_track, v.press_line, top, bottom)) {
        const double t = view_time_at_x(x), w = view_pixel_duration();
        // The segment search uses a window one pixel wide, centred on the press.
        v.press_segment = segment_at_time(v.press_track, t - w / 2, t + w / 2);
    } else {
        v.press_track = -1;
        v.press_line = 0;
        v.press_segment = -1;
    }
    // The track headers on the left.
    if (in_track_header_column(x, y)) {
        std::fputs("mousedown on left border!\n", stdout);
        std::fflush(stdout);
        header_click(x, y);
        return 1;
    }
    // The ruler along the top.
    if (in_ruler_band(x, y)) {
        std::fputs("mousedown on upper border!\n", stdout);
        std::fflush(stdout);
        return 1;
    }
    // Envelope points.
    const auto& links = view_links();
    if (links.envelope_hit && links.envelope_hit(x, y)) return 1;
    return 2;
}

void view_mouse_down(int x, int y) {
    // Presses are ignored while the editor plays; with no press link nothing happens.
    if (view_editor_playing()) return;
    if (view_links().press) view_links().press(x, y);
}

void view_frame_drag(int left, int top, int right, int bottom, int x, int y) {
    if (view_links().band) view_links().band(left, top, right, bottom, x, y);
}

void autoscroll_horizontal(int left, int, int right, int, int& step_frames, int& thumb_pixels, bool to_right) {
    const auto& v = the_wave_view();
    auto& ed = wave_editor();
    // How far beyond the edge.
    const int distance = std::max(to_right ? right - v.area_width - v.area_x + 1 : v.area_x - left, 0);
    ed.mark.scroll_right = to_right ? 1 : 0;
    ed.mark.scroll_left = to_right ? 0 : 1;
    // The farther past the edge, the faster it scrolls.
    const double f = std::min(distance, 100) * 0.01;
    // Example: 50 pixels past the edge gives f = 0.5, so a quarter of a tenth of a 44100-frame
    // span is 1102 frames.
    int step = truncate_int(f * f * (static_cast<double>(v.x_end) - v.x_start) * 0.1);
    if (step < 3) step = 2;
    // Never past the song's ends.
    const int room = std::max(to_right ? v.x_total - v.x_end : v.x_start, 0);
    // The step is at most a quarter of the room left; with 6 frames of room it becomes 1, and a
    // step of 1 is dropped.
    step = std::min(step, room / 4);
    if (step == 1) step = 0;
    step = std::min(step, room);
    // The thumb's move.
    const double r = static_cast<double>(v.x_total) / std::max(v.area_width, 1);
    const int p0 = r > 0 ? truncate_int(v.x_start / r) : 0;
    const int p1 = r > 0 ? truncate_int((v.x_start + (to_right ? step : -step)) / r) : 0;
    thumb_pixels = to_right ? p1 - p0 : p0 - p1;
    step_frames = step;
    // The marked range follows the new edge.
    if (ed.mark.range_marked()) {
        if (to_right)
            ed.mark.end = std::min(bars_from_frames(step + v.x_end - v.x_start) + v.view_start, ed.song_length_bars);
        else
            ed.mark.start = std::max(bars_from_frames(v.x_start - std::min(step, v.x_start)), 0.0);
    }
}

void autoscroll_vertical(int left, int top, int right, int bottom, int& step_rows, int& shift_pixels, bool down,
                         int& anchor_y) {
    // The view's rows are shifted only long enough to measure where the anchor row lands, then put
    // back; the caller gets the move through step_rows.
    auto& v = the_wave_view();
    step_rows = 0;
    shift_pixels = 0;
    // One row, at most every 250 ms.
    int step = 0;
    if (down && v.y_total - v.y_end > 0) step = 1;
    if (!down && v.y_start > 0) step = -1;
    // view_vertical_scroll_ms limits the rate; an edge already in view gives no step.
    if (step == 0 || wave_clock_ms() - v.last_vertical_scroll_ms <= view_vertical_scroll_ms) return;
    // Where the anchor row lands after the shift.
    step_rows = step;
    int track = 0, line = 0, a = 0, b = 0;
    const bool anchored = view_row_at(anchor_y, track, line, a, b);
    int box_top = 0, before = 0;
    if (anchored) view_row_box(track, line, box_top, before);
    v.y_start += step;
    v.y_end += step;
    const int row = anchored ? view_row_number(track, line) : -1;
    if (anchored && row >= v.y_start && row < v.y_end) {
        // The anchor stays on its row; the shift counts in the scroll's direction, as the
        // two cases below do (the control moves the far edge of the rectangle by it).
        int after = 0;
        view_row_box(track, line, box_top, after);
        shift_pixels = down ? before - after : after - before;
        anchor_y += down ? -shift_pixels : shift_pixels;
    } else if (step < 0) {
        shift_pixels = v.area_height + v.area_y - anchor_y;
        anchor_y = v.area_y + v.area_height;
    } else {
        shift_pixels = anchor_y - v.area_y + 1;
        anchor_y = v.area_y - 1;
    }
    v.y_start -= step;
    v.y_end -= step;
    redraw_view_rows(false);
    const int edge = down ? bottom : top;
    if (view_links().redraw_selection)
        view_links().redraw_selection(left, std::min(anchor_y, edge), right, std::max(anchor_y, edge));
    wave_blit(v.area_x, v.area_y, v.area_width, v.area_height);
    v.last_vertical_scroll_ms = wave_clock_ms();
}

namespace {

// The track under a pixel row, or the nearest visible one.
int track_under(int y) {
    const auto& v = the_wave_view();
    int track = 0, line = 0, top = 0, bottom = 0;
    // Off any row: above the area gives the first visible track, and anything else gives the last.
    if (view_row_at(y, track, line, top, bottom)) return track;
    int first = 0, first_line = 0;
    view_first_row_position(first, first_line);
    if (y < v.area_y) return first;
    int last = first, last_line = first_line;
    for (int row = v.y_start + 1; row < std::min(v.y_end, v.y_total); ++row) view_next_row(last, last_line);
    return last;
}

}  // namespace

// t0 and t1 are in bars. A width of 1 bar gives zoom_x 400 * 3 / 5 = 240, and 100 bars gives 400.
void frame_zoom(int x0, int y0, int x1, int y1, float& zoom_x, float& zoom_y, int& x_start, int& y_start) {
    auto& v = the_wave_view();
    std::fputs("manipulation:\n", stdout);
    const float t0 = static_cast<float>(view_time_at_x(x0));
    const float t1 = static_cast<float>(view_time_at_x(x1));
    x_start = truncate_int(t0);
    v.view_start = t0;
    // A frame without width leaves the horizontal zoom as it was.
    if (t1 > t0) zoom_x = static_cast<float>(400 * std::log((t1 - t0) * 1000.0) / std::log(100000.0));
    std::printf("neuer zoom_x: %f\n", zoom_x);
    std::fflush(stdout);
    int tr0 = track_under(y0), tr1 = track_under(y1);
    if (tr1 < tr0) std::swap(tr0, tr1);
    // y_start goes to the wave row of the upper track in the frame.
    y_start = view_row_number(tr0, 0);
    int rows = 0;
    for (int t = tr0; t <= tr1 && t < view_track_slots; ++t) rows += v.extra_rows[t] + 1;
    // With a single track every zoom shows all of it.
    zoom_y = v.track_count > 1 ? static_cast<float>((rows - 1) * 400.0 / (v.track_count - 1)) : 400.0f;
}

// The widest zoom on both axes, scrolled to the top left.
void unzoom_values(float& zoom_x, float& zoom_y, int& x_start, int& y_start) {
    zoom_x = 400.0f;
    zoom_y = 400.0f;
    x_start = 0;
    y_start = 0;
}

}  // namespace orvix

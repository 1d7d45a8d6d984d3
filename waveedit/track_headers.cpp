/*
 * Draws the parts of the wave view that belong to rows and the header column to the left of its
 * area: striped row backgrounds, envelope lines over a value grid, the inverted marked range, and
 * each track's header with three switches. Envelope values map to pixel rows through value_to_row
 * and row_to_value, both inset by half of line_row_margin, so 1 sits near the row's top and 0 near
 * its bottom. Drawing and clicking a header go through the same draw_track_header and
 * header_button, so the buttons' positions cannot drift apart between the two. A click flips a
 * switch in the editor's track_switches, redraws and blits the whole header column, then calls the
 * view's switch_action link if one is set.
 */
#include "waveedit/track_headers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "waveedit/edit_model.h"
#include "waveedit/view_pixels.h"
#include "waveedit/wave_render.h"
#include "waveedit/wave_view.h"

namespace orvix {
namespace {

// Uses the view's draw_text link when one is set; otherwise it falls back to wave_draw_text, which
// takes no size, so `size` is dropped.
void draw_text(int x, int y, const std::string& text, int size) {
    const auto& links = view_links();
    if (links.draw_text)
        links.draw_text(x, y, text, size);
    else
        wave_draw_text(x, y, text);
}

// Each visible row's share of the area's height; max(…, 1) keeps a view with no visible rows from
// dividing by zero.
int area_row_height() {
    const auto& v = the_wave_view();
    return v.area_height / std::max(v.visible_rows, 1);
}

// The switch table has room for the first 100 tracks; later tracks show their switches off
// and take no clicks.
bool has_switch(int track, int index) { return track >= 0 && track < max_tracks && index >= 0 && index < 5; }

// Reads only the first entry of a track's second index; tracks or indices without a switch read as
// 0 (off).
std::uint32_t switch_state(int track, int index) {
    return has_switch(track, index) ? wave_editor().track_switches[track][0][index] : 0;
}

}  // namespace

// The header column is header_width pixels wide and lies just left of area_x, level with the area.
void show_header_column() {
    const auto& v = the_wave_view();
    wave_blit(v.area_x - header_width, v.area_y, header_width, v.area_height);
}

// ---- rows ---------------------------------------------------------------------------------

void draw_row_background(int top, int bottom, int line) {
    // Rows less than two pixels tall are left undrawn.
    if (bottom < top + 2) return;
    const auto& v = the_wave_view();
    const auto& colours = view_colours();
    const std::uint32_t a = line == 0 ? colours.background_wave_a : colours.background_fx_a;
    const std::uint32_t b = line == 0 ? colours.background_wave_b : colours.background_fx_b;
    // Every third area row in colour B: stripes fixed to the area, not to the row.
    for (int r = top; r < bottom; ++r) fill_rect_rgb(v.area_x, v.area_y + r, v.area_width, 1, r % 3 == 0 ? b : a);
}

// Three pixels per ten of height, kept between 2 and 8: h = 25 gives 6, h = 5 gives 2, h = 40
// gives 12 and so 8.
int line_row_margin(int h) { return std::min(std::max(3 * std::min(h / 10, 10), 2), 8); }

// Inverse of row_to_value. Adding 0.5 before truncate_int rounds to the nearest row. Example: top
// 0, bottom 40 gives margin 8, half 4, span 32, so v = 0.5 yields 36 - 16 + 0.5 = 20.5, which
// becomes row 20.
int value_to_row(double v, int top, int bottom) {
    const int half = line_row_margin(bottom - top) / 2;
    const int span = (bottom - half) - (top + half);
    return truncate_int((bottom - half) - span * v + 0.5);
}

double row_to_value(int y, int top, int bottom) {
    const int half = line_row_margin(bottom - top) / 2;
    const int span = (bottom - half) - (top + half);
    // A row too short to hold any span reads as value 0 rather than dividing by zero.
    if (span <= 0) return 0.0;
    return std::clamp(static_cast<double>((bottom - half) - y) / span, 0.0, 1.0);
}

namespace {

// Null when there is no song or when the track or line index is out of range, so callers can treat
// a missing line as value 0.
const wave_line* track_line(int track, int line) {
    const auto* song = the_wave_view().song;
    if (!song || track < 0 || track >= song->track_count()) return nullptr;
    const auto& t = song->track(track);
    if (line < 0 || line >= static_cast<int>(t.lines.size())) return nullptr;
    return &t.line(line);
}

// Linear between the last point at or before t and the first point after t (searched from
// the second point on).
double interpolate(const wave_line& l, double t) {
    const auto& p = l.points;
    // An empty line reads as 0.
    if (p.empty()) return 0.0;
    std::size_t before = 0;
    for (std::size_t i = 0; i < p.size(); ++i)
        if (p[i].time <= t) before = i;
    std::size_t after = p.size() - 1;
    for (std::size_t i = 1; i < p.size(); ++i)
        if (p[i].time > t) {
            after = i;
            break;
        }
    const double ta = p[before].time, tb = p[after].time;
    // Past the last point, and with a single point, before and after are the same point, so its
    // value holds on unchanged.
    if (tb == ta) return p[before].value;
    return p[before].value + (t - ta) * (p[after].value - p[before].value) / (tb - ta);
}

}  // namespace

double line_value_at(int track, int line, double t) {
    const wave_line* l = track_line(track, line);
    // Unlike line_value_at_x, the result is clamped to [0, 1].
    return l ? std::clamp(interpolate(*l, t), 0.0, 1.0) : 0.0;
}

// Writes the time under column x into t and the line's unclamped value there into v, and returns
// the pixel row of that value.
int line_value_at_x(int track, int line, int top, int bottom, int x, float& t, double& v) {
    t = static_cast<float>(view_time_at_x(x));
    const wave_line* l = track_line(track, line);
    v = l ? interpolate(*l, t) : 0.0;
    return value_to_row(v, top, bottom);
}

namespace {

// One envelope line across the row; with markers, its points get white squares.
void draw_line(const wave_line& l, std::uint32_t colour, double strength, int top, int bottom, bool markers) {
    const auto& v = the_wave_view();
    const auto& p = l.points;
    // A line with fewer than two points has no segment and is not drawn.
    if (p.size() < 2) return;
    int r = 0, g = 0, b = 0;
    split_colour(colour, r, g, b);
    // The colour is dimmed per channel by `strength`: unselected lines are drawn at 0.5.
    r = static_cast<int>(r * strength);
    g = static_cast<int>(g * strength);
    b = static_cast<int>(b * strength);
    const float view_end = static_cast<float>(v.view_start + bars_from_seconds(v.visible_seconds));
    // From the last point at or before the left edge, while points lie before the right edge.
    std::size_t first = 0;
    for (std::size_t i = 0; i < p.size(); ++i)
        if (p[i].time <= v.view_start) first = i;
    std::size_t i = first;
    for (; i + 1 < p.size() && p[i].time <= view_end; ++i) {
        const double ta = p[i].time, va = p[i].value, tb = p[i + 1].time, vb = p[i + 1].value;
        const double dt = tb - ta;
        int xa = 0, xb = 0;
        double va2 = va, vb2 = vb;
        // A segment that starts left of the area is clipped to area_x, and its value there is
        // interpolated at view_start.
        if (view_x_clamped(ta) < v.area_x) {
            xa = v.area_x;
            if (dt != 0) va2 = std::clamp((v.view_start - ta) * (vb - va) / dt + va, 0.0, 1.0);
        } else {
            xa = view_x(ta);
        }
        if (view_x_clamped(tb) < v.area_x + v.area_width) {
            xb = view_x(tb);
        } else {
            xb = v.area_x + v.area_width - 1;
            if (dt != 0) vb2 = std::clamp(vb - (tb - view_end) * (vb - va2) / dt, 0.0, 1.0);
        }
        antialiased_line(xa, value_to_row(va2, top, bottom), xb, value_to_row(vb2, top, bottom), r, g, b);
    }
    if (!markers) return;
    // Squares on the points drawn.
    const int m = line_row_margin(bottom - top), half = m / 2, square = m & ~1;
    // Only points that start a drawn segment get a square; each square is cut to the area's width.
    for (std::size_t k = first; k < i; ++k) {
        const int x = view_x_relative(p[k].time) + v.area_x - half;
        const int left = std::max(x, v.area_x), right = std::min(x + square, v.area_x + v.area_width);
        if (left < right) fill_rect_byte(left, value_to_row(p[k].value, top, bottom) - half, right - left, square, 255);
    }
}

}  // namespace

void draw_envelope_row(int track, int, int top, int bottom) {
    const auto& v = the_wave_view();
    const auto& colours = view_colours();
    const int h = bottom - top;
    // Rows five pixels tall or less get neither grid nor lines; fade reaches 1 at 25 pixels.
    const double fade = std::min((h - 5) * 0.05, 1.0);
    const int m = line_row_margin(h), half = m / 2;
    const int inner_top = top + half, inner_height = (bottom - half) - inner_top;
    if (fade <= 0) return;
    // The value grid.
    const int count = inner_height >= 50 ? 11 : inner_height >= 20 ? 5 : inner_height >= 5 ? 3 : 0;
    if (count == 0) return;
    for (int j = 0; j < count; ++j) {
        const int row = truncate_int(static_cast<double>(j) * inner_height / (count - 1) + inner_top + 0.5);
        // In this mode each grid pixel is brightened by doubling its first three bytes instead of
        // being drawn in a colour.
        if (colours.fx_coords_lines_from_background) {
            for (int x = v.area_x; x < v.area_x + v.area_width; ++x)
                if (std::uint8_t* p = pixel_address(x, row))
                    for (int k = 0; k < 3; ++k) p[k] = static_cast<std::uint8_t>(p[k] * 2);
        } else {
            int r = 0, g = 0, b = 0;
            split_colour(colours.fx_coords_lines, r, g, b);
            antialiased_line(v.area_x, row, v.area_x + v.area_width - 1, row, r, g, b);
        }
    }
    // The lines, the one selected for editing last and at full strength.
    if (!(fade > 0.1 && area_row_height() >= 10) || !v.song || track < 0 || track >= v.song->track_count()) return;
    const auto& t = v.song->track(track);
    const int lines = static_cast<int>(t.lines.size());
    const int selected = track < selected_line_entries ? wave_editor().selected_line[track] : 0;
    std::vector<int> order;
    for (int k = 0; k < lines; ++k)
        if (k != selected) order.push_back(k);
    // The selected line is drawn last so that it lies over the others; it gets point squares only
    // when rows are more than 30 pixels tall.
    if (selected >= 0 && selected < lines) order.push_back(selected);
    for (int k : order) {
        const std::uint32_t colour = k == 0 ? colours.volume_line : colours.pan_line;
        const bool is_selected = k == selected;
        draw_line(t.line(k), colour, is_selected ? 1.0 : 0.5, top, bottom, is_selected && area_row_height() > 30);
    }
}

void draw_marked_overlay(int y, int h) {
    const auto& mark = wave_editor().mark;
    const int xa = column_of_frame(frames_from_bars(mark.start));
    const int xb = column_of_frame(frames_from_bars(mark.end)) - 1;
    // Inverts the columns from the mark's start up to the column before its end, at least one
    // column wide even when the two fall together.
    invert_rect(xa, y, std::max(xb - xa + 1, 1), h);
    if (view_links().overlay_drawn) view_links().overlay_drawn(xa, y, xb, y + h);
}

// ---- headers ------------------------------------------------------------------------------

void draw_header_column_background(int x, int y, int w, int h) {
    // A grey ramp from 0 up toward 16 over the first 90% of the width, with the rest black.
    // Example: w = 100 gives d = 90, so column 45 gets grey 8.
    const int d = truncate_int(w * 0.9);
    for (int i = 0; i < w; ++i) {
        const int grey = i < d && d > 0 ? (16 * i) / d : 0;
        fill_rect_byte(x + i, y, 1, h, static_cast<std::uint8_t>(grey));
    }
}

// In draw mode it fills the button and reports no hit; a switch that is on adds 0x50 per lit
// channel, so index 0 goes from 0x707070 to 0xC0C0C0.
bool header_button(int x, int y, int w, int h, int track, int, int index, int click_x, int click_y, bool draw) {
    const std::uint32_t s = switch_state(track, index);
    if (draw) {
        const std::uint32_t colour = index == 0   ? s * 0x505050 + 0x707070
                                     : index == 1 ? s * 0x5050 + 0x7070
                                                  : s * 0x505000 + 0x707000;
        fill_rect_colour(x, y, w, h, colour);
        return false;
    }
    // Clicks on tracks without a switch, or outside the button, do nothing and report false.
    if (!has_switch(track, index) || click_x < x || click_x >= x + w || click_y < y || click_y > y + h) return false;
    wave_editor().track_switches[track][0][index] ^= 1;
    const auto& v = the_wave_view();
    redraw_header_column(v.area_x - header_width, v.area_y, header_width, v.area_height);
    show_header_column();
    if (view_links().switch_action) view_links().switch_action(track, index);
    return true;
}

bool draw_track_header(int track, int line, int x, int y, int w, int, int click_x, int click_y, bool draw) {
    const auto& v = the_wave_view();
    const int rh = area_row_height();
    char text[32];
    // Effect rows show only a label and have no buttons, so a click on them never hits anything.
    if (line != 0) {
        std::snprintf(text, sizeof text, "  effect %d", line);
        draw_text(x, y + rh / 3, text, std::min(rh / 2, 20));
        return false;
    }
    // Sizes follow a quarter of the row height: lh is the label height (at most 12) and b the
    // button height (at most 7); buttons are 2b wide, placed left of header_button_base.
    const int q = rh / 4, lh = std::min(q, 12), b = std::min(q, 7);
    const int mute_x = truncate_int(header_button_base + x - b * 10.0);
    const int solo_x = truncate_int(header_button_base + x - b * 6.5);
    const int opt_x = header_button_base - 3 * b + x;
    if (draw) {
        const int name_height = std::min(std::clamp(q, 10, 20), rh - 2);
        const int k = std::min(v.visible_rows - 12, 10);
        // Rows shorter than 21 pixels move the name up by 5% of the row for each visible row
        // beyond 12, up to 10 steps.
        const int name_row = rh >= 21 ? truncate_int(rh * 0.5 + y) : truncate_int((0.5 - k * 0.05) * rh + y);
        std::snprintf(text, sizeof text, "%d", track);
        draw_text(x, y, text, truncate_int(std::min(rh * 0.8, 20.0)));
        draw_text(truncate_int(x + header_button_base * 0.2), name_row, "Bezeichnung", name_height);
        if (rh > 25) {
            draw_text(mute_x - lh / 2, y, "mute", lh);
            draw_text(solo_x, y, "solo", lh);
            draw_text(opt_x, y, "opt", lh);
        }
        // A divider is drawn above every row except one at the very top of the area.
        if (y > v.area_y) fill_rect_byte(x, y, truncate_int(w * 0.9), 1, 64);
    }
    bool hit = false;
    const int xs[3] = {mute_x, solo_x, opt_x};
    // In draw mode no button reports a hit, so all three are drawn; in click mode the loop stops
    // at the first button hit.
    for (int index = 0; index < 3 && !hit; ++index)
        hit = header_button(xs[index], y + lh, 2 * b, b, track, line, index, click_x, click_y, draw);
    return hit;
}

void draw_all_headers(int x, int, int w) {
    const auto& v = the_wave_view();
    int track = 0, line = 0;
    view_first_row_position(track, line);
    // Walks the visible rows from the first shown, stopping at y_end, y_total or the last track,
    // whichever comes first.
    for (int row = v.y_start; row < std::min(v.y_end, v.y_total) && track < v.track_count; ++row) {
        int top = 0, bottom = 0;
        view_row_extent(track, line, top, bottom);
        draw_track_header(track, line, x, top, w, bottom - top, 0, 0, true);
        view_next_row(track, line);
    }
}

// Background first, then headers over it, then a blit of the column to the screen.
void redraw_header_column(int x, int y, int w, int h) {
    draw_header_column_background(x, y, w, h);
    draw_all_headers(x, y, w);
    wave_blit(x, y, w, h);
}

void header_click(int x, int y) {
    int track = 0, line = 0, top = 0, bottom = 0;
    // A click below the song's last row hits no header and is ignored.
    if (!view_row_at(y, track, line, top, bottom)) return;
    draw_track_header(track, line, the_wave_view().area_x - header_width, top, header_width, bottom - top, x, y, false);
}

}  // namespace orvix

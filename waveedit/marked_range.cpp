#include "waveedit/marked_range.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/path_utils.h"
#include "platform/paths.h"
#include "waveedit/edit_operations.h"
#include "waveedit/edit_view_link.h"
#include "waveedit/wave_render.h"
#include "waveedit/wave_view.h"

namespace orvix {

namespace {

wave_mark& mark() { return wave_editor().mark; }

wave_track* track_of(int track) {
    auto& ed = wave_editor();
    if (!ed.current_song || track < 0 || track >= ed.current_song->track_count()) return nullptr;
    return &ed.current_song->track(track);
}

// The whole and tenth parts of a row code (track + row / 10).
void decode_row(float code, int& track, int& row) {
    track = static_cast<int>(std::floor(code));
    row = static_cast<int>(std::lround((code - static_cast<float>(track)) * 10.0f));
}

// The frame under a pixel column, and its time.
std::int32_t frame_at(int x) { return bars_to_frames(edit_view::time_at_x(x)); }

}  // namespace

// ---- marking segments ------------------------------------------------------------------------

bool wave_mark_range(int track, double start_bars, double end_bars) {
    // The range is split off at both ends, so whole segments are marked.
    const std::int32_t a = bars_to_frames(start_bars);
    const std::int32_t b = bars_to_frames(end_bars);
    wave_split_at(track, a);
    wave_split_at(track, b);
    wave_track* t = track_of(track);
    int first = -1, last = -1;
    if (t) {
        auto& segs = t->segments;
        const auto at_a = std::find_if(segs.begin(), segs.end(), [a](const wave_segment& s) { return s.start_frame >= a; });
        const auto at_b = std::find_if(segs.begin(), segs.end(), [b](const wave_segment& s) { return s.start_frame >= b; });
        if (at_a != segs.end()) first = static_cast<int>(at_a - segs.begin());
        last = static_cast<int>(at_b - segs.begin()) - 1;
    }
    if (first < 0) {
        std::fputs("nix betroffen!\n", stdout);
        std::fflush(stdout);
        return false;
    }
    for (int i = first; i <= last; ++i) t->segment(i).set_marked();
    return true;
}

bool wave_mark_tracks() {
    bool any = false;
    const wave_mark m = mark();
    for (int t = m.first_track; t <= m.last_track; ++t) {
        if (wave_mark_range(t, m.start, m.end)) any = true;
    }
    return any;
}

void wave_erase_marked(bool erase) {
    auto& ed = wave_editor();
    if (!ed.current_song) return;
    for (auto& track : ed.current_song->tracks) {
        for (int i = track.segment_count() - 1; i >= 0; --i) {
            if (!track.segment(i).is_marked()) continue;
            if (erase) track.erase_segment(i);
            else track.segment(i).clear_marked();
        }
    }
}

void wave_unmark_all() {
    auto& ed = wave_editor();
    if (!ed.current_song) return;
    for (auto& track : ed.current_song->tracks) {
        for (auto& s : track.segments) {
            if (s.is_marked()) {
                s.clear_marked();
                s.set_redraw();
            } else {
                s.clear_redraw();
            }
        }
    }
}

void wave_clear_mark() {
    wave_editor().cursor.position = mark().start;
    mark().clear_marks();
}

void wave_select_all() {
    auto& ed = wave_editor();
    if (!ed.loaded) return;
    wave_clear_mark();
    mark().start = 0.0;
    mark().end = ed.song_length_bars;
    mark().first_track = 0;
    mark().last_track = 0;
    mark().first_line = 0.0f;
    mark().line_count = 1;
    edit_view::set_cursor(0.0, false);
    edit_view::redraw(true);
}

bool wave_range_marked() { return mark().range_marked(); }
bool wave_tracks_marked() { return mark().tracks_marked(); }

// ---- the part "Save part" writes ---------------------------------------------------------

bool wave_part_marked() {
    const auto& ed = wave_editor();
    if (!ed.loaded || !mark().tracks_marked()) return false;
    const std::int32_t first = bars_to_frames(std::max(mark().start, 0.0));
    const std::int32_t end = std::min(bars_to_frames(mark().end), ed.song_length_frames);
    return end - first >= wave_shortest_part;
}

std::string wave_part_file(const std::string& path) {
    std::string folder, name;
    split_path(path, folder, name);
    const std::string prefix = path.substr(0, path.size() - name.size());
    // A link counts as taken even when it leads nowhere: the save would write where it points.
    // A name that cannot be looked up is left to the save, which tells why it fails.
    const std::string free = first_free_name(name, false, [&](const std::string& candidate) {
        std::error_code error;
        const auto status = std::filesystem::symlink_status(platform::to_native(prefix + candidate), error);
        return !error && std::filesystem::exists(status);
    });
    return free.empty() ? free : prefix + free;
}

// ---- the press and the rubber band -------------------------------------------------------

wave_press_state& wave_pressing() {
    static wave_press_state state;
    return state;
}

wave_mark& wave_previous_mark() {
    static wave_mark previous;
    return previous;
}

wave_frame*& wave_active_frame() {
    static wave_frame* frame = nullptr;
    return frame;
}

float wave_row_code_at(int y) { return edit_view::row_code_at(y); }

void wave_press(int x, int y) {
    auto& press = wave_pressing();
    // Onto the column of the frame under the pointer.
    const std::int32_t frame = frame_at(x);
    x = edit_view::x_of_time(frames_to_bars(frame));
    const double t = frames_to_bars(frame);
    // Shift moves the nearer end of an existing mark.
    press.extended = false;
    if (press.shift && wave_range_marked()) {
        wave_frame* band = wave_active_frame();
        if (std::abs(t - mark().end) < std::abs(t - mark().start)) {
            mark().end = t;
            const int from = edit_view::x_of_time(mark().start);
            if (band) {
                band->set_anchor(from, band->anchor_y);
                band->set_rectangle({from, band->rect.top, x, band->rect.bottom});
            }
        } else {
            mark().start = t;
            const int to = edit_view::x_of_time(mark().end);
            if (band) {
                band->set_rectangle({x, band->rect.top, to, band->rect.bottom});
                band->set_anchor(to, band->anchor_y);
            }
        }
        press.extended = true;
    }
    mark().scroll_left = 0;
    mark().scroll_right = 0;
    press.x = x;
    press.y = y;
    press.row_code = wave_row_code_at(y);
    press.time = t;
    if (!press.extended) {
        wave_clear_mark();
        edit_view::set_cursor(t, true);
    } else {
        edit_view::set_cursor(-1.0, false);
    }
    edit_view::redraw(false);
    // Ctrl keeps the segments' marks and sets no mark.
    press.may_mark = !press.ctrl;
    if (!press.ctrl) wave_unmark_all();
    wave_previous_mark() = mark();
    edit_view::redraw(true);
}

namespace {

// The marked rows of a mark record: the wave row of each marked track and the marked line
// rows, as (track, row).
std::vector<std::pair<int, int>> marked_rows(const wave_mark& m) {
    std::vector<std::pair<int, int>> rows;
    for (int t = m.first_track; t <= m.last_track; ++t) rows.emplace_back(t, 0);
    if (m.first_line >= 0.0f) {
        const int first = static_cast<int>(m.first_line) + 1;
        for (int r = first; r < first + m.line_count; ++r) rows.emplace_back(m.line_track, r);
    }
    return rows;
}

// Pixel columns [left, right] of a mark's span, as the overlay draws them.
std::pair<int, int> span_columns(const wave_mark& m) {
    const int left = column_of_frame(bars_to_frames(m.start));
    const int right = column_of_frame(bars_to_frames(m.end)) - 1;
    return {left, std::max(right, left)};
}

// Inverts, on every marked row of either record, the columns that entered or left the span.
void repaint_changes(const wave_mark& before, const wave_mark& after) {
    const auto area = edit_view::wave_area();
    if (area.width <= 0) return;
    auto rows = marked_rows(before);
    const auto now = marked_rows(after);
    rows.insert(rows.end(), now.begin(), now.end());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    const auto [b0, b1] = span_columns(before);
    const auto [a0, a1] = span_columns(after);
    const auto was = marked_rows(before);
    for (const auto& row : rows) {
        int top = 0, bottom = 0;
        if (!edit_view::row_box(row.first, row.second, top, bottom)) continue;
        const bool in_before = std::find(was.begin(), was.end(), row) != was.end();
        const bool in_after = std::find(now.begin(), now.end(), row) != now.end();
        int run = -1;
        for (int x = area.x; x <= area.x + area.width; ++x) {
            const bool old_on = in_before && x >= b0 && x <= b1 && x < area.x + area.width;
            const bool new_on = in_after && x >= a0 && x <= a1 && x < area.x + area.width;
            const bool flip = old_on != new_on;
            if (flip && run < 0) run = x;
            if (!flip && run >= 0) {
                edit_view::invert(run, top, x - run, bottom - top);
                run = -1;
            }
        }
    }
}

}  // namespace

void wave_band(int left, int top, int right, int bottom, int x, int y) {
    const auto area = edit_view::wave_area();
    // Beyond the area the autoscroll moves the mark; the anchor edge may lie outside.
    if (x < area.x || x >= area.x + area.width || y < area.y || y >= area.y + area.height) return;
    auto& press = wave_pressing();
    // Band edges on frame columns, inside the area.
    const int first_column = area.x, last_column = area.x + area.width - 1;
    left = std::clamp(left, first_column, last_column);
    right = std::clamp(right, first_column, last_column);
    const std::int32_t left_frame = frame_at(left);
    const std::int32_t right_frame = frame_at(right);
    // The band replaces the cursor.
    edit_view::erase_cursor();
    edit_view::set_cursor(wave_editor().cursor.position, false);
    // Row codes: the press row for the press edge, the row under the other edge.
    top = std::clamp(top, area.y, area.y + area.height - 1);
    bottom = std::clamp(bottom, area.y, area.y + area.height - 1);
    const bool downwards = y >= press.y;
    const float top_code = downwards ? press.row_code : wave_row_code_at(top);
    const float bottom_code = downwards ? wave_row_code_at(bottom) : press.row_code;
    // The band runs from the place under its left edge to the place under its right one. One
    // over no frame is a click (the window system tells the pointer's place with its release
    // too): no mark, the cursor stays where the press put it.
    const double start = frames_to_bars(left_frame);
    const double end = frames_to_bars(right_frame);
    const wave_mark before = wave_previous_mark();
    const bool click = right_frame <= left_frame && !press.extended;
    if (click) {
        mark().clear_marks();
        edit_view::set_cursor(press.time, true);
    } else {
        edit_view::set_cursor(start, false);
        wave_mark_from_band(top_code, bottom_code, start, end, downwards);
    }
    if (press.extended || click) {
        edit_view::redraw(true);
    } else {
        repaint_changes(before, mark());
        edit_view::show_area();
    }
    wave_previous_mark() = mark();
}

void wave_mark_from_band(float top_code, float bottom_code, double start, double end, bool downwards) {
    auto& ed = wave_editor();
    auto& m = mark();
    start = std::max(start, 0.0);
    end = std::min(end, ed.song_length_bars);
    m.first_line = -1.0f;
    m.last_track = -1;
    if (!wave_pressing().may_mark) return;
    int t0 = 0, r0 = 0, t1 = 0, r1 = 0;
    decode_row(top_code, t0, r0);
    decode_row(bottom_code, t1, r1);
    // Tracks: from a wave row on, or from the track after a line row.
    if (r0 == 0) {
        m.first_track = t0;
        m.last_track = t1 > t0 ? t1 : t0;
    } else if (t1 > t0) {
        m.first_track = t0 + 1;
        m.last_track = t1;
    }
    // Ends off the screen keep their previous value.
    if (edit_view::time_on_screen(start)) m.start = start;
    if (edit_view::time_on_screen(end)) m.end = end;
    // Line rows, within one track.
    int first_track = t0, first_row = std::max(r0, 1);
    if (first_row > edit_view::line_rows(first_track)) {
        ++first_track;
        first_row = 1;
    }
    int last_track = t1, last_row = r1;
    if (last_row == 0) {
        --last_track;
        last_row = last_track >= 0 ? edit_view::line_rows(last_track) : 0;
    }
    if (downwards && last_track > first_track) {
        last_track = first_track;
        last_row = edit_view::line_rows(first_track);
    } else if (!downwards && first_track < last_track) {
        first_track = last_track;
        first_row = 1;
    }
    if (m.first_track == 0 && m.last_track == 0) {
        first_track = last_track = 0;
        first_row = last_row = 1;
    }
    if (first_track == last_track && first_track >= 0 && first_row >= 1 && first_row <= last_row) {
        m.line_track = first_track;
        m.first_line = static_cast<float>(first_row - 1);
        m.line_count = last_row - first_row + 1;
    }
}

int wave_segment_at(int x, int track) {
    const double t = edit_view::time_at_x(x);
    const double w = edit_view::pixel_duration();
    return edit_view::segment_at_time(track, t - w / 2, t + w / 2);
}

bool wave_row_visible(int track, int row) { return edit_view::row_visible(track, row); }

void wave_install_edit_links() {
    auto& links = view_links();
    links.press = [](int x, int y) { wave_press(x, y); };
    links.band = [](int l, int t, int r, int b, int x, int y) { wave_band(l, t, r, b, x, y); };
    links.switch_action = [](int track, int index) { wave_switch_action(track, index); };
    links.playing = [] { return wave_editor_playing(); };
}

// ---- the frame record ----------------------------------------------------------------------

void wave_frame::begin(int x, int y) {
    previous = rect;
    anchor_x = x;
    anchor_y = y;
    rect = {x, y, x, y};
    active = 1;
}

void wave_frame::drag_to(int x, int y) {
    if (!active) return;
    erase();
    rect = {std::min(anchor_x, x), std::min(anchor_y, y), std::max(anchor_x, x), std::max(anchor_y, y)};
    drawn = 1;
}

// The outline itself shows nothing: the highlight of the mark is what the user sees.
void wave_frame::redraw() {
    if (drawn) erase();
    drawn = 1;
}

void wave_frame::erase() {
    if (active && drawn) drawn = 0;
}

void wave_frame::end() {
    erase();
    active = 0;
}

void wave_frame::set_rectangle(const wave_rect& r) {
    previous = rect;
    rect = r;
    anchor_y = r.top;
}

// ---- queries -------------------------------------------------------------------------------

int wave_mark_length_ms() {
    const auto& ed = wave_editor();
    if (!wave_range_marked()) return 0;
    const double end = std::min(mark().end, ed.song_length_bars);
    return static_cast<int>(bars_to_seconds(end - mark().start) * 1000.0 + 0.5);
}

int wave_cursor_ms() {
    const double position = wave_editor().cursor.position;
    if (position < 0.0) return 0;
    return static_cast<int>(bars_to_seconds(position) * 1000.0);
}

int wave_song_length_ms() {
    const auto& ed = wave_editor();
    if (!ed.loaded) return 0;
    return static_cast<int>(frames_to_seconds(ed.song_length_frames) * 1000.0);
}

wave_zoom_result wave_zoom_to_mark() {
    const auto& ed = wave_editor();
    wave_zoom_result r;
    if (!wave_range_marked()) {
        r.x_end = r.x_total = edit_view::range().x_total;
        return r;
    }
    // A margin of 1.5 % on each side, and at least 20 frames in view.
    const std::int32_t a = bars_to_frames(mark().start);
    const std::int32_t b = bars_to_frames(mark().end);
    const std::int32_t span = b - a;
    std::int32_t margin = std::max(static_cast<std::int32_t>(span * 0.015), 1);
    const std::int32_t minimum = 20 + span % 2;
    if (span + 2 * margin < minimum) margin = static_cast<std::int32_t>((minimum - span) * 0.5);
    const std::int32_t length = ed.song_length_frames;
    r.x_start = std::max(a - margin, 0);
    r.x_end = std::min(b + margin, length);
    r.zoom_x = 399.0 - edit_view::zoom_for_span(r.x_end - r.x_start, length);
    r.x_total = length;
    edit_view::prepare_zoom(span % 2 == 0);
    return r;
}

double wave_zoom_step_in() { return std::max(edit_view::range().zoom_x - 5.0, 0.0); }
double wave_zoom_step_out() { return std::min(edit_view::range().zoom_x + 8.0, 401.0); }

}  // namespace orvix

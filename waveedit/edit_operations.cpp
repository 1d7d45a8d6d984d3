// The edit operations of the wave editor: cut, copy, paste, trim, silence, fades, normalize,
// envelope clipboard and the header switches. a and b are the frames of the mark's start and
// end, m0 and m1 the same in bars.
#include "waveedit/edit_operations.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "waveedit/edit_view_link.h"
#include "waveedit/marked_range.h"
#include "waveedit/mixdown.h"

namespace orvix {

namespace {

wave_mark& mark() { return wave_editor().mark; }
std::int32_t frames_of(double bars) { return bars_to_frames(bars); }
int selected_line() { return wave_editor().selected_line[0]; }
void redraw() { edit_view::redraw(true); }

// Fade in, fade out and silence: the volume levels around the mark stay, the range gets
// new points.
enum class level_edit { fade_in, fade_out, silence };

void edit_levels(level_edit kind, int curve) {
    const auto& m = mark();
    const std::int32_t minimum = kind == level_edit::silence ? wave_min_silence_frames : wave_min_fade_frames;
    if (wave_editor_playing() || !wave_range_marked() || frames_of(m.end - m.start) < minimum) return;
    wave_snapshot();
    // The levels just outside the range.
    const double eps = wave_epsilon();
    const double m0 = m.start, m1 = m.end;
    const double vs = wave_line_value(0, volume_line, m0 - eps);
    const double ve = wave_line_value(0, volume_line, m1 + eps);
    wave_select_line(volume_line);
    wave_delete_points(0, selected_line(), selected_line(), m0, m1);
    switch (kind) {
    case level_edit::fade_in:
        wave_fade_points(curve, true, vs, ve);
        wave_add_point(0, volume_line, m0 - eps / 2, vs);
        break;
    case level_edit::fade_out:
        wave_fade_points(curve, false, vs, ve);
        wave_add_point(0, volume_line, m1 + eps / 2, ve);
        break;
    case level_edit::silence:
        wave_add_point(0, volume_line, m0, 0.0);
        wave_add_point(0, volume_line, m1, 0.0);
        wave_add_point(0, volume_line, m0 - eps / 2, vs);
        wave_add_point(0, volume_line, m1 + eps / 2, ve);
        break;
    }
    redraw();
}

// The volume and pan levels at a time, read before an edit moves or removes envelope points.
struct line_levels {
    double value[lines_per_track];
};
line_levels levels_at(double time) {
    // Read where a point put at that time lies: the lines hold their times as floats.
    const double at = static_cast<float>(time);
    line_levels out{};
    for (int line = 0; line < lines_per_track; ++line) out.value[line] = wave_line_value(0, line, at);
    return out;
}

// The envelope points in [from, to] of both lines go, those beside the range stay: they hold
// the levels of the sound around it. Whether each line lost any.
using per_line = std::array<bool, lines_per_track>;
per_line erase_points(double from, double to) {
    per_line out{};
    auto& ed = wave_editor();
    if (!ed.current_song || ed.current_song->track_count() == 0) return out;
    const float first = static_cast<float>(from), last = static_cast<float>(to);
    for (int line = 0; line < lines_per_track; ++line) {
        auto& points = ed.current_song->track(0).line(line).points;
        if (points.size() < 3) continue;
        // The line keeps its two ends.
        const auto kept = std::remove_if(points.begin() + 1, points.end() - 1,
                                         [&](const wave_line_point& p) { return p.time >= first && p.time <= last; });
        out[line] = kept != points.end() - 1;
        points.erase(kept, points.end() - 1);
    }
    return out;
}

// After an edit moved or removed envelope points: a line that lost points, or that now runs
// otherwise at `at`, gets points there, so that the sound before `at` ends at the `left`
// levels and the sound from `at` on starts at the `right` ones, as they were before the edit.
void keep_levels(double at, const line_levels* left, const line_levels& right, const per_line& erased) {
    for (int line = 0; line < lines_per_track; ++line) {
        const double to = right.value[line], from = left ? left->value[line] : to;
        if (!erased[line] && from == to && std::abs(wave_line_value(0, line, at) - to) < 1e-6) continue;
        if (left) wave_add_point(0, line, at, from);
        wave_add_point(0, line, at, to);
    }
}

// A line of the song's first track or of the clip; none when there is no such track.
wave_line* line_of(const std::unique_ptr<wave_song>& song, int line) {
    if (!song || song->track_count() == 0 || line >= static_cast<int>(song->track(0).lines.size())) return nullptr;
    return &song->track(0).line(line);
}
wave_line* song_line(int line) { return line_of(wave_editor().current_song, line); }
wave_line* clip_line(int line) { return line_of(wave_editor().clipboard_song, line); }

// The levels the sound before `time` ends with: where a line jumps at the time's frame (at
// the end of a pasted block, say), its first point there, as the sound plays it; else the
// levels at the time.
line_levels levels_before(double time) {
    line_levels out = levels_at(time);
    const std::int32_t frame = frames_of(time);
    for (int line = 0; line < lines_per_track; ++line) {
        const wave_line* l = song_line(line);
        if (!l) continue;
        const auto first = std::find_if(l->points.begin(), l->points.end(),
                                        [&](const wave_line_point& p) { return frames_of(p.time) == frame; });
        if (first != l->points.end()) out.value[line] = first->value;
    }
    return out;
}

// Whether a line changes the sound's level anywhere: more than its two ends, or ends apart.
bool shaped(const wave_line* l) {
    return l && (l->points.size() > 2 || (l->points.size() == 2 && l->points[0].value != l->points[1].value));
}

// A line's level at `time`, between the points around it.
double level_on(const wave_line& l, double time) {
    const auto& p = l.points;
    if (p.empty()) return 0.0;
    std::size_t after = 0;
    while (after < p.size() && p[after].time <= time) ++after;
    if (after == 0) return p.front().value;
    if (after == p.size()) return p.back().value;
    const wave_line_point &a = p[after - 1], &b = p[after];
    return a.value + (time - a.time) * (b.value - a.value) / (b.time - a.time);
}

// A point at the frame of `at` before the line's other points there (the level the sound
// before it ends with), or after them (the level from there on). The sound plays the points
// by frame: one a float's step beside `at` is there too, and the new point takes its time.
void put_level(int line, double at, double value, bool before_others) {
    wave_line* l = song_line(line);
    if (!l) return;
    const std::int32_t frame = frames_of(at);
    auto& points = l->points;
    const auto place = std::find_if(points.begin(), points.end(), [&](const wave_line_point& p) {
        return before_others ? frames_of(p.time) >= frame : frames_of(p.time) > frame;
    });
    float time = static_cast<float>(at);
    if (before_others && place != points.end() && frames_of(place->time) == frame) time = place->time;
    if (!before_others && place != points.begin() && frames_of(std::prev(place)->time) == frame)
        time = std::prev(place)->time;
    points.insert(place, {time, static_cast<float>(value)});
}

// The copied sound's levels at both ends go with it, where the song's line shapes them.
void copy_clip_levels(double m0, double m1) {
    for (int line = 0; line < lines_per_track; ++line) {
        wave_line* clip = clip_line(line);
        if (!clip || !shaped(song_line(line))) continue;
        clip->add_point({0.0f, static_cast<float>(wave_line_value(0, line, m0))});
        clip->add_point({static_cast<float>(m1 - m0), static_cast<float>(wave_line_value(0, line, m1))});
    }
}

// Lines that a paste at `at` changes the levels of: the song's around it, the clip's within it.
per_line paste_shapes() {
    per_line out{};
    for (int line = 0; line < lines_per_track; ++line) out[line] = shaped(song_line(line)) || shaped(clip_line(line));
    return out;
}

// The clip's envelope points from `at` on; the song's own stay where the paste moved them.
void add_clip_points(double at) {
    for (int line = 0; line < lines_per_track; ++line) {
        const wave_line* clip = clip_line(line);
        wave_line* l = song_line(line);
        if (!clip || !l || clip->points.size() < 3) continue;
        for (std::size_t i = 1; i + 1 < clip->points.size(); ++i)
            l->append_point({static_cast<float>(clip->points[i].time + at), clip->points[i].value});
        l->sort();
    }
}

// The levels of both lines at the ends of sound put in at a place: the clip's own where it has
// a line, else a new line's.
struct put_in_levels {
    line_levels first, last;
};
put_in_levels clip_levels(double length) {
    put_in_levels out{};
    for (int line = 0; line < lines_per_track; ++line) {
        const wave_line* clip = clip_line(line);
        const double initial = line == volume_line ? volume_initial : pan_initial;
        out.first.value[line] = clip ? level_on(*clip, 0.0) : initial;
        out.last.value[line] = clip ? level_on(*clip, length) : initial;
    }
    return out;
}

// After `length` bars of sound were put in at `at`: the sound before it ends at the `left`
// levels, the put-in sound has the `inside` ones at its ends, and the sound after it starts at
// the `right` ones.
void keep_put_in_levels(double at, double length, const line_levels& left, const put_in_levels& inside,
                        const line_levels& right, const per_line& shapes) {
    for (int line = 0; line < lines_per_track; ++line) {
        if (!shapes[line]) continue;
        // At each end the first point at its frame is the level the sound before it ends with,
        // the last the level the sound after it starts with.
        put_level(line, at, left.value[line], true);
        put_level(line, at, inside.first.value[line], false);
        put_level(line, at + length, inside.last.value[line], true);
        put_level(line, at + length, right.value[line], false);
    }
}

// At the cursor: what follows it moves on by the clip's length; at the song's end the clip
// goes after it.
void paste_at_cursor(std::int32_t clip) {
    auto& ed = wave_editor();
    const double cursor = ed.cursor.position;
    const std::int32_t at = frames_of(cursor);
    mark().start = cursor;
    mark().end = ed.song_length_bars;
    mark().first_track = 0;
    mark().last_track = 0;
    const bool at_end = ed.loaded && at == ed.song_length_frames;
    if (!at_end && !wave_mark_tracks()) return;
    wave_snapshot();
    wave_erase_marked(false);
    const line_levels before = levels_before(cursor), after = levels_at(cursor);
    const per_line shapes = paste_shapes();
    const double length = frames_to_bars(clip);
    wave_shift_segments(0, at, clip);
    wave_shift_points(0, cursor, length);
    wave_paste_segments(at, 0);
    wave_update_length();
    mark().start = cursor;
    mark().end = cursor + length;
    add_clip_points(cursor);
    keep_put_in_levels(cursor, length, before, clip_levels(length), after, shapes);
    mark().first_track = 0;
    mark().last_track = 0;
    mark().first_line = 0.0f;
    ed.cursor.shown = false;
    edit_view::set_cursor(cursor, false);
    redraw();
}

}  // namespace

bool wave_editor_playing() {
    const auto& mixer = wave_mixer();
    return mixer.playing || mixer.draining;
}

void wave_select_line(int line) {
    auto& ed = wave_editor();
    if ((line != volume_line && line != pan_line) || line == ed.selected_line[0]) return;
    ed.selected_line[0] = line;
    redraw();
}

void wave_cut() {
    auto& ed = wave_editor();
    // While playing nothing happens and nothing is reported.
    if (wave_editor_playing()) return;
    // Refuses before anything changes.
    wave_check_result_length("cut");
    if (!wave_mark_tracks()) return;
    const double m0 = mark().start, m1 = mark().end;
    const std::int32_t a = frames_of(m0), b = frames_of(m1);
    wave_snapshot();
    wave_copy_segments();
    wave_copy_points();
    copy_clip_levels(m0, m1);
    wave_erase_marked(true);
    // What followed the range closes the gap; the sound on each side keeps its levels.
    const line_levels before = levels_before(m0), after = levels_at(m1);
    const per_line erased = erase_points(m0, m1);
    wave_shift_marked_tracks(b, a - b);
    wave_shift_points(0, m1, -(m1 - m0));
    keep_levels(m0, &before, after, erased);
    wave_clear_mark();
    wave_update_length();
    ed.cursor.shown = true;
    edit_view::set_cursor(ed.cursor.position, true);
    wave_check_tiling();
    redraw();
}

void wave_copy() {
    if (wave_editor_playing()) return;
    if (wave_mark_tracks()) {
        wave_copy_segments();
        wave_copy_points();
        copy_clip_levels(mark().start, mark().end);
    }
    wave_check_tiling();
}

void wave_paste() {
    auto& ed = wave_editor();
    const std::int32_t clip = ed.work_song ? wave_song_extent(*ed.work_song) : 0;
    if (clip <= 0 || wave_editor_playing()) return;
    if (wave_mark_tracks()) {
        // Over the mark: the clip replaces the marked range.
        wave_check_result_length("paste");
        const double m0 = mark().start, m1 = mark().end;
        const std::int32_t a = frames_of(m0), b = frames_of(m1);
        wave_snapshot();
        wave_erase_marked(true);
        const line_levels left = levels_before(m0), right = levels_at(m1);
        const per_line shapes = paste_shapes();
        const std::int32_t delta = clip - (b - a);
        erase_points(m0, m1);
        wave_shift_marked_tracks(b, delta);
        wave_shift_points(0, m1, frames_to_bars(delta));
        wave_paste_segments(a, mark().first_track);
        add_clip_points(m0);
        keep_put_in_levels(m0, frames_to_bars(clip), left, clip_levels(frames_to_bars(clip)), right, shapes);
        wave_update_length();
        mark().start = m0;
        mark().end = m0 + frames_to_bars(clip);
        redraw();
    } else if (ed.cursor.position >= 0.0) {
        paste_at_cursor(clip);
    }
    wave_erase_marked(false);
    edit_view::forget_drawn_cursor();
    wave_check_tiling();
}

bool wave_trim(wave_view_range& result) {
    auto& ed = wave_editor();
    if (wave_editor_playing()) return false;
    wave_check_result_length("trim");
    if (!wave_tracks_marked()) return false;
    const double m0 = mark().start, m1 = mark().end;
    const std::int32_t a = frames_of(m0);
    wave_snapshot();
    // Envelope points outside the range go, the rest moves to the start; the kept sound keeps
    // its levels at both ends.
    const line_levels first = levels_at(m0), last = levels_before(m1);
    const per_line erased_before = erase_points(0.0, m0);
    const per_line erased_after = erase_points(m1, ed.song_length_bars + 1.0);
    wave_shift_points(0, m0, -m0);
    keep_levels(0.0, nullptr, first, erased_before);
    keep_levels(m1 - m0, nullptr, last, erased_after);
    // The segments before and after the range go.
    mark().start = 0.0;
    mark().end = m0;
    if (wave_mark_tracks()) wave_erase_marked(true);
    mark().start = m1;
    mark().end = ed.song_length_bars;
    if (wave_mark_tracks()) wave_erase_marked(true);
    wave_shift_marked_tracks(a, -a);
    wave_clear_mark();
    ed.cursor.position = 0.0;
    wave_update_length();
    result.x_start = 0;
    result.x_end = ed.song_length_frames;
    result.x_total = ed.song_length_frames;
    result.zoom_x = 0.0;
    wave_check_tiling();
    return true;
}

void wave_insert_silence() {
    auto& ed = wave_editor();
    if (wave_editor_playing() || !wave_mark_tracks()) return;
    const double m0 = mark().start, m1 = mark().end;
    const std::int32_t a = frames_of(m0), b = frames_of(m1);
    wave_snapshot();
    // The sound on both sides keeps its levels, as around a paste: the silence holds them.
    const line_levels before = levels_before(m0), after = levels_at(m0);
    per_line shapes{};
    for (int line = 0; line < lines_per_track; ++line) shapes[line] = shaped(song_line(line));
    wave_shift_marked_tracks(a, b - a);
    wave_shift_points(0, m0, m1 - m0);
    keep_put_in_levels(m0, m1 - m0, before, {after, after}, after, shapes);
    for (int t = mark().first_track; t <= mark().last_track; ++t) wave_fill_silence(t, ed.stereo);
    wave_erase_marked(false);
    wave_update_length();
    wave_check_tiling();
    redraw();
}

void wave_silence() { edit_levels(level_edit::silence, 0); }
void wave_fade_in(int curve) { edit_levels(level_edit::fade_in, curve); }
void wave_fade_out(int curve) { edit_levels(level_edit::fade_out, curve); }

void wave_normalize() {
    if (wave_editor_playing()) return;
    if (wave_mark_tracks()) {
        wave_snapshot();
        wave_normalize_marked();
        wave_erase_marked(false);
        redraw();
    }
    wave_check_tiling();
}

void wave_copy_line_range() {
    auto& ed = wave_editor();
    if (wave_tracks_marked() || ed.mark.first_line < 0.0f) return;
    ed.clipboard_bars = ed.mark.end - ed.mark.start;
    wave_copy_points();
}

void wave_paste_line_range() {
    auto& ed = wave_editor();
    if (wave_range_marked()) return;
    wave_snapshot();
    const double cursor = ed.cursor.position;
    mark().start = cursor;
    mark().end = cursor + ed.clipboard_bars;
    mark().first_line = 0.0f;
    mark().line_count = 1;
    const int line = selected_line();
    wave_delete_points(0, line, line, mark().start, mark().end);
    wave_paste_points(0, cursor, line);
    // Nothing pasted beyond the song's end stays.
    const double end = ed.song_length_bars - wave_epsilon();
    wave_delete_points(0, line, line, end, end + ed.clipboard_bars + 1.0);
    redraw();
}

void wave_delete_marked_points() {
    const auto& m = mark();
    if (m.first_line < 0.0f || wave_tracks_marked()) return;
    wave_snapshot();
    wave_delete_points(0, selected_line(), selected_line(), m.start, m.end);
    redraw();
}

void wave_switch_action(int track, int index) {
    struct binding {
        int track, index;
        void (*run)();
    };
    static const binding bindings[] = {
        {0, 0, [] { wave_silence(); }},   {1, 0, [] { wave_fade_in(0); }}, {0, 1, [] { wave_fade_out(1); }},
        {1, 1, [] { wave_undo(); }},      {0, 2, [] { wave_cut(); }},
    };
    for (const auto& b : bindings) {
        if (b.track == track && b.index == index) return b.run();
    }
}

}  // namespace orvix

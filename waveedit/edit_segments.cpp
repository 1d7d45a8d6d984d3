// Building blocks over segments and envelope points: split, shift, silence pieces, the two
// clipboards, and the peak measure behind normalize.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "waveedit/edit_operations.h"
#include "waveedit/edit_view_link.h"
#include "waveedit/marked_range.h"

namespace orvix {

namespace {

wave_song& song() {
    auto& ed = wave_editor();
    if (!ed.current_song) ed.current_song = wave_song::make_new();
    return *ed.current_song;
}

wave_track* track_of(int track) {
    auto& s = song();
    if (track < 0 || track >= s.track_count()) return nullptr;
    return &s.track(track);
}

wave_song& clipboard(std::unique_ptr<wave_song>& slot) {
    if (!slot) slot = wave_song::make_empty();
    return *slot;
}

}  // namespace

double wave_epsilon() { return frames_to_bars(5); }

// ---- segments --------------------------------------------------------------------------------

void wave_split_segment(int track, int index, std::int32_t frame) {
    // Splits the segment at `frame` into a first part ending there and a second part starting
    // there; callers pass a frame strictly inside the segment, as wave_split_at does.
    wave_track* t = track_of(track);
    if (!t || index < 0 || index >= t->segment_count()) return;
    wave_segment& first = t->segment(index);
    const std::int32_t end = first.end_frame();
    // The copy is taken before `first` changes, so the second part keeps the original rest_frames.
    // Example: start 100, length 50, offset 10, rest 5, split at 120 gives a first part of length
    // 20 with rest 35, and a second part at 120 of length 30 with offset 30 and rest 5.
    wave_segment second = first;
    first.length_frames = frame - first.start_frame;
    first.rest_frames += end - frame;
    first.derive_times();
    second.start_frame = frame;
    second.length_frames = end - frame;
    second.offset_frames = first.offset_frames + first.length_frames;
    second.derive_times();
    t->add_segment(second);
}

void wave_split_at(int track, std::int32_t frame) {
    wave_track* t = track_of(track);
    if (!t) return;
    for (int i = 0; i < t->segment_count(); ++i) {
        const wave_segment& s = t->segment(i);
        // Only a frame strictly inside a segment splits it, and only the first such segment; a
        // frame on a boundary changes nothing.
        if (s.start_frame < frame && frame < s.end_frame()) {
            wave_split_segment(track, i, frame);
            return;
        }
    }
}

void wave_shift_segments(int track, std::int32_t from, std::int32_t delta) {
    wave_track* t = track_of(track);
    if (!t) return;
    // Segments starting at or after `from` move by `delta`; earlier ones stay put.
    for (auto& s : t->segments) {
        if (s.start_frame >= from) {
            s.start_frame += delta;
            s.derive_times();
        }
    }
    // A negative delta can move shifted segments ahead of unshifted ones, so the list is
    // re-sorted.
    t->sort_segments();
}

void wave_shift_marked_tracks(std::int32_t from, std::int32_t delta) {
    const auto& mark = wave_editor().mark;
    // Both mark tracks are inclusive.
    for (int t = mark.first_track; t <= mark.last_track; ++t) wave_shift_segments(t, from, delta);
}

void wave_fill_silence(int track, bool stereo) {
    wave_track* t = track_of(track);
    if (!t) return;
    const auto& mark = wave_editor().mark;
    const std::int32_t a = bars_to_frames(mark.start);
    const std::int32_t b = bars_to_frames(mark.end);
    wave_segment piece;
    piece.sample_name = stereo ? "silence_stereo" : "silence_mono";
    // The span is laid out as whole-second pieces plus one shorter remainder. Example: two and a
    // half seconds of frames give two full pieces and one half-second piece. An empty or reversed
    // mark adds nothing, because neither the loop nor the remainder test passes.
    const std::int32_t total = b - a;
    std::int32_t at = a;
    for (std::int32_t k = 0; k < total / frames_per_second; ++k) {
        piece.start_frame = at;
        piece.length_frames = frames_per_second;
        piece.derive_times();
        t->add_segment(piece);
        at += frames_per_second;
    }
    if (const std::int32_t left = total % frames_per_second; left > 0) {
        piece.start_frame = at;
        piece.length_frames = left;
        piece.derive_times();
        t->add_segment(piece);
    }
}

void wave_copy_segments() {
    auto& ed = wave_editor();
    wave_song& work = clipboard(ed.work_song);
    // The work song is reset to one empty track even when nothing is marked; in that case
    // work_base_frame keeps its old value.
    work.clear_tracks();
    work.add_track();
    bool any = false;
    if (wave_track* t = track_of(0)) {
        for (const auto& s : t->segments) {
            if (!s.is_marked()) continue;
            work.track(0).add_segment(s);
            // work_base_frame ends as the earliest start among the copied segments, so a paste can
            // place the group relative to it.
            ed.work_base_frame = any ? std::min(ed.work_base_frame, s.start_frame) : s.start_frame;
            any = true;
        }
    }
    // The sound only the clipboard before played goes with it.
    wave_forget_unused_samples();
}

void wave_paste_segments(std::int32_t frame, int first_track) {
    auto& ed = wave_editor();
    if (!ed.work_song || first_track < 0) return;
    for (int t = 0; t < ed.work_song->track_count(); ++t) {
        song().ensure_tracks(first_track + t + 1);
        for (wave_segment s : ed.work_song->track(t).segments) {
            // Each segment keeps its distance from the earliest copied one. Example: base 1000, a
            // segment at 1200, pasted at 5000, lands at 5200.
            s.start_frame = s.start_frame - ed.work_base_frame + frame;
            // Flags are replaced, not merged, so a pasted segment carries only the marked and
            // pasted bits.
            s.flags = wave_segment::marked_bit | wave_segment::pasted_bit;
            s.derive_times();
            song().track(first_track + t).add_segment(s);
        }
    }
}

// ---- envelope points ---------------------------------------------------------------------------

bool wave_delete_points(int track, int first_line, int last_line, double t0, double t1) {
    wave_track* t = track_of(track);
    if (!t) return false;
    // The window is widened by 1.5 ε on each side, so points placed ε beside the mark's ends are
    // caught too.
    const double from = t0 - 1.5 * wave_epsilon();
    const double to = t1 + 1.5 * wave_epsilon();
    bool erased = false;
    for (int l = std::max(first_line, 0); l <= last_line && l < static_cast<int>(t->lines.size()); ++l) {
        auto& points = t->line(l).points;
        // The first point stays, and so does the last: the line keeps its ends.
        for (std::size_t i = 1; i + 1 < points.size();) {
            const double time = points[i].time;
            // The scan stops at the first point at or past `to`, so the points are taken to be in
            // time order.
            if (time >= to) break;
            if (time >= from) {
                // After an erase, `i` already names the next point, so it is not advanced.
                points.erase(points.begin() + static_cast<std::ptrdiff_t>(i));
                erased = true;
            } else {
                ++i;
            }
        }
    }
    return erased;
}

void wave_shift_points(int track, double from, double delta) {
    wave_track* t = track_of(track);
    if (!t) return;
    // A point put at `from` lies at its float: it moves with the sound from there on.
    const float first = static_cast<float>(from);
    // The last point of each line never moves, because the loop stops one short of it.
    for (auto& line : t->lines) {
        for (std::size_t i = 0; i + 1 < line.points.size(); ++i) {
            auto& p = line.points[i];
            if (p.time >= first) p.time = static_cast<float>(p.time + delta);
        }
    }
}

void wave_copy_points() {
    auto& ed = wave_editor();
    wave_song& clip = clipboard(ed.clipboard_song);
    clip.clear_tracks();
    clip.add_track();
    wave_track* source = track_of(0);
    if (!source) return;
    // Copied point times are stored relative to the mark's start, and only track 0 is read.
    const double m0 = ed.mark.start, m1 = ed.mark.end;
    for (int l = 0; l < static_cast<int>(source->lines.size()) && l < lines_per_track; ++l) {
        const auto& points = source->line(l).points;
        for (std::size_t i = 0; i + 1 < points.size(); ++i) {
            const double time = points[i].time;
            // A point exactly at the mark's end is appended before the break test, so it is
            // included.
            if (time >= m0 && time <= m1) {
                clip.track(0).line(l).append_point({static_cast<float>(time - m0), points[i].value});
            }
            if (time > m1) break;
        }
        clip.track(0).line(l).sort();
    }
}

void wave_paste_points(int track, double offset, int line) {
    auto& ed = wave_editor();
    // The mark's span on this line of track 0 is cleared first, even when the checks below then
    // find nothing to paste.
    wave_delete_points(0, line, line, ed.mark.start, ed.mark.end);
    wave_track* target = track_of(track);
    if (!target || !ed.clipboard_song || ed.clipboard_song->track_count() == 0) return;
    if (line < 0 || line >= static_cast<int>(target->lines.size())) return;
    const auto& points = ed.clipboard_song->track(0).line(line).points;
    // The clipboard line's first and last points are not pasted.
    for (std::size_t i = 1; i + 1 < points.size(); ++i) {
        target->line(line).append_point({static_cast<float>(points[i].time + offset), points[i].value});
    }
    target->line(line).sort();
}

void wave_paste_points_both(int track, double offset) {
    wave_paste_points(track, offset, volume_line);
    wave_paste_points(track, offset, pan_line);
}

void wave_add_point(int track, int line, double time, double value) {
    wave_track* t = track_of(track);
    if (!t || line < 0 || line >= static_cast<int>(t->lines.size())) return;
    t->line(line).add_point({static_cast<float>(time), static_cast<float>(value)});
}

void wave_fade_points(int curve, bool fade_in, double a, double b) {
    const auto& mark = wave_editor().mark;
    // A linear fade writes just its two end points; the curves write 10 points spread evenly
    // across the mark.
    const int n = curve == 0 ? 2 : 10;
    const double level = fade_in ? b : a;
    for (int i = 0; i < n; ++i) {
        double f = static_cast<double>(i) / (n - 1);
        const double time = mark.start + (mark.end - mark.start) * f;
        // f is reversed only after the time is placed, so a fade-out runs from `level` at the
        // mark's start down to 0 at its end. Example: curve 1, fade in, i = 3 gives f = 1/3, so at
        // a third of the mark the value is b/9.
        if (!fade_in) f = 1.0 - f;
        double value = f * level;
        if (curve == 1) value = f * f * level;
        else if (curve == 2) value = (1.0 - (1.0 - f) * (1.0 - f)) * level;
        wave_add_point(0, volume_line, time, value);
    }
}

double wave_line_value(int track, int line, double time) { return edit_view::line_value_at(track, line, time); }

// ---- normalize ---------------------------------------------------------------------------------

double wave_segment_peak_factor(const wave_segment& segment) {
    const wave_sample* sample = wave_editor().pool.find_or_load(segment.sample_name);
    if (!sample || sample->channels < 1) return -1.0;
    const std::span<const std::int16_t> all = sample->values();
    const std::int64_t first = std::max(segment.offset_frames, 0);
    // The last frame read is limited both by the frames the segment leaves unplayed at the
    // sample's end and by the values actually held.
    const std::int64_t last = std::min<std::int64_t>(std::int64_t{sample->frames} - segment.rest_frames - 1,
                                                     static_cast<std::int64_t>(all.size()) / sample->channels - 1);
    int low = 32767, high = -32768;
    for (std::int64_t f = first; f <= last; ++f) {
        const std::int16_t* values = all.data() + f * sample->channels;
        for (int c = 0; c < sample->channels; ++c) {
            low = std::min<int>(low, values[c]);
            high = std::max<int>(high, values[c]);
        }
    }
    // This is tested after the scan, which does not run when first > last.
    if (first > last) return -1.0;
    const int peak = std::max(std::abs(low), std::abs(high));
    if (peak == 0) return -1.0;
    // Example: values between -16384 and 8000 at gain 1 give a peak of 16384 and a factor of about
    // 2.0.
    return 32767.0 / (peak * static_cast<double>(segment.gain));
}

void wave_normalize_marked() {
    const auto& mark = wave_editor().mark;
    for (int t = mark.first_track; t <= mark.last_track; ++t) {
        wave_track* track = track_of(t);
        if (!track) continue;
        auto& segs = track->segments;
        const auto first = std::find_if(segs.begin(), segs.end(), [](const wave_segment& s) { return s.is_marked(); });
        if (first == segs.end()) continue;
        const auto stop = std::find_if(first, segs.end(), [](const wave_segment& s) { return !s.is_marked(); });
        // 100000 acts as "no factor found yet". The factor is the smallest one among all marked
        // segments of the track, so the loudest segment reaches full scale.
        double factor = 100000.0;
        for (const auto& s : segs) {
            if (!s.is_marked()) continue;
            const double p = wave_segment_peak_factor(s);
            if (p >= 0.0 && p < factor) factor = p;
        }
        if (factor >= 100000.0) continue;
        // The gain changes only on the first unbroken run of marked segments, from `first` up to
        // `stop`. Example: factors 2.0 and 1.5 multiply both gains by 1.5.
        for (auto it = first; it != stop; ++it) it->gain = static_cast<float>(it->gain * factor);
    }
}

}  // namespace orvix

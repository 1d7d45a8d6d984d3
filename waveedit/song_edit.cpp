#include "waveedit/song_edit.h"

#include <algorithm>

#include "waveedit/edit_model.h"

namespace orvix {
namespace {

// A stretch of an envelope line that runs straight: its value at `first` and per frame.
struct line_piece {
    std::int64_t end = 0;
    double value = 0.0, slope = 0.0;
};

// The line's straight stretch at frame `at`, as the mixer plays it: between the last point at
// or before the frame and the next one after it, its last value beyond its end.
line_piece line_at(const wave_line* line, std::int64_t at, std::int64_t most) {
    if (!line || line->points.empty()) return {most, 0.0, 0.0};
    const auto& points = line->points;
    if (points.size() == 1) return {most, points[0].value, 0.0};
    std::size_t after = 0;
    while (after < points.size() && bars_to_frames(points[after].time) <= at) ++after;
    if (after == points.size()) return {most, points.back().value, 0.0};
    if (after == 0) return {std::min<std::int64_t>(most, bars_to_frames(points[0].time)), points[0].value, 0.0};
    const std::int64_t from = bars_to_frames(points[after - 1].time), to = bars_to_frames(points[after].time);
    const double slope =
        (static_cast<double>(points[after].value) - points[after - 1].value) / static_cast<double>(to - from);
    return {std::min(most, to), points[after - 1].value + static_cast<double>(at - from) * slope, slope};
}

void add(std::vector<edit_piece>& pieces, const edit_piece& p) {
    if (p.end <= p.first) return;
    if (!pieces.empty()) {
        edit_piece& last = pieces.back();
        const bool same_kind = last.kind == p.kind && last.end == p.first;
        // The same source, its sound going on.
        const bool continues = last.plays_song() == p.plays_song() && last.plays_other() == p.plays_other() &&
                               last.other == p.other && last.source_first() + last.length() == p.source_first();
        if (same_kind && continues && p.kind != edit_piece::sound::scaled) {
            last.end = p.end;
            return;
        }
    }
    pieces.push_back(p);
}

// Frames [first, end) of a segment that plays the song, split where its lines bend.
void add_song_frames(std::vector<edit_piece>& pieces, const wave_segment& s, const wave_track& track,
                     std::int64_t first, std::int64_t end) {
    const wave_line* volume = track.lines.size() > volume_line ? &track.line(volume_line) : nullptr;
    const wave_line* pan = track.lines.size() > pan_line ? &track.line(pan_line) : nullptr;
    for (std::int64_t at = first; at < end;) {
        const line_piece v = line_at(volume, at, end);
        const line_piece p = line_at(pan, at, end);
        const std::int64_t to = std::min(v.end, p.end);
        edit_piece piece{at, to, edit_piece::sound::mixed, s.offset_frames + (at - s.start_frame)};
        const bool pan_at_rest = p.slope == 0.0 && static_cast<float>(p.value) == 0.5f;
        // The mixer's own product: exactly 1 leaves every sample as it is.
        const bool unity = v.slope == 0.0 && static_cast<float>(v.value) * s.gain / volume_initial == 1.0f;
        if (pan_at_rest) {
            piece.kind = unity ? edit_piece::sound::song : edit_piece::sound::scaled;
            piece.gain = unity ? 1.0 : v.value * s.gain / volume_initial;
            piece.slope = unity ? 0.0 : v.slope * s.gain / volume_initial;
        }
        add(pieces, piece);
        at = to;
    }
}

}  // namespace

song_edit edit_of_editor(const std::string& song_sample) {
    auto& ed = wave_editor();
    song_edit edit;
    edit.length = std::max(ed.song_length_frames, 0);
    const wave_sample* song = ed.pool.find(song_sample);
    edit.loaded = song ? song->frames : 0;
    if (!ed.current_song || ed.current_song->track_count() == 0) {
        add(edit.pieces, {0, edit.length});
        return edit;
    }
    const wave_track& track = ed.current_song->track(0);
    std::int64_t at = 0;
    for (const wave_segment& s : track.segments) {
        const std::int64_t first = std::max<std::int64_t>(s.start_frame, at);
        const std::int64_t end = std::min<std::int64_t>(s.end_frame(), edit.length);
        if (end <= first) continue;
        add(edit.pieces, {at, first});
        if (s.is_pasted()) {
            if (!edit.pasted.empty() && edit.pasted.back().second == first)
                edit.pasted.back().second = end;
            else
                edit.pasted.emplace_back(first, end);
        }
        if (wave_is_silence(s.sample_name)) {
            // Inserted silence plays no source: its frames are the timeline's.
            add(edit.pieces, {first, end});
        } else if (!song || s.sample_name != song_sample) {
            add(edit.pieces, {first, end, edit_piece::sound::mixed, -1, 1.0, 0.0, s.sample_name,
                              s.offset_frames + (first - s.start_frame)});
        } else {
            // Only frames inside the song play it; the mixer plays silence around it.
            const std::int64_t shift = s.offset_frames - std::int64_t{s.start_frame};
            const std::int64_t inside_first = std::clamp<std::int64_t>(-shift, first, end);
            const std::int64_t inside_end = std::clamp<std::int64_t>(edit.loaded - shift, inside_first, end);
            add(edit.pieces, {first, inside_first});
            add_song_frames(edit.pieces, s, track, inside_first, inside_end);
            add(edit.pieces, {inside_end, end});
        }
        at = end;
    }
    add(edit.pieces, {at, edit.length});
    return edit;
}

}  // namespace orvix

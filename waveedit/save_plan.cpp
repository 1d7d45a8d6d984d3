#include "waveedit/save_plan.h"

#include <algorithm>
#include <cmath>

#include "waveedit/cue_points.h"
#include "waveedit/edit_model.h"

namespace orvix {
namespace {

constexpr int editor_rate = frames_per_second;

// The song's frame where frame `at` of the loaded sound lies.
std::int64_t song_frame(const song_form& form, const song_edit& edit, std::int64_t at) {
    return at >= edit.loaded ? form.frames : std::min(at_rate(at, form.rate), form.frames);
}

void put_frame_count(std::string& body, std::int64_t frames) {
    for (std::size_t k = 0; k < 4 && body.size() >= 4; ++k)
        body[k] = static_cast<char>(static_cast<std::uint32_t>(frames) >> (8 * k));
}

// The new bodies of the chunks that change with the sound.
void new_bodies(const wave_source_file::layout& f, const song_edit& edit, save_plan& plan) {
    plan.bodies.assign(f.chunks.size(), std::nullopt);
    if (plan.samples_as_they_were) return;
    const song_form form{f.frames, f.rate};
    const cue_mover move = [&](std::uint32_t frame) { return moved_frame(form, plan, frame); };
    std::vector<std::uint32_t> dropped;
    for (std::size_t i = 0; i < f.chunks.size(); ++i) {
        const wave_source_file::chunk& c = f.chunks[i];
        std::string body;
        // A chunk that cannot be read is copied, which tells the failure.
        if (!(c.is("fact") || c.is("cue ") || c.is("smpl")) || !read_chunk_body(f, c, body)) continue;
        if (c.is("fact")) {
            put_frame_count(body, plan.frames);
            plan.bodies[i] = std::move(body);
        } else if (c.is("cue ")) {
            plan.bodies[i] = moved_cue_chunk(body, move, dropped);
        } else {
            plan.bodies[i] = moved_sampler_chunk(body, move);
        }
    }
    if (dropped.empty()) return;
    for (std::size_t i = 0; i < f.chunks.size(); ++i) {
        std::string body;
        if (f.chunks[i].is("LIST") && read_chunk_body(f, f.chunks[i], body) && is_label_list(body))
            plan.bodies[i] = labels_without(body, dropped);
    }
}

}  // namespace

std::int64_t at_rate(std::int64_t at, int rate) {
    // The one rule from the editor's frames to a song's: at or after, not the nearest, so that
    // every song frame lies in the piece of its own time and one next to a steep volume ramp
    // never takes the neighbouring piece's gain.
    const std::int64_t scaled = at * rate;
    return scaled >= 0 ? (scaled + editor_rate - 1) / editor_rate : -(-scaled / editor_rate);
}

namespace {

// Whether piece `b` plays on from where piece `a` ends in the same source.
bool runs_on(const edit_piece& a, const edit_piece& b) {
    return a.plays_song() == b.plays_song() && a.plays_other() == b.plays_other() && a.other == b.other &&
           a.source_first() + a.length() == b.source_first();
}

// Each piece rounds its source's ends on its own, so pieces off the song's grid (a paste of
// one, again and again) would move all the sound after them a frame further each time. Where
// a run of one source ends, its last span takes or leaves a frame at its end so that it ends
// within a frame of its end's image on the timeline.
void keep_to_timeline(const song_form& form, const edit_piece& p, saved_span& s) {
    const std::int64_t ahead = s.start + s.frames - at_rate(p.end, form.rate);
    if (ahead > 1) {
        s.frames -= ahead - 1;
    } else if (ahead < -1) {
        const std::int64_t left = p.plays_song() ? form.frames - s.from - s.frames : -ahead - 1;
        s.frames += std::clamp<std::int64_t>(-ahead - 1, 0, left);
    }
}

}  // namespace

save_plan plan_spans(const song_form& form, const song_edit& edit) {
    save_plan plan;
    for (std::size_t i = 0; i < edit.pieces.size(); ++i) {
        const edit_piece& p = edit.pieces[i];
        saved_span s{p, plan.frames};
        const std::int64_t source = p.source_first();
        s.source_at = p.first - source;
        if (p.plays_song()) {
            s.from = song_frame(form, edit, source);
            s.frames = song_frame(form, edit, source + p.length()) - s.from;
        } else {
            s.from = at_rate(source, form.rate);
            s.frames = at_rate(source + p.length(), form.rate) - s.from;
        }
        if (i + 1 == edit.pieces.size() || !runs_on(p, edit.pieces[i + 1])) keep_to_timeline(form, p, s);
        if (s.frames <= 0) continue;
        plan.frames += s.frames;
        plan.spans.push_back(s);
    }
    plan.samples_as_they_were = plan.spans.size() == 1 && plan.spans[0].piece.kind == edit_piece::sound::song &&
                                plan.spans[0].from == 0 && plan.frames == form.frames;
    return plan;
}

std::optional<std::uint32_t> moved_frame(const song_form& form, const save_plan& plan, std::uint32_t frame) {
    if (frame >= form.frames) return static_cast<std::uint32_t>(plan.frames);
    // The song's frames a span plays are those it was planned with.
    const saved_span* best = nullptr;
    for (const saved_span& s : plan.spans) {
        if (!s.piece.plays_song() || frame < s.from || frame >= s.from + s.frames) continue;
        if (!best || std::abs(s.start - s.from) < std::abs(best->start - best->from)) best = &s;
    }
    if (!best) return std::nullopt;
    return static_cast<std::uint32_t>(best->start + (frame - best->from));
}

namespace {

// The saved frame where frame `at` of the timeline lies, as a piece split there would begin.
std::int64_t saved_frame(const song_form& form, const song_edit& edit, const save_plan& plan, std::int64_t at) {
    for (const saved_span& s : plan.spans) {
        const edit_piece& p = s.piece;
        if (at >= p.end) continue;
        if (at <= p.first) return s.start;
        const std::int64_t source = p.source_first() + (at - p.first);
        const std::int64_t frame = p.plays_song() ? song_frame(form, edit, source) : at_rate(source, form.rate);
        return s.start + std::clamp<std::int64_t>(frame - s.from, 0, s.frames);
    }
    return plan.frames;
}

}  // namespace

std::vector<std::pair<std::int64_t, std::int64_t>> pasted_in_saved(const song_form& form, const song_edit& edit,
                                                                   const save_plan& plan) {
    std::vector<std::pair<std::int64_t, std::int64_t>> out;
    for (const auto& [first, end] : edit.pasted) {
        const std::int64_t from = saved_frame(form, edit, plan, first), to = saved_frame(form, edit, plan, end);
        if (to <= from) continue;
        if (!out.empty() && out.back().second >= from)
            out.back().second = std::max(out.back().second, to);
        else
            out.emplace_back(from, to);
    }
    return out;
}

save_plan plan_save(const wave_source_file::layout& f, const song_edit& edit) {
    save_plan plan = plan_spans({f.frames, f.rate}, edit);
    new_bodies(f, edit, plan);
    return plan;
}

}  // namespace orvix

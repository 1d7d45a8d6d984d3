#include "tests/waveedit/round_trip_model.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace orvix::test {

namespace {

// The editor puts a fade's guard points within 2 ε (5 frames each) of its ends.
constexpr std::int64_t guard_frames = 10;

}  // namespace

std::int64_t song_model::length() const {
    std::int64_t n = 0;
    for (const sound_piece& p : pieces_) n += p.length;
    return n;
}

std::int64_t song_model::frames() const {
    std::int64_t n = 0;
    for (const stretch& s : timeline_) n += s.length;
    return n;
}

stretches song_model::range(std::int64_t from, std::int64_t to) const {
    stretches out;
    std::int64_t start = 0;
    for (const stretch& s : timeline_) {
        const std::int64_t a = std::max(from, start), b = std::min(to, start + s.length);
        if (a < b) out.push_back(s.part(a - start, b - a));
        start += s.length;
    }
    return out;
}

void song_model::replace(std::int64_t from, std::int64_t to, const stretches& with) {
    stretches out = range(0, from);
    out.insert(out.end(), with.begin(), with.end());
    const stretches after = range(to, frames());
    out.insert(out.end(), after.begin(), after.end());
    timeline_ = std::move(out);
    sample();
}

void song_model::sample() {
    pieces_.clear();
    const double frames_per_sample = 44100.0 / rate();
    std::int64_t at = 0;
    for (const stretch& s : timeline_) {
        // The stretch's samples: its source's between the images of its source's ends, or
        // the timeline's for silence.
        const auto image = [&](std::int64_t frame) {
            return s.source && frame >= editor_frames(*s.source) ? s.source->frames() : song_sample(frame, rate());
        };
        const std::int64_t from = s.source ? s.from : at;
        const std::int64_t first = image(from), end = image(from + s.length);
        at += s.length;
        if (end <= first) continue;
        // The gain along the stretch at each sample's own time.
        const double into = static_cast<double>(first) * frames_per_sample - static_cast<double>(from);
        pieces_.push_back({s.source, s.source ? first : 0, end - first, s.gain + s.slope * into,
                           s.slope * frames_per_sample, s.loose});
    }
}

void song_model::cut(std::int64_t a, std::int64_t b) {
    change();
    clip_ = range(a, b);
    replace(a, b, {});
}

void song_model::paste_at(std::int64_t cursor) {
    change();
    replace(cursor, cursor, clip_);
}

void song_model::paste_over(std::int64_t a, std::int64_t b) {
    change();
    replace(a, b, clip_);
}

void song_model::insert_silence(std::int64_t a, std::int64_t b) {
    change();
    replace(a, a, {stretch{nullptr, 0, b - a}});
}

void song_model::trim(std::int64_t a, std::int64_t b) {
    change();
    timeline_ = range(a, b);
    sample();
}

double song_model::gain_at(std::int64_t frame) const {
    std::int64_t start = 0;
    for (const stretch& s : timeline_) {
        if (frame < start + s.length) return s.gain + s.slope * static_cast<double>(frame - start);
        start += s.length;
    }
    return 1.0;
}

void song_model::fade(bool in, std::int64_t a, std::int64_t b) {
    change();
    const std::int64_t n = frames();
    // From silence up to the level that follows the range, or down from the one before it.
    const double level = in ? (b < n ? gain_at(b) : 1.0) : (a > 0 ? gain_at(a - 1) : 1.0);
    const double slope = level / static_cast<double>(b - a) * (in ? 1.0 : -1.0);
    const auto rewrite = [&](std::int64_t lo, std::int64_t hi, const std::function<void(stretch&, std::int64_t)>& how) {
        lo = std::clamp<std::int64_t>(lo, 0, n);
        hi = std::clamp<std::int64_t>(hi, 0, n);
        stretches middle = range(lo, hi);
        std::int64_t start = lo;
        for (stretch& s : middle) {
            how(s, start);
            start += s.length;
        }
        replace(lo, hi, middle);
    };
    rewrite(a, b, [&](stretch& s, std::int64_t start) {
        s.gain = (in ? 0.0 : level) + slope * static_cast<double>(start - a);
        s.slope = slope;
    });
    const auto loosen = [](stretch& s, std::int64_t) { s.loose = true; };
    rewrite(a - guard_frames, a, loosen);
    rewrite(b, b + guard_frames, loosen);
}

void song_model::undo() {
    if (!undo_ready_ || !undo_) return;
    timeline_ = *undo_;
    undo_ready_ = false;
    sample();
}

void song_model::rest_on(sound_ref saved, bool undo_kept) {
    base_ = saved;
    timeline_ = {stretch{saved, 0, editor_frames(*saved)}};
    if (!undo_kept) {
        undo_.reset();
        undo_ready_ = false;
    }
    sample();
}

std::pair<const sound_piece*, std::int64_t> song_model::piece_at(std::int64_t frame) const {
    std::int64_t start = 0;
    for (const sound_piece& p : pieces_) {
        if (frame < start + p.length) return {&p, frame - start};
        start += p.length;
    }
    return {nullptr, 0};
}

double song_model::value(std::int64_t frame, int channel) const {
    const auto [p, i] = piece_at(frame);
    if (!p || !p->source) return 0.0;
    const sound& s = *p->source;
    // A mono sound on both channels; a stereo one into a mono song as the mean.
    const std::int64_t f = p->first + i;
    double v = 0.0;
    if (s.channels == channels())
        v = s.at(f, channel);
    else if (s.channels == 1)
        v = s.at(f, 0);
    else
        v = (s.at(f, 0) + s.at(f, 1)) / 2;
    return v * p->gain_at(i);
}

std::optional<std::int64_t> song_model::moved(std::int64_t frame) const {
    std::optional<std::int64_t> best;
    std::int64_t start = 0;
    for (const sound_piece& p : pieces_) {
        if (p.source == loaded_ && frame >= p.first && frame < p.first + p.length) {
            const std::int64_t now = start + (frame - p.first);
            if (!best || std::llabs(now - frame) < std::llabs(*best - frame)) best = now;
        }
        start += p.length;
    }
    return best;
}

}  // namespace orvix::test

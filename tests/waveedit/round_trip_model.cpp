#include "tests/waveedit/round_trip_model.h"

#include <algorithm>
#include <cmath>

namespace orvix::test {

namespace {

// Editor frames of a sound of its own rate, and back: the nearest, as any sane mapping gives
// within a frame.
std::int64_t frames_of(std::int64_t samples, int rate) {
    return std::llround(static_cast<double>(samples) * 44100.0 / rate);
}
std::int64_t samples_of(std::int64_t frames, int rate) {
    return std::llround(static_cast<double>(frames) * rate / 44100.0);
}

}  // namespace

song_model::song_model(sound_ref base, std::int64_t frames) : base_(std::move(base)) {
    now_ = {stretch{base_, 0, frames}};
}

std::int64_t song_model::frames() const {
    std::int64_t n = 0;
    for (const stretch& s : now_) n += s.length;
    return n;
}

std::pair<const stretch*, std::int64_t> song_model::at(std::int64_t f) const {
    std::int64_t start = 0;
    for (const stretch& s : now_) {
        if (f < start + s.length) return {&s, f - start};
        start += s.length;
    }
    return {nullptr, 0};
}

timeline song_model::range(std::int64_t a, std::int64_t b) const {
    timeline out;
    std::int64_t start = 0;
    for (const stretch& s : now_) {
        const std::int64_t from = std::max(a, start), to = std::min(b, start + s.length);
        if (from < to) out.push_back(s.part(from - start, to - from));
        start += s.length;
    }
    return out;
}

void song_model::replace(std::int64_t a, std::int64_t b, const timeline& with) {
    timeline out = range(0, a);
    out.insert(out.end(), with.begin(), with.end());
    const timeline after = range(b, frames());
    out.insert(out.end(), after.begin(), after.end());
    now_ = std::move(out);
}

std::optional<double> song_model::level(std::int64_t f) const {
    const auto [s, i] = at(f);
    if (!s || s->loose) return std::nullopt;
    return s->gain_at(i);
}

void song_model::copy_from(sound_ref other, std::int64_t a, std::int64_t b) {
    clip_ = {stretch{std::move(other), a, b - a}};
}

void song_model::cut(std::int64_t a, std::int64_t b) {
    edited();
    clip_ = range(a, b);
    replace(a, b, {});
}

void song_model::copy(std::int64_t a, std::int64_t b) { clip_ = range(a, b); }

void song_model::paste_at(std::int64_t cursor) { paste_over(cursor, cursor); }

void song_model::paste_over(std::int64_t a, std::int64_t b) {
    edited();
    timeline pasted = clip_;
    for (stretch& s : pasted) s.pasted = true;
    replace(a, b, pasted);
}

void song_model::insert_silence(std::int64_t a, std::int64_t b) {
    edited();
    // The silence holds the level of the sound it is put before, so that a fade joining it
    // joins that level; none known there (past the end, next to a fade's end): any.
    stretch silence{nullptr, 0, b - a};
    const std::optional<double> held = level(a);
    silence.gain = held.value_or(1.0);
    silence.loose = !held;
    replace(a, a, {silence});
}

void song_model::trim(std::int64_t a, std::int64_t b) {
    edited();
    now_ = range(a, b);
}

void song_model::fade(bool in, std::int64_t a, std::int64_t b) {
    edited();
    // The level it joins: just after the range for a fade in, just before it for a fade out.
    const std::optional<double> join = in ? level(b) : level(a - 1);
    const bool known = join.has_value();
    const double top = join.value_or(1.0);
    timeline faded = range(a, b);
    std::int64_t at = 0;
    const double n = static_cast<double>(b - a);
    for (stretch& s : faded) {
        const double first = in ? top * static_cast<double>(at) / n : top * (1.0 - static_cast<double>(at) / n);
        s.gain = first;
        s.slope = (in ? top : -top) / n;
        s.loose = !known;
        at += s.length;
    }
    replace(a, b, faded);
    // The sound next to the fade's ends: joined to it within a few frames.
    for (const std::int64_t edge : {a, b}) {
        const std::int64_t from = std::max<std::int64_t>(0, edge - fade_join),
                           to = std::min(frames(), edge + fade_join);
        if (from >= to) continue;
        timeline joined = range(from, to);
        for (stretch& s : joined) s.loose = true;
        replace(from, to, joined);
    }
}

void song_model::undo() {
    if (!undo_) return;
    now_ = *undo_;
    undo_.reset();
}

void song_model::rest_on(sound_ref saved, std::int64_t frames, const std::vector<carried>& copied) {
    if (undo_) undo_ = carry(*undo_, saved, copied);
    base_ = std::move(saved);
    now_ = {stretch{base_, 0, frames}};
}

timeline song_model::carry(const timeline& t, const sound_ref& saved, const std::vector<carried>& copied) const {
    // Sound of the old version lies in the new one where it was copied; elsewhere the undo
    // brings back sound that no saved version holds as it was: the old version's own.
    timeline out;
    for (const stretch& s : t) {
        if (s.source != base_) {
            out.push_back(s);
            continue;
        }
        std::int64_t at = 0;
        while (at < s.length) {
            const std::int64_t sample = samples_of(s.from + at, rate());
            const carried* c = nullptr;
            std::int64_t next = s.length;
            for (const carried& k : copied) {
                const std::int64_t a = frames_of(k.from, rate()) - s.from, b = frames_of(k.to, rate()) - s.from;
                if (sample >= k.from && sample < k.to) c = &k, next = std::min(next, b);
                if (a > at) next = std::min(next, a);
            }
            next = std::max(next, at + 1);
            stretch p = s.part(at, next - at);
            if (c) {
                p.source = saved;
                p.from = frames_of(c->at + (sample - c->from), rate());
            }
            out.push_back(p);
            at = next;
        }
    }
    return out;
}

}  // namespace orvix::test

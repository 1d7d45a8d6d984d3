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

pieces song_model::range(std::int64_t from, std::int64_t to) const {
    pieces out;
    std::int64_t start = 0;
    for (const sound_piece& p : pieces_) {
        const std::int64_t a = std::max(from, start), b = std::min(to, start + p.length);
        if (a < b) out.push_back(p.part(a - start, b - a));
        start += p.length;
    }
    return out;
}

void song_model::replace(std::int64_t from, std::int64_t to, const pieces& with) {
    pieces out = range(0, from);
    out.insert(out.end(), with.begin(), with.end());
    const pieces after = range(to, length());
    out.insert(out.end(), after.begin(), after.end());
    pieces_ = std::move(out);
}

void song_model::cut(std::int64_t a, std::int64_t b) {
    change();
    clip_ = range(at(a), at(b));
    replace(at(a), at(b), {});
}

void song_model::paste_at(std::int64_t cursor) {
    change();
    replace(at(cursor), at(cursor), clip_);
}

void song_model::paste_over(std::int64_t a, std::int64_t b) {
    change();
    replace(at(a), at(b), clip_);
}

void song_model::insert_silence(std::int64_t a, std::int64_t b) {
    change();
    replace(at(a), at(a), {sound_piece{nullptr, 0, at(b) - at(a)}});
}

void song_model::trim(std::int64_t a, std::int64_t b) {
    change();
    pieces_ = range(at(a), at(b));
}

double song_model::gain_at(std::int64_t frame) const {
    const auto [p, i] = piece_at(frame);
    return p ? p->gain_at(i) : 1.0;
}

void song_model::fade(bool in, std::int64_t a, std::int64_t b) {
    change();
    const std::int64_t from = at(a), to = at(b), n = length();
    // From silence up to the level that follows the range, or down from the one before it.
    const double level = in ? (to < n ? gain_at(to) : 1.0) : (from > 0 ? gain_at(from - 1) : 1.0);
    // The gain of song sample t along the editor's frames of the mark.
    const double per_sample = 44100.0 / rate() / static_cast<double>(b - a);
    const auto ramp = [&](std::int64_t t) {
        const double f = (static_cast<double>(t) * 44100.0 / rate() - static_cast<double>(a)) / (b - a);
        return level * (in ? f : 1.0 - f);
    };
    const auto rewrite = [&](std::int64_t lo, std::int64_t hi,
                             const std::function<void(sound_piece&, std::int64_t)>& how) {
        lo = std::clamp<std::int64_t>(lo, 0, n);
        hi = std::clamp<std::int64_t>(hi, 0, n);
        pieces middle = range(lo, hi);
        std::int64_t start = lo;
        for (sound_piece& p : middle) {
            how(p, start);
            start += p.length;
        }
        replace(lo, hi, middle);
    };
    rewrite(from, to, [&](sound_piece& p, std::int64_t start) {
        p.gain = ramp(start);
        p.slope = level * per_sample * (in ? 1.0 : -1.0);
    });
    const auto loosen = [](sound_piece& p, std::int64_t) { p.loose = true; };
    rewrite(at(a - guard_frames), from, loosen);
    rewrite(to, at(b + guard_frames), loosen);
}

void song_model::undo() {
    if (!undo_ready_ || !undo_) return;
    pieces_ = *undo_;
    undo_ready_ = false;
}

void song_model::rest_on(sound_ref saved, bool undo_kept, const std::vector<carried>& copied) {
    // An undo step taken back later brings the song's sound before the save: as the saved
    // version where that was copied, so that the next save may copy it again.
    if (undo_kept && undo_) {
        pieces moved;
        for (const sound_piece& p : *undo_) {
            std::int64_t at = p.first;
            const std::int64_t end = p.first + p.length;
            while (at < end) {
                const carried* c = nullptr;
                std::int64_t next = end;
                if (p.source == base_ && p.unity() && !p.loose && !p.unsaved) {
                    for (const carried& k : copied) {
                        if (k.from <= at && at < k.to) c = &k;
                        if (k.from > at) next = std::min(next, k.from);
                    }
                }
                const std::int64_t stop = c ? std::min(end, c->to) : next;
                sound_piece part = p.part(at - p.first, stop - at);
                if (c) part.source = saved, part.first = c->at + (at - c->from);
                moved.push_back(part);
                at = stop;
            }
        }
        undo_ = std::move(moved);
    }
    base_ = saved;
    pieces_ = {sound_piece{saved, 0, saved->frames()}};
    saved_ = pieces_;
    if (!undo_kept) {
        undo_.reset();
        undo_ready_ = false;
    }
}

void song_model::saved_otherwise(std::int64_t from, std::int64_t to) {
    from = std::clamp<std::int64_t>(from, 0, length());
    to = std::clamp<std::int64_t>(to, from, length());
    pieces middle = range(from, to);
    for (sound_piece& p : middle) p.unsaved = true;
    replace(from, to, middle);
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

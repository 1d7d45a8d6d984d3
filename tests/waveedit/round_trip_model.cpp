#include "tests/waveedit/round_trip_model.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace orvix::test {

namespace {

// The editor's time units: bars at its fixed tempo of 140, frames of 1/44100 s.
double bars_of(std::int64_t frames) { return static_cast<double>(frames) / 44100.0 * 140.0 / 240.0; }
std::int64_t frame_of(double bars) { return static_cast<std::int64_t>(std::round(bars * 240.0 / 140.0 * 44100.0)); }

// ε, the editor's 5 frames: a range's neighbourhood for points and levels.
const double epsilon = bars_of(5);
constexpr float unity_value = 0.66f, first_time = -1000.0f, last_time = 10000.0f;

}  // namespace

std::int64_t song_model::length() const {
    std::int64_t n = 0;
    for (const sound_piece& p : pieces_) n += p.length;
    return n;
}

std::int64_t song_model::frames() const {
    std::int64_t n = 0;
    for (const stretch& s : now_.timeline) n += s.length;
    return n;
}

stretches song_model::range(std::int64_t from, std::int64_t to) const {
    stretches out;
    std::int64_t start = 0;
    for (const stretch& s : now_.timeline) {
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
    now_.timeline = std::move(out);
}

double song_model::line_value(double bars) const {
    // Between the last point at or before the time and the first after it.
    const volume_line& p = now_.line;
    std::size_t before = 0, after = p.size() - 1;
    for (std::size_t i = 0; i < p.size(); ++i)
        if (p[i].time <= bars) before = i;
    for (std::size_t i = 1; i < p.size(); ++i)
        if (p[i].time > bars) {
            after = i;
            break;
        }
    const double ta = p[before].time, tb = p[after].time;
    const double v =
        tb == ta ? p[before].value : p[before].value + (bars - ta) * (p[after].value - p[before].value) / (tb - ta);
    return std::clamp(v, 0.0, 1.0);
}

// Points within 1.5 ε of the range go; never the line's ends. Whether any went.
bool song_model::delete_points(double from, double to) {
    from -= 1.5 * epsilon;
    to += 1.5 * epsilon;
    volume_line& p = now_.line;
    const auto gone =
        std::remove_if(p.begin() + 1, p.end() - 1, [&](const line_point& q) { return q.time >= from && q.time < to; });
    const bool erased = gone != p.end() - 1;
    p.erase(gone, p.end() - 1);
    return erased;
}

// Points at or after `from` move; the line's last stays.
void song_model::shift_points(double from, double delta) {
    for (std::size_t i = 0; i + 1 < now_.line.size(); ++i)
        if (now_.line[i].time >= from) now_.line[i].time = static_cast<float>(now_.line[i].time + delta);
}

void song_model::copy_points(double from, double to) {
    clip_points_.clear();
    for (std::size_t i = 0; i + 1 < now_.line.size(); ++i) {
        const line_point& q = now_.line[i];
        if (q.time >= from && q.time <= to) clip_points_.push_back({static_cast<float>(q.time - from), q.value});
    }
}

// The copied points over the range [from, to), those there before gone.
void song_model::paste_points(double from, double to) {
    delete_points(from, to);
    for (const line_point& q : clip_points_) add_point(q.time + from, q.value);
}

void song_model::add_point(double bars, double value) {
    const line_point q{static_cast<float>(bars), static_cast<float>(value)};
    now_.line.insert(std::upper_bound(now_.line.begin(), now_.line.end(), q,
                                      [](const line_point& a, const line_point& b) { return a.time < b.time; }),
                     q);
}

bool song_model::shaped() const {
    const volume_line& p = now_.line;
    return p.size() > 2 || (p.size() == 2 && p[0].value != p[1].value);
}

// After an edit moved or removed points: where the line lost points or now runs otherwise at
// `at`, points there end the sound before it at `left` and start the sound after it at `right`.
void song_model::keep_levels(double at, const double* left, double right, bool erased) {
    const double from = left ? *left : right;
    if (!erased && from == right && std::abs(line_value(at) - right) < 1e-6) return;
    if (left) add_point(at, from);
    add_point(at, right);
}

// The clip's own level at a time from its start, between its points and the line's ends.
double song_model::clip_level(double bars) const {
    volume_line p{{first_time, unity_value}};
    p.insert(p.end(), clip_points_.begin(), clip_points_.end());
    p.push_back({last_time, unity_value});
    std::size_t after = 0;
    while (after < p.size() && p[after].time <= bars) ++after;
    if (after == 0) return p.front().value;
    if (after == p.size()) return p.back().value;
    const line_point &a = p[after - 1], &b = p[after];
    return a.value + (bars - a.time) * (b.value - a.value) / (b.time - a.time);
}

// After a paste of `length` bars at `at`: the sound before it ends at `left`, the pasted
// sound has the clip's levels, the sound after it starts at `right`.
void song_model::keep_paste_levels(double at, double length, double left, double right, bool shapes) {
    if (!shapes) return;
    // Before the points already at `at`, and after those at its end.
    const auto put = [&](double bars, double value, bool before_others) {
        const line_point q{static_cast<float>(bars), static_cast<float>(value)};
        const auto earlier = [](const line_point& a, const line_point& b) { return a.time < b.time; };
        volume_line& p = now_.line;
        p.insert(before_others ? std::lower_bound(p.begin(), p.end(), q, earlier)
                               : std::upper_bound(p.begin(), p.end(), q, earlier),
                 q);
    };
    put(at, clip_level(0.0), true);
    put(at, left, true);
    put(at + length, clip_level(length), false);
    put(at + length, right, false);
}

// The copied points, and the song's levels at the copy's ends where its line shapes them.
void song_model::copy_points_with_levels(double from, double to) {
    copy_points(from, to);
    if (!shaped()) return;
    const auto later = [](const line_point& a, const line_point& b) { return a.time < b.time; };
    for (const line_point q : {line_point{0.0f, static_cast<float>(line_value(from))},
                               line_point{static_cast<float>(to - from), static_cast<float>(line_value(to))}})
        clip_points_.insert(std::upper_bound(clip_points_.begin(), clip_points_.end(), q, later), q);
}

// A piece, split where the base's samples the saved version holds otherwise begin or end.
void song_model::add_piece(sound_piece p) {
    for (const auto& [from, to] : p.source == base_ ? unsaved_ : decltype(unsaved_){}) {
        const std::int64_t a = std::max(from, p.first), b = std::min(to, p.first + p.length);
        if (a >= b) continue;
        if (a > p.first) {
            sound_piece before = p;
            before.length = a - p.first;
            pieces_.push_back(before);
        }
        sound_piece middle = p;
        middle.gain = p.gain_at(a - p.first);
        middle.first = a;
        middle.length = b - a;
        middle.unsaved = true;
        pieces_.push_back(middle);
        p.gain = p.gain_at(b - p.first);
        p.length -= b - p.first;
        p.first = b;
        if (p.length == 0) return;
    }
    pieces_.push_back(p);
}

void song_model::sample() {
    pieces_.clear();
    const double frames_per_sample = 44100.0 / rate();
    const volume_line& line = now_.line;
    std::int64_t at = 0;
    for (const stretch& whole : now_.timeline) {
        // Split where the line bends, as the mixer plays it: straight between the frames of
        // its points.
        for (std::int64_t u = at, end = at + whole.length; u < end;) {
            std::size_t after = 0;
            while (after < line.size() && frame_of(line[after].time) <= u) ++after;
            std::int64_t w = end;
            double value = 0.0, slope = 0.0;
            if (after == 0 || after == line.size()) {
                value = line[after == 0 ? 0 : line.size() - 1].value;
                if (after == 0) w = std::min(end, frame_of(line[0].time));
            } else {
                const std::int64_t f0 = frame_of(line[after - 1].time), f1 = frame_of(line[after].time);
                slope = (static_cast<double>(line[after].value) - line[after - 1].value) / static_cast<double>(f1 - f0);
                value = line[after - 1].value + static_cast<double>(u - f0) * slope;
                w = std::min(end, f1);
            }
            const stretch s = whole.part(u - at, w - u);
            // Its samples: its source's between the images of its source's ends, or the
            // timeline's for silence.
            const sound_ref& counted = s.was ? s.was : s.source;
            const auto image = [&](std::int64_t frame) {
                return counted && frame >= editor_frames(*counted) ? counted->frames() : song_sample(frame, rate());
            };
            const std::int64_t from = s.source ? s.from : u;
            const std::int64_t first = image(from), last = image(from + s.length);
            u = w;
            if (last <= first) continue;
            // The gain at each sample's own time; exactly 1 where the line rests at its value.
            sound_piece p{s.source, s.source ? first + s.shift : 0, last - first};
            p.pasted = s.pasted;
            if (slope != 0.0 || static_cast<float>(value) / unity_value != 1.0f) {
                const double into = static_cast<double>(first) * frames_per_sample - static_cast<double>(from);
                p.gain = (value + slope * into) / unity_value;
                p.slope = slope * frames_per_sample / unity_value;
            }
            add_piece(p);
        }
        at += whole.length;
    }
}

void song_model::cut(std::int64_t a, std::int64_t b) {
    change();
    const double m0 = bars_of(a), m1 = bars_of(b);
    clip_ = range(a, b);
    copy_points_with_levels(m0, m1);
    replace(a, b, {});
    // The sound on each side keeps its levels.
    const double before = line_value(m0), after = line_value(m1);
    const bool erased = delete_points(m0, m1);
    shift_points(m1, -(m1 - m0));
    keep_levels(m0, &before, after, erased);
    sample();
}

void song_model::copy(std::int64_t a, std::int64_t b) {
    clip_ = range(a, b);
    copy_points_with_levels(bars_of(a), bars_of(b));
}

stretches song_model::pasted_clip() const {
    stretches out = clip_;
    for (stretch& s : out) s.pasted = true;
    return out;
}

void song_model::paste_at(std::int64_t cursor) {
    change();
    const double at = bars_of(cursor), around = line_value(at);
    const bool shapes = shaped() || !clip_points_.empty();
    const std::int64_t n = frames();
    replace(cursor, cursor, pasted_clip());
    const double length = bars_of(frames() - n);
    shift_points(at, length);
    paste_points(at, at + length);
    keep_paste_levels(at, length, around, around, shapes);
    sample();
}

void song_model::paste_over(std::int64_t a, std::int64_t b) {
    change();
    const double m0 = bars_of(a), m1 = bars_of(b), left = line_value(m0), right = line_value(m1);
    const bool shapes = shaped() || !clip_points_.empty();
    const std::int64_t n = frames();
    std::int64_t clip = 0;
    for (const stretch& s : clip_) clip += s.length;
    replace(a, b, pasted_clip());
    shift_points(m1, bars_of(frames() - n));
    paste_points(m0, m1);
    keep_paste_levels(m0, bars_of(clip), left, right, shapes);
    sample();
}

void song_model::insert_silence(std::int64_t a, std::int64_t b) {
    change();
    replace(a, a, {stretch{nullptr, 0, b - a, nullptr, 0}});
    shift_points(bars_of(a), bars_of(b) - bars_of(a));
    sample();
}

void song_model::trim(std::int64_t a, std::int64_t b) {
    change();
    now_.timeline = range(a, b);
    // The kept sound keeps its levels at both ends.
    const double m0 = bars_of(a), m1 = bars_of(b), first = line_value(m0), last = line_value(m1);
    const bool erased_before = delete_points(0.0, m0);
    const bool erased_after = delete_points(m1, last_time);
    shift_points(m0, -m0);
    keep_levels(0.0, nullptr, first, erased_before);
    keep_levels(m1 - m0, nullptr, last, erased_after);
    sample();
}

void song_model::fade(bool in, std::int64_t a, std::int64_t b) {
    change();
    // From silence up to the level just after the range, or down from the one just before
    // it; a guard point half an ε outside keeps the level there.
    const double m0 = bars_of(a), m1 = bars_of(b);
    const double before = line_value(m0 - epsilon), after = line_value(m1 + epsilon);
    delete_points(m0, m1);
    add_point(m0, in ? 0.0 : before);
    add_point(m0 + (m1 - m0), in ? after : 0.0);
    if (in)
        add_point(m0 - epsilon / 2, before);
    else
        add_point(m1 + epsilon / 2, after);
    sample();
}

void song_model::undo() {
    if (!undo_ready_ || !undo_) return;
    now_ = *undo_;
    undo_ready_ = false;
    sample();
}

void song_model::rest_on(sound_ref saved, bool undo_kept, const std::vector<carried>& copied) {
    // An undo step taken back later brings the song's sound before the save: as the saved
    // version where that was copied, so that the next save may copy it again.
    if (undo_kept && undo_) undo_->timeline = carry(undo_->timeline, saved, copied);
    base_ = saved;
    unsaved_.clear();
    now_ = {{stretch{saved, 0, editor_frames(*saved), nullptr, 0}},
            {{first_time, unity_value}, {last_time, unity_value}}};
    if (!undo_kept) {
        undo_.reset();
        undo_ready_ = false;
    }
    sample();
    saved_ = pieces_;
}

stretches song_model::carry(const stretches& timeline, const sound_ref& saved,
                            const std::vector<carried>& copied) const {
    // The first editor frame whose image is the base's sample `sample` or a later one.
    const auto frame_at = [&](std::int64_t sample) {
        std::int64_t f = sample * 44100 / rate();
        while (f > 0 && song_sample(f - 1, rate()) >= sample) --f;
        while (song_sample(f, rate()) < sample) ++f;
        return f;
    };
    // The frames whose samples lie within [from, to): at a higher rate a frame's image may
    // skip a sample, and then the last is left out.
    const auto frames_of = [&](const carried& k) {
        std::int64_t b = frame_at(k.to);
        if (k.to < base_->frames() && song_sample(b, rate()) > k.to) --b;
        return std::pair{frame_at(k.from), b};
    };
    stretches out;
    for (const stretch& s : timeline) {
        if (s.source != base_ || s.was) {
            out.push_back(s);
            continue;
        }
        std::int64_t at = s.from;
        const std::int64_t end = s.from + s.length;
        while (at < end) {
            const carried* c = nullptr;
            std::int64_t next = end;
            for (const carried& k : copied) {
                const auto [a, b] = frames_of(k);
                if (a <= at && at < b) c = &k, next = std::min(end, b);
                if (a > at) next = std::min(next, a);
            }
            stretch part = s.part(at - s.from, next - at);
            if (c) part.source = saved, part.was = base_, part.shift = c->at - c->from;
            out.push_back(part);
            at = next;
        }
    }
    return out;
}

void song_model::saved_otherwise(std::int64_t from, std::int64_t to) {
    std::int64_t start = 0;
    for (const sound_piece& p : pieces_) {
        const std::int64_t a = std::max(from, start), b = std::min(to, start + p.length);
        if (a < b && p.source == base_) unsaved_.emplace_back(p.first + (a - start), p.first + (b - start));
        start += p.length;
    }
    std::sort(unsaved_.begin(), unsaved_.end());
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

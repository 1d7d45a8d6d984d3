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

// Points within 1.5 ε of the range go; never the line's ends.
void song_model::delete_points(double from, double to) {
    from -= 1.5 * epsilon;
    to += 1.5 * epsilon;
    volume_line& p = now_.line;
    p.erase(
        std::remove_if(p.begin() + 1, p.end() - 1, [&](const line_point& q) { return q.time >= from && q.time < to; }),
        p.end() - 1);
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
            const auto image = [&](std::int64_t frame) {
                return s.source && frame >= editor_frames(*s.source) ? s.source->frames() : song_sample(frame, rate());
            };
            const std::int64_t from = s.source ? s.from : u;
            const std::int64_t first = image(from), last = image(from + s.length);
            u = w;
            if (last <= first) continue;
            // The gain at each sample's own time; exactly 1 where the line rests at its value.
            sound_piece p{s.source, s.source ? first : 0, last - first};
            if (slope != 0.0 || static_cast<float>(value) / unity_value != 1.0f) {
                const double into = static_cast<double>(first) * frames_per_sample - static_cast<double>(from);
                p.gain = (value + slope * into) / unity_value;
                p.slope = slope * frames_per_sample / unity_value;
            }
            pieces_.push_back(p);
        }
        at += whole.length;
    }
}

void song_model::cut(std::int64_t a, std::int64_t b) {
    change();
    clip_ = range(a, b);
    copy_points(bars_of(a), bars_of(b));
    replace(a, b, {});
    delete_points(bars_of(a), bars_of(b));
    shift_points(bars_of(b), -(bars_of(b) - bars_of(a)));
    sample();
}

void song_model::copy(std::int64_t a, std::int64_t b) {
    clip_ = range(a, b);
    copy_points(bars_of(a), bars_of(b));
}

void song_model::paste_at(std::int64_t cursor) {
    change();
    const std::int64_t n = frames();
    replace(cursor, cursor, clip_);
    shift_points(bars_of(cursor), bars_of(frames() - n));
    paste_points(bars_of(cursor), bars_of(cursor) + bars_of(frames() - n));
    sample();
}

void song_model::paste_over(std::int64_t a, std::int64_t b) {
    change();
    const std::int64_t n = frames();
    replace(a, b, clip_);
    shift_points(bars_of(b), bars_of(frames() - n));
    paste_points(bars_of(a), bars_of(b));
    sample();
}

void song_model::insert_silence(std::int64_t a, std::int64_t b) {
    change();
    replace(a, a, {stretch{nullptr, 0, b - a}});
    shift_points(bars_of(a), bars_of(b) - bars_of(a));
    sample();
}

void song_model::trim(std::int64_t a, std::int64_t b) {
    change();
    now_.timeline = range(a, b);
    delete_points(0.0, bars_of(a));
    delete_points(bars_of(b), last_time);
    shift_points(bars_of(a), -bars_of(a));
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

void song_model::rest_on(sound_ref saved, bool undo_kept) {
    base_ = saved;
    now_ = {{stretch{saved, 0, editor_frames(*saved)}}, {{first_time, unity_value}, {last_time, unity_value}}};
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

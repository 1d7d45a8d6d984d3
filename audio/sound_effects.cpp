/*
 * Holds equalizer and reverb settings behind one mutex and shapes sample buffers with them.
 * Setters clamp values and mark the design dirty. shape, under the same lock, redesigns the ten
 * cascaded peaking filters and the per-channel delay lines when dirty or when rate or channels
 * change, then runs each sample through the filters and then the delay. Both process overloads go
 * through shape.
 */
#include "audio/sound_effects.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace technik {

void sound_effects::set_equalizer(const std::array<int, bands>& gains) {
    std::lock_guard guard(mutex_);
    // 0 designs as -12 dB, 500 as flat, 1000 as +12 dB.
    for (int i = 0; i < bands; ++i) gains_[i] = std::clamp(gains[i], 0, 1000);
    dirty_ = true;
}

void sound_effects::set_equalizer_on(bool on) {
    std::lock_guard guard(mutex_);
    // A switch needs no redesign, so dirty_ stays and filter state carries on.
    equalizer_on_ = on;
}

void sound_effects::set_reverb(int number) {
    std::lock_guard guard(mutex_);
    reverb_ = std::clamp(number, 0, 8);
    dirty_ = true;
}

void sound_effects::set_reverb_on(bool on) {
    std::lock_guard guard(mutex_);
    reverb_on_ = on;
}

void sound_effects::copy_settings_from(sound_effects& other) {
    // scoped_lock takes both mutexes without two opposite copies locking each other out.
    std::scoped_lock guard(mutex_, other.mutex_);
    gains_ = other.gains_;
    equalizer_on_ = other.equalizer_on_;
    reverb_ = other.reverb_;
    reverb_on_ = other.reverb_on_;
    dirty_ = true;
}

void sound_effects::design(int rate, int channels) {
    rate_ = rate;
    channels_ = channels;
    // Peaking filters an octave wide around each band's centre.
    for (int i = 0; i < bands; ++i) {
        // Band i centres on 40 times 2 to the i Hz, capped at 0.45 of the rate: at 44100 Hz band 9
        // gives 19845 Hz, not 20480.
        const double f = std::min(40.0 * std::pow(2.0, i), rate * 0.45);
        const double gain_db = (gains_[i] - 500) / 500.0 * 12.0;
        const double a = std::pow(10.0, gain_db / 40.0);
        const double w = 2 * M_PI * f / rate;
        // sin(w) over 2Q, with Q 1.41.
        const double alpha = std::sin(w) / (2 * 1.41);
        const double a0 = 1 + alpha / a;
        filters_[i] = {(1 + alpha * a) / a0, -2 * std::cos(w) / a0, (1 - alpha * a) / a0, -2 * std::cos(w) / a0,
                       (1 - alpha / a) / a0};
    }
    // A redesign clears every filter's memory and the delay lines.
    states_.assign(static_cast<std::size_t>(channels), {});
    // Rooms grow with the number: 40 ms to 180 ms of delay, more feedback for larger rooms.
    const std::size_t delay = static_cast<std::size_t>(rate * (0.02 + 0.02 * reverb_));
    // Room 1 at 44100 Hz: 0.04 times 44100 is 1764 samples. The max keeps the line non-empty for
    // the modulo in reverb_sample.
    echo_.assign(static_cast<std::size_t>(channels), std::vector<double>(std::max<std::size_t>(delay, 1), 0.0));
    echo_at_.assign(static_cast<std::size_t>(channels), 0);
    echo_feedback_ = reverb_ > 0 ? 0.25 + 0.05 * reverb_ : 0;
    dirty_ = false;
}

double sound_effects::reverb_sample(double in, int channel) {
    auto& line = echo_[channel];
    std::size_t& at = echo_at_[channel];
    // The output adds 0.6 of the value from one delay ago; the line stores the input plus that
    // value times the feedback (0.30 to 0.65), so echoes fade each pass.
    const double out = in + line[at] * 0.6;
    line[at] = in + line[at] * echo_feedback_;
    at = (at + 1) % line.size();
    return out;
}

bool sound_effects::equalizing() const {
    return equalizer_on_ && !std::all_of(gains_.begin(), gains_.end(), [](int g) { return g == 500; });
}

bool sound_effects::neutral() {
    std::lock_guard guard(mutex_);
    // equalizing and reverberating do not lock; they run only under mutex_.
    return !equalizing() && !reverberating();
}

template <typename value>
void sound_effects::shape(value* samples, std::size_t frames, int channels, int rate) {
    std::lock_guard guard(mutex_);
    // The design runs before the early return, so it matches the settings even when nothing is
    // shaped.
    if (dirty_ || rate != rate_ || channels != channels_) design(rate, channels);
    const bool eq = equalizing();
    const bool reverb = reverberating();
    if (!eq && !reverb) return;
    for (std::size_t f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) {
            double v = samples[f * channels + c];
            if (eq) {
                for (int b = 0; b < bands; ++b) {
                    const biquad& q = filters_[b];
                    // Each channel keeps its own state per band; the bands run in series.
                    filter_state& s = states_[c][b];
                    const double y = q.b0 * v + q.b1 * s.x1 + q.b2 * s.x2 - q.a1 * s.y1 - q.a2 * s.y2;
                    s.x2 = s.x1;
                    s.x1 = v;
                    s.y2 = s.y1;
                    s.y1 = y;
                    v = y;
                }
            }
            if (reverb) v = reverb_sample(v, c);
            // Doubles are written back unclipped; 16-bit values are rounded and clamped to
            // -32768..32767.
            if constexpr (std::is_same_v<value, double>)
                samples[f * channels + c] = v;
            else
                samples[f * channels + c] = static_cast<std::int16_t>(std::clamp(std::lround(v), -32768L, 32767L));
        }
    }
}

void sound_effects::process(std::int16_t* samples, std::size_t frames, int channels, int rate) {
    shape(samples, frames, channels, rate);
}

void sound_effects::process(double* samples, std::size_t frames, int channels, int rate) {
    shape(samples, frames, channels, rate);
}

}  // namespace technik

#pragma once
// The engine's sound shaping, applied to every period it plays: a ten-band equalizer
// (octaves from 40 Hz to 20480 Hz, gains 0..1000 with 500 flat, about +-12 dB at the ends)
// and a reverb whose number picks the room (0: none). Both can be switched off. Setters may
// run on another thread than `process`.
#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace technik {

class sound_effects {
public:
    static constexpr int bands = 10;

    void set_equalizer(const std::array<int, bands>& gains);
    void set_equalizer_on(bool on);
    void set_reverb(int number);
    void set_reverb_on(bool on);
    // Takes the other's gains, reverb and switches (not its filter state).
    void copy_settings_from(sound_effects& other);

    // True when the settings change no sample: the equalizer flat or off, no reverb or it off.
    bool neutral();
    // Shapes interleaved 16-bit samples in place.
    void process(std::int16_t* samples, std::size_t frames, int channels, int rate);
    // The same for samples of any width as doubles (-1 to 1 for full scale), not clipped.
    void process(double* samples, std::size_t frames, int channels, int rate);

private:
    struct biquad {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    };
    struct filter_state {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    };
    void design(int rate, int channels);
    bool equalizing() const;
    bool reverberating() const { return reverb_on_ && reverb_ > 0; }
    template <typename value>
    void shape(value* samples, std::size_t frames, int channels, int rate);
    double reverb_sample(double in, int channel);

    std::mutex mutex_;
    std::array<int, bands> gains_{500, 500, 500, 500, 500, 500, 500, 500, 500, 500};
    bool equalizer_on_ = true;
    int reverb_ = 0;
    bool reverb_on_ = true;
    bool dirty_ = true;
    int rate_ = 0;
    int channels_ = 0;
    std::array<biquad, bands> filters_{};
    std::vector<std::array<filter_state, bands>> states_;
    // Reverb: one feedback delay line per channel.
    std::vector<std::vector<double>> echo_;
    std::vector<std::size_t> echo_at_;
    double echo_feedback_ = 0;
};

}  // namespace technik

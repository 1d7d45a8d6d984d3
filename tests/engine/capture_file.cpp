/*
 * Opens a capture WAV through libsndfile into interleaved 16-bit samples, or reads only its header
 * frame count. It then measures how strongly one frequency sounds in the left channel, block by
 * block. The first and last block reaching a level bound where a tone starts and stops.
 * stereo_tone builds a sine with both channels equal.
 */
#include "tests/engine/capture_file.h"

#include <sndfile.h>

#include <cmath>

namespace orvix::test {

captured_sound read_capture(const std::string& native_path) {
    captured_sound out;
    SF_INFO info{};
    SNDFILE* file = sf_open(native_path.c_str(), SFM_READ, &info);
    if (!file) return out;
    out.rate = info.samplerate;
    out.channels = info.channels;
    out.samples.resize(static_cast<std::size_t>(info.frames * info.channels));
    const sf_count_t got = sf_readf_short(file, out.samples.data(), info.frames);
    // sf_readf_short can return fewer frames than the header counted, so the vector is trimmed to
    // what was actually read.
    out.samples.resize(static_cast<std::size_t>(got * info.channels));
    sf_close(file);
    return out;
}

std::size_t capture_frames(const std::string& native_path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(native_path.c_str(), SFM_READ, &info);
    if (!file) return 0;
    sf_close(file);
    return static_cast<std::size_t>(info.frames);
}

std::vector<double> tone_envelope(const captured_sound& sound, double hz, int block_ms) {
    std::vector<double> levels;
    // Samples per block: at 48000 Hz and 10 ms, 48000*10/1000 = 480; the loop below drops any
    // trailing partial block.
    const std::size_t block = static_cast<std::size_t>(sound.rate) * block_ms / 1000;
    if (block == 0) return levels;
    const double coefficient = 2 * std::cos(2 * M_PI * hz / sound.rate);
    // A Hann window keeps a neighbouring tone from leaking into the level.
    std::vector<double> window(block);
    double window_sum = 0;
    for (std::size_t i = 0; i < block; ++i) window_sum += window[i] = 0.5 - 0.5 * std::cos(2 * M_PI * i / block);
    for (std::size_t start = 0; start + block <= sound.frames(); start += block) {
        double s1 = 0, s2 = 0;
        for (std::size_t i = 0; i < block; ++i) {
            // Only the left channel feeds the filter, taken from the first interleaved sample of
            // each frame.
            const double s = window[i] * sound.samples[(start + i) * sound.channels] + coefficient * s1 - s2;
            s2 = s1;
            s1 = s;
        }
        // Squared magnitude of the bin from the final two filter states, clamped at zero against
        // rounding.
        const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
        // Doubling and dividing by the window sum gives amplitude, so a sine of amplitude A
        // filling the block yields about A.
        levels.push_back(2 * std::sqrt(std::max(power, 0.0)) / window_sum);
    }
    return levels;
}

int first_block_at(const std::vector<double>& envelope, double level) {
    for (std::size_t i = 0; i < envelope.size(); ++i)
        if (envelope[i] >= level) return static_cast<int>(i);
    return -1;
}

int last_block_at(const std::vector<double>& envelope, double level) {
    // `i-- > 0` visits size-1 down to 0 and ends at once on an empty envelope without unsigned
    // wraparound.
    for (std::size_t i = envelope.size(); i-- > 0;)
        if (envelope[i] >= level) return static_cast<int>(i);
    return -1;
}

std::vector<std::int16_t> stereo_tone(double hz, int rate, double seconds, double amplitude) {
    std::vector<std::int16_t> out;
    // Fractional frames are truncated, so 44100 Hz for 0.5 s gives 22050 frames.
    const auto frames = static_cast<std::size_t>(rate * seconds);
    out.reserve(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        const auto v = static_cast<std::int16_t>(std::lround(amplitude * std::sin(2 * M_PI * hz * i / rate)));
        out.push_back(v);
        out.push_back(v);
    }
    return out;
}

}  // namespace orvix::test

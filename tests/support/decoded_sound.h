#pragma once
// Songs decoded as the engine decodes them (and as ffmpeg does), and their level, for tests that compare what a
// save kept.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio/audio_source.h"
#include "tests/support/command_output.h"

namespace orvix::test {

// Every sample of a song, interleaved; empty when it cannot be decoded.
inline std::vector<std::int16_t> decoded_samples(const std::string& native_path) {
    auto source = technik::open_audio(native_path);
    return source ? technik::read_all(*source) : std::vector<std::int16_t>{};
}

// Every sample of a song as ffmpeg decodes it, interleaved.
inline std::vector<std::int16_t> ffmpeg_decoded(const std::string& native_path) {
    const std::string bytes = run("ffmpeg -v error -i " + quoted(native_path) + " -f s16le -");
    std::vector<std::int16_t> out(bytes.size() / 2);
    std::memcpy(out.data(), bytes.data(), out.size() * 2);
    return out;
}

// Root mean square of samples [from, to), or of their difference from `minus`.
inline double rms(const std::vector<std::int16_t>& a, std::size_t from, std::size_t to,
                  const std::vector<std::int16_t>* minus = nullptr) {
    double sum = 0;
    for (std::size_t i = from; i < to && i < a.size(); ++i) {
        const double v = a[i] - (minus && i < minus->size() ? (*minus)[i] : 0);
        sum += v * v;
    }
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
}

// Where the sound a trim kept lies in a decoding of the song before it: the frame within `spf`
// of `guess` from which the middle of `kept` follows within a rounding step; -1 when there is
// none.
inline std::int64_t kept_from(const std::vector<std::int16_t>& before, const std::vector<std::int16_t>& kept,
                              int channels, std::int64_t guess, std::int64_t spf) {
    const auto close = [](int a, int b) { return std::abs(a - b) <= 1; };
    const auto middle = static_cast<std::ptrdiff_t>(kept.size() / 2 / channels * channels);
    const std::ptrdiff_t count = std::min<std::ptrdiff_t>(8192, std::ssize(kept) - middle);
    for (std::int64_t at = std::max<std::int64_t>(0, guess - spf); at <= guess + spf; ++at) {
        const auto there = static_cast<std::ptrdiff_t>(at * channels) + middle;
        if (there + count <= std::ssize(before) &&
            std::equal(kept.begin() + middle, kept.begin() + middle + count, before.begin() + there, close))
            return at;
    }
    return -1;
}

// Samples of `after` from frame `from` to `to` that differ by more than a rounding step from
// `before`'s, `offset` frames later.
inline std::int64_t differing_samples(const std::vector<std::int16_t>& before, const std::vector<std::int16_t>& after,
                                      int channels, std::int64_t offset, std::int64_t from, std::int64_t to) {
    std::int64_t count = 0;
    for (std::int64_t i = from * channels; i < to * channels; ++i)
        count +=
            std::abs(after[static_cast<std::size_t>(i)] - before[static_cast<std::size_t>(i + offset * channels)]) > 1;
    return count;
}

}  // namespace orvix::test

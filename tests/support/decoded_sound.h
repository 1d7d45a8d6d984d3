#pragma once
// Songs decoded as the engine decodes them (and as ffmpeg does), and their level, for tests that compare what a
// save kept.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "audio/audio_source.h"
#include "tests/support/command_output.h"

namespace orvix::test {

// Every sample of a song, interleaved; empty when it cannot be decoded.
inline std::vector<std::int16_t> decoded_samples(const std::string& native_path) {
    std::vector<std::int16_t> all;
    auto source = technik::open_audio(native_path);
    if (!source) return all;
    std::vector<std::int16_t> block(4096 * source->channels());
    for (std::size_t n; (n = source->read(block.data(), 4096)) > 0;)
        all.insert(all.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n * source->channels()));
    return all;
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

}  // namespace orvix::test

#pragma once
// Bytes of small binary files that tests write: little-endian numbers and WAV files.
#include <cstdint>
#include <string>
#include <vector>

namespace orvix::test {

// The low `bytes` bytes of a value, least significant first.
inline std::string little_endian(std::uint32_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

// 16-bit samples as the bytes of a WAV file's data chunk.
inline std::string pcm_bytes(const std::vector<std::int16_t>& samples) {
    return std::string(reinterpret_cast<const char*>(samples.data()), samples.size() * 2);
}

// A RIFF WAVE file: an optional chunk first, then "fmt " (format tag, channels, rate, bits)
// and a "data" chunk that declares `declared` bytes (-1: the size of `data`) before `data`.
inline std::string wave_bytes(int tag, int channels, int rate, int bits, const std::string& data,
                              std::int64_t declared = -1, const std::string& extra_chunk = "") {
    const std::uint32_t size = declared < 0 ? static_cast<std::uint32_t>(data.size()) : static_cast<std::uint32_t>(declared);
    const std::string fmt = little_endian(tag, 2) + little_endian(channels, 2) + little_endian(rate, 4) +
                            little_endian(rate * channels * bits / 8, 4) + little_endian(channels * bits / 8, 2) +
                            little_endian(bits, 2);
    const std::string body = "WAVE" + extra_chunk + "fmt " + little_endian(16, 4) + fmt + "data" +
                             little_endian(size, 4) + data;
    return "RIFF" + little_endian(static_cast<std::uint32_t>(body.size()), 4) + body;
}

}  // namespace orvix::test

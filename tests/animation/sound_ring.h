#pragma once
// An engine sample ring in the test's own memory: the two counters, then the ring.
#include <cstdint>
#include <cstring>
#include <vector>

namespace orvix::test {

struct sound_ring {
    static constexpr int width = 4 * 4096;
    std::uint32_t written = 0;
    std::uint32_t offset = 0;
    unsigned char bytes[width] = {};

    unsigned char* ring() { return bytes; }
    // Appends interleaved stereo frames as the engine does.
    void push(const std::vector<std::int16_t>& stereo) {
        const auto* from = reinterpret_cast<const unsigned char*>(stereo.data());
        for (std::size_t i = 0; i < stereo.size() * 2; ++i) {
            bytes[offset] = from[i];
            offset = (offset + 1) % width;
        }
        written += static_cast<std::uint32_t>(stereo.size() * 2);
    }
    // `frames` stereo frames: left at +level, right at -level.
    static std::vector<std::int16_t> block(int frames, std::int16_t left, std::int16_t right) {
        std::vector<std::int16_t> out;
        for (int i = 0; i < frames; ++i) out.push_back(left), out.push_back(right);
        return out;
    }
};

}  // namespace orvix::test

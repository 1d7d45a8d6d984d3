#pragma once
// The engine's sample ring as the visualisation reads it: 16-bit stereo frames at 44100 Hz;
// the 32-bit word 8 bytes before the ring counts the bytes written so far, the word 4 bytes
// before it is the offset where the next byte goes.
#include <cstdint>
#include <vector>

namespace animation {

constexpr int ring_rate = 44100;
constexpr int ring_channels = 2;
constexpr int frame_bytes = 4;

struct sound_block {
    std::vector<std::int16_t> left, right;
    std::size_t size() const { return left.size(); }
};

// The newest `frames` frames before the write offset (silence where the ring holds fewer).
sound_block latest_frames(const unsigned char* ring, int ring_width, int frames);

// Takes what was written into the ring since the last take (at most one ring width).
class ring_reader {
public:
    // Starts after what the ring holds now.
    void start(const unsigned char* ring, int ring_width);
    // The new frames, interleaved left and right.
    std::vector<std::int16_t> take(const unsigned char* ring, int ring_width);

private:
    std::uint32_t seen_ = 0;
};

}  // namespace animation

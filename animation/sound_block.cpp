/*
 * Reads stereo frames out of the engine's sample ring, using the byte count and write offset
 * stored just before it. latest_frames copies the newest frames into separate left and right
 * blocks. ring_reader hands out only what arrived since its previous call. Both go through
 * usable_width, which trims the ring to whole frames, and frame_at, which steps back from the
 * write offset with wraparound.
 */
#include "animation/sound_block.h"

#include <algorithm>
#include <cstring>

namespace animation {
namespace {

std::uint32_t word_before(const unsigned char* ring, int bytes_before) {
    std::uint32_t value;
    // memcpy reads the word without needing any alignment.
    std::memcpy(&value, ring - bytes_before, sizeof value);
    return value;
}

// A usable ring: a whole number of frames wide.
int usable_width(const unsigned char* ring, int ring_width) {
    if (!ring || ring_width < frame_bytes) return 0;
    return ring_width - ring_width % frame_bytes;
}

// The interleaved frame that ends `back` frames before the offset.
void frame_at(const unsigned char* ring, int width, std::uint32_t offset, int back, std::int16_t& l, std::int16_t& r) {
    const int frames = width / frame_bytes;
    // Wraps the frame index both ways: with 4 frames and the offset at frame 1, back 1 gives frame
    // 0 and back 2 gives frame 3.
    const int at = ((static_cast<int>(offset % static_cast<std::uint32_t>(width)) / frame_bytes - back) % frames + frames) % frames;
    std::memcpy(&l, ring + at * frame_bytes, 2);
    std::memcpy(&r, ring + at * frame_bytes + 2, 2);
}

}  // namespace

sound_block latest_frames(const unsigned char* ring, int ring_width, int frames) {
    sound_block block;
    block.left.assign(static_cast<std::size_t>(std::max(frames, 0)), 0);
    block.right = block.left;
    const int width = usable_width(ring, ring_width);
    if (!width) return block;
    const std::uint32_t written = word_before(ring, 8);
    const std::uint32_t offset = word_before(ring, 4);
    const int available = static_cast<int>(std::min<std::uint32_t>(written / frame_bytes, width / frame_bytes));
    const int take = std::min(frames, available);
    for (int i = 0; i < take; ++i)
        frame_at(ring, width, offset, take - i, block.left[frames - take + i], block.right[frames - take + i]);
    return block;
}

void ring_reader::start(const unsigned char* ring, int ring_width) {
    seen_ = usable_width(ring, ring_width) ? word_before(ring, 8) : 0;
}

std::vector<std::int16_t> ring_reader::take(const unsigned char* ring, int ring_width) {
    std::vector<std::int16_t> out;
    const int width = usable_width(ring, ring_width);
    if (!width) return out;
    const std::uint32_t written = word_before(ring, 8);
    const std::uint32_t offset = word_before(ring, 4);
    // The unsigned subtraction also holds across the counter's wrap, and more than a ring width of
    // new bytes is cut to one width; seen 100 and written 120 give 20 bytes, 5 frames.
    const std::uint32_t fresh = std::min<std::uint32_t>(written - seen_, static_cast<std::uint32_t>(width));
    seen_ = written;
    const int frames = static_cast<int>(fresh / frame_bytes);
    out.resize(static_cast<std::size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i) frame_at(ring, width, offset, frames - i, out[2 * i], out[2 * i + 1]);
    return out;
}

}  // namespace animation

#pragma once
// The Xing or Info tag that encoders write into a silent first frame: how many frames and
// bytes the song has and a table for seeking, and in LAME's extension the encoder delay and
// padding that a gapless decoder leaves out, the music's length and CRC-16s over the music and
// over the tag itself.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "audio/mp3_frames.h"

namespace technik {

struct mp3_info_tag {
    bool constant = false;              // "Info": every frame at one bit rate
    int frames_at = -1, bytes_at = -1;  // the fields' offsets in the frame; -1 when it has none
    int toc_at = -1;                    // the table of contents: 100 bytes
    int lame_at = -1;                   // LAME's extension
    int delay = -1, padding = -1;       // samples, from LAME's extension
};

// The tag of a frame that holds no sound; none for a VBRI frame, which says no delay.
std::optional<mp3_info_tag> read_mp3_info_tag(std::span<const unsigned char> frame, const mp3_frame& f);

// CRC-16 as LAME's extension uses it (polynomial 0x8005, bits in reverse, starting at 0).
std::uint16_t lame_crc16(std::span<const unsigned char> bytes);

// Mends the tag of a song whose audio frames (the bytes after the tag's frame up to the
// last frame) `before` became `after`, `frames_added` more of them, with a new encoder delay
// and padding. Each count moves by as much as the song did, so a count by another rule stays
// true to it; the music length and CRCs are written where the previous ones were right.
void update_mp3_info_tag(std::span<unsigned char> frame, const mp3_info_tag& tag, std::span<const unsigned char> before,
                         std::span<const unsigned char> after, long frames_added, int delay, int padding);

}  // namespace technik

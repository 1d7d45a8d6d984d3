#pragma once
// The Xing or Info tag that encoders write into a silent first frame: how many frames and
// bytes the song has and a table for seeking, and in LAME's extension the encoder delay and
// padding that a gapless decoder leaves out, the music's length and CRC-16s over the music and
// over the tag itself.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "audio/mp3_frames.h"

namespace technik {

struct mp3_info_tag {
    bool constant = false;              // "Info": every frame at one bit rate
    int frames_at = -1, bytes_at = -1;  // the fields' offsets in the frame; -1 when it has none
    int toc_at = -1;                    // the table of contents: 100 bytes
    int lame_at = -1;                   // LAME's extension
    int delay = -1, padding = -1;       // samples, from LAME's extension
    int quality = -1;                   // LAME's: 100 - 10 * its VBR quality - its speed
    // From LAME's extension: its rate control (1 constant, 2 average, 3 to 6 variable, 8 and 9
    // constant and average in two passes), and the bit rate it aimed at (the least for a
    // variable rate).
    int method = 0, kbps = 0;
    // The extension names LAME as its encoder: the quality is on LAME's scale.
    bool by_lame = false;
};

// The tag of a frame that holds no sound; none for a VBRI frame, which says no delay.
std::optional<mp3_info_tag> read_mp3_info_tag(std::span<const unsigned char> frame, const mp3_frame& f);

// CRC-16 as LAME's extension uses it (polynomial 0x8005, bits in reverse, starting at 0).
std::uint16_t lame_crc16(std::span<const unsigned char> bytes, std::uint16_t crc = 0);

// What a song became: its audio frames (the bytes after the tag's frame up to the last
// frame) `before` became `after`, where the frames begin at `offsets`; the tag's frame was
// `frame_before`; with a new encoder delay and padding.
struct mp3_stream_change {
    std::span<const unsigned char> before;
    std::vector<std::span<const unsigned char>> after;  // one part after another
    std::span<const std::size_t> offsets;
    std::span<const unsigned char> frame_before;
    long frames_added = 0;
    int delay = 0, padding = 0;
    // The music CRCs of `before` and `after`, when counted already.
    std::optional<std::uint16_t> crc_before, crc_after;
};

// The bytes of parts one after another.
std::size_t size_of(std::span<const std::span<const unsigned char>> parts);

// How many bytes the tag's frame and the audio frames grew by.
std::int64_t stream_growth(std::size_t frame_size, const mp3_stream_change& change);

// The big-endian field of `count` bytes at `at`, as the tags hold their numbers.
std::uint32_t get_be(std::span<const unsigned char> bytes, int at, int count);
void put_be(std::span<unsigned char> bytes, int at, int count, std::uint32_t value);

// Mends the tag of a song that changed so. Each count moves by as much as the song did, so a
// count by another rule stays true to it; the table of contents is made anew from the
// frames' places; the music length and CRCs are written where the previous ones were right.
void update_mp3_info_tag(std::span<unsigned char> frame, const mp3_info_tag& tag, const mp3_stream_change& change);

}  // namespace technik

#pragma once
// The four bytes that begin every MPEG audio frame, decoded once for all who read them: the
// search for the first frame, the frame list a save copies from, and what an encode of a new
// version takes over (its bit rate and channel mode).
#include <cstdint>
#include <optional>
#include <string_view>

namespace technik {

// A channel mode as frame headers name it; also what an encode is asked to use.
enum class mp3_mode { unknown, stereo, joint_stereo, dual_channel, mono };

// The mode of a header's two mode bits (libmpg123's frame info numbers them alike).
mp3_mode mp3_mode_of_bits(int bits);

// The encode job's name of a mode: "stereo", "joint", "dual" or "mono"; "" for unknown (the
// encoder chooses), and unknown for any other name.
std::string_view mp3_mode_name(mp3_mode mode);
mp3_mode mp3_mode_named(std::string_view name);

// The channel mode's two bits in a header's word.
constexpr std::uint32_t mp3_mode_bits = 0xC0;

// Every frame of a song keeps one: the flags come last, packed.
struct mp3_header {
    std::uint32_t word = 0;  // the four bytes, the first one highest
    int layer = 3;           // 1, 2 or 3
    int rate = 0;            // samples a second
    int size = 0;            // bytes of the whole frame; 0 for free format
    int kbps = 0;            // bit rate; 0 for free format
    int slot = 1;            // bytes of the padding slot
    mp3_mode mode = mp3_mode::stereo;
    bool mpeg1 = true;         // else MPEG-2 or 2.5
    bool crc = false;          // a CRC-16 follows the header
    bool free_format = false;  // no bit rate in the header: the size follows from the next one
    bool padded = false;

    int channels() const { return mode == mp3_mode::mono ? 1 : 2; }
    // Sync, version, layer and sample rate: equal within a stream.
    std::uint32_t stream() const { return word & 0xFFFE0C00; }
    // What the frames of one encoding share besides: the CRC flag, bit rate and channel mode
    // (not padding, mode extension or the other flags).
    std::uint32_t coding() const { return word & 0xFFFFFCC0; }
    // The same without the bit rate: what frames of a variable rate share.
    std::uint32_t format() const { return word & 0xFFFF0CC0; }
};

// The header at the start of `bytes` (4 bytes), when it is a valid one.
std::optional<mp3_header> parse_mp3_header(const unsigned char* bytes);

// The header at bit-rate index `index` (1 to 14), without padding; none for index 0 or 15.
std::optional<mp3_header> with_bit_rate_index(const mp3_header& header, int index);

// The lowest Layer III bit rate of MPEG-1 (else 2 and 2.5) that is no lower than `kbps`; 0
// when the version has none that high.
int standard_layer3_kbps(bool mpeg1, int kbps);

// The header's bit-rate index.
inline int bit_rate_index(const mp3_header& header) { return static_cast<int>(header.word >> 12 & 15); }

// Its four bytes at `out`.
void put_mp3_header(const mp3_header& header, unsigned char* out);

}  // namespace technik

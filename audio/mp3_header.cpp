/*
 * Decodes and rebuilds the four-byte MPEG audio frame header. parse_mp3_header rejects bad sync
 * and reserved fields, looks the bit rate and sample rate up in the tables below and works out the
 * frame's byte size. with_bit_rate_index edits the packed word and parses it again, so every
 * derived field follows the new index. The mode table serves both directions between header bits
 * and the encode job's names.
 */
#include "audio/mp3_header.h"

#include <array>
#include <cstddef>

namespace technik {
namespace {

// Kilobits per second by bit-rate index: MPEG-1 layers I, II, III; MPEG-2 and 2.5 layer I,
// then layers II and III.
constexpr std::array<std::array<int, 15>, 5> bit_rates{{
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
}};

// Hertz by version (2.5, reserved, 2, 1) and sample-rate index.
constexpr std::array<std::array<int, 3>, 4> sample_rates{{
    {11025, 12000, 8000},
    {0, 0, 0},
    {22050, 24000, 16000},
    {44100, 48000, 32000},
}};

struct mode_row {
    mp3_mode mode;
    std::string_view name;
};

// In the order of the header's mode bits.
constexpr std::array<mode_row, 4> modes{{
    {mp3_mode::stereo, "stereo"},
    {mp3_mode::joint_stereo, "joint"},
    {mp3_mode::dual_channel, "dual"},
    {mp3_mode::mono, "mono"},
}};

int frame_size(bool mpeg1, int layer, int kbps, int rate, bool padded) {
    const int bits_per_second = kbps * 1000;
    if (layer == 1) return (12 * bits_per_second / rate + (padded ? 1 : 0)) * 4;
    const int factor = layer == 3 && !mpeg1 ? 72 : 144;
    return factor * bits_per_second / rate + (padded ? 1 : 0);
}

void put_word(std::uint32_t word, unsigned char* out) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(word >> (24 - 8 * i) & 0xFF);
}

}  // namespace

mp3_mode mp3_mode_of_bits(int bits) {
    // Bits outside 0 to 3 give unknown rather than reading past the table.
    return bits >= 0 && bits < static_cast<int>(modes.size()) ? modes[static_cast<std::size_t>(bits)].mode
                                                              : mp3_mode::unknown;
}

std::string_view mp3_mode_name(mp3_mode mode) {
    for (const mode_row& row : modes)
        if (row.mode == mode) return row.name;
    return {};
}

mp3_mode mp3_mode_named(std::string_view name) {
    for (const mode_row& row : modes)
        if (row.name == name) return row.mode;
    return mp3_mode::unknown;
}

std::optional<mp3_header> parse_mp3_header(const unsigned char* b) {
    const std::uint32_t h = std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
    const int version = static_cast<int>(h >> 19 & 3);     // 3 is MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    const int layer_bits = static_cast<int>(h >> 17 & 3);  // 3 is layer I, 1 layer III
    const int rate_index = static_cast<int>(h >> 12 & 15);
    const int frequency = static_cast<int>(h >> 10 & 3);
    // Bit-rate index 0 (free format) passes this check; only index 15 is refused.
    if ((h & 0xFFE00000) != 0xFFE00000 || version == 1 || layer_bits == 0 || rate_index == 15 || frequency == 3)
        return std::nullopt;
    mp3_header header;
    header.word = h;
    header.mpeg1 = version == 3;
    header.layer = 4 - layer_bits;
    // The protection bit is inverted: 0 means a CRC follows.
    header.crc = (h >> 16 & 1) == 0;
    header.rate = sample_rates[static_cast<std::size_t>(version)][static_cast<std::size_t>(frequency)];
    header.mode = mp3_mode_of_bits(static_cast<int>(h >> 6 & 3));
    header.padded = (h >> 9 & 1) != 0;
    header.slot = header.layer == 1 ? 4 : 1;
    header.free_format = rate_index == 0;
    const int table = header.mpeg1 ? header.layer - 1 : header.layer == 1 ? 3 : 4;
    header.kbps = bit_rates[static_cast<std::size_t>(table)][static_cast<std::size_t>(rate_index)];
    if (!header.free_format)
        header.size = frame_size(header.mpeg1, header.layer, header.kbps, header.rate, header.padded);
    return header;
}

std::optional<mp3_header> with_bit_rate_index(const mp3_header& header, int index) {
    if (index < 1 || index > 14) return std::nullopt;
    // 0xF200 clears the bit-rate bits 12 to 15 and the padding bit 9; the reparse recomputes kbps
    // and size.
    const std::uint32_t word = (header.word & ~std::uint32_t{0xF200}) | static_cast<std::uint32_t>(index) << 12;
    unsigned char bytes[4];
    put_word(word, bytes);
    return parse_mp3_header(bytes);
}

int standard_layer3_kbps(bool mpeg1, int kbps) {
    // Example: an MPEG-1 request for 100 kbps gives 112, and anything above 320 gives 0. Column 0
    // is skipped by the standard > 0 test.
    for (const int standard : bit_rates[mpeg1 ? 2 : 4])
        if (standard > 0 && standard >= kbps) return standard;
    return 0;
}

void put_mp3_header(const mp3_header& header, unsigned char* out) { put_word(header.word, out); }

}  // namespace technik

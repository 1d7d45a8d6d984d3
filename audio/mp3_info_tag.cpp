/*
 * Finds the fields of a Xing or Info tag and LAME's extension in a frame that holds no sound, and
 * rewrites them after the audio behind it changes. read_mp3_info_tag records only where each field
 * lies. update_mp3_info_tag then adjusts those fields in place: it moves the counts by the change,
 * rebuilds the seek table from the new frame offsets, and rewrites delay, padding, length and
 * CRCs. lame_crc16 serves both the music CRC and the tag CRC.
 */
#include "audio/mp3_info_tag.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <utility>

namespace technik {
namespace {

// LAME's extension: 36 bytes, these at their offsets in it.
constexpr int lame_bytes = 36;
// All of these offsets fall before tag_crc_at, and the Xing fields lie before the extension, so
// the tag CRC covers every field rewritten here.
constexpr int method_at = 9;  // the low 4 bits
constexpr int kbps_at = 20;
constexpr int delay_padding_at = 21;  // 12 bits each
constexpr int music_length_at = 28;
constexpr int music_crc_at = 32;
constexpr int tag_crc_at = 34;  // over the frame's bytes before it

// Entry i: where the frame at i percent of the song begins, in 256ths of the stream from the
// tag's frame on.
void put_toc(std::span<unsigned char> toc, std::size_t tag_frame, const mp3_stream_change& change) {
    const std::size_t frames = change.offsets.size(), bytes = tag_frame + size_of(change.after);
    if (frames == 0 || bytes == 0) return;
    for (std::size_t i = 0; i < toc.size(); ++i) {
        // Entry i takes frame i * frames / 100, so with 200 frames entry 50 points at frame 100.
        // Adding tag_frame counts from the tag frame's start, and values at or past 256ths of the
        // whole are held at 255.
        const std::size_t at = tag_frame + change.offsets[i * frames / toc.size()];
        toc[i] = static_cast<unsigned char>(std::min<std::size_t>(255, at * 256 / bytes));
    }
}

}  // namespace

std::uint32_t get_be(std::span<const unsigned char> bytes, int at, int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | bytes[static_cast<std::size_t>(at) + static_cast<std::size_t>(i)];
    return value;
}

// Fills from the last byte back, shifting once per byte, so bits above `count` bytes are dropped.
void put_be(std::span<unsigned char> bytes, int at, int count, std::uint32_t value) {
    for (int i = count - 1; i >= 0; --i, value >>= 8)
        bytes[static_cast<std::size_t>(at) + static_cast<std::size_t>(i)] = value & 0xFF;
}

std::size_t size_of(std::span<const std::span<const unsigned char>> parts) {
    std::size_t size = 0;
    for (const auto& part : parts) size += part.size();
    return size;
}

std::int64_t stream_growth(std::size_t frame_size, const mp3_stream_change& change) {
    return static_cast<std::int64_t>(frame_size + size_of(change.after)) -
           static_cast<std::int64_t>(change.frame_before.size() + change.before.size());
}

std::optional<mp3_info_tag> read_mp3_info_tag(std::span<const unsigned char> frame, const mp3_frame& f) {
    const int at = f.size() == static_cast<int>(frame.size()) ? mp3_xing_at(frame.data(), f) : -1;
    if (at < 0 || at + 8 > static_cast<int>(frame.size())) return std::nullopt;
    const bool info = std::memcmp(frame.data() + at, "Info", 4) == 0;
    mp3_info_tag tag;
    tag.constant = info;
    const std::uint32_t flags = get_be(frame, at + 4, 4);
    int next = at + 8;
    // Flag bits 1, 2, 4 and 8 mark frames, bytes, the 100-byte table and quality, in that order.
    // std::exchange records each field's offset and moves `next` past it.
    if (flags & 1) tag.frames_at = std::exchange(next, next + 4);
    if (flags & 2) tag.bytes_at = std::exchange(next, next + 4);
    if (flags & 4) tag.toc_at = std::exchange(next, next + 100);
    if (flags & 8) tag.quality = static_cast<int>(get_be(frame, std::exchange(next, next + 4), 4));
    if (next + lame_bytes <= static_cast<int>(frame.size())) {
        tag.lame_at = next;
        // Example: the bytes 0x01 0x20 0x34 give a delay of 18 and a padding of 52.
        const std::uint32_t both = get_be(frame, next + delay_padding_at, 3);
        tag.delay = static_cast<int>(both >> 12);
        tag.padding = static_cast<int>(both & 0xFFF);
        tag.method = frame[static_cast<std::size_t>(next + method_at)] & 15;
        tag.kbps = frame[static_cast<std::size_t>(next + kbps_at)];
        const auto encoder = std::string_view(reinterpret_cast<const char*>(frame.data() + next), 4);
        tag.by_lame = encoder == "LAME" || encoder == "L3.9";
    }
    // Absent fields stay at -1 and pass this check.
    if (std::max({tag.frames_at, tag.bytes_at}) + 4 > static_cast<int>(frame.size())) return std::nullopt;
    return tag;
}

std::uint16_t lame_crc16(std::span<const unsigned char> bytes, std::uint16_t crc) {
    // A byte at a time from a table: the music CRC covers the whole song, twice a save.
    static const auto table = [] {
        std::array<std::uint16_t, 256> t{};
        for (unsigned n = 0; n < 256; ++n) {
            auto crc = static_cast<std::uint16_t>(n);
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 1) ? static_cast<std::uint16_t>(crc >> 1 ^ 0xA001) : static_cast<std::uint16_t>(crc >> 1);
            t[n] = crc;
        }
        return t;
    }();
    // Passing an earlier result as `crc` continues the CRC over the next part.
    for (unsigned char byte : bytes) crc = static_cast<std::uint16_t>(crc >> 8 ^ table[(crc ^ byte) & 0xFF]);
    return crc;
}

void update_mp3_info_tag(std::span<unsigned char> frame, const mp3_info_tag& tag, const mp3_stream_change& change) {
    const auto before = change.before, was = change.frame_before;
    const auto& after = change.after;
    // The tag's frame may have changed its size too.
    const std::int64_t grown = stream_growth(frame.size(), change);
    // Whether the tag's own CRC was right, before any field changes.
    const int lame = tag.lame_at;
    // Counted on frame_before at the tag's offsets; the tag CRC covers every frame byte ahead of
    // its own field.
    const bool tag_crc_right = lame >= 0 && lame_crc16(was.first(static_cast<std::size_t>(lame) + tag_crc_at)) ==
                                                get_be(was, lame + tag_crc_at, 2);
    if (tag.frames_at >= 0)
        put_be(frame, tag.frames_at, 4,
               static_cast<std::uint32_t>(get_be(frame, tag.frames_at, 4) + change.frames_added));
    if (tag.bytes_at >= 0)
        put_be(frame, tag.bytes_at, 4, static_cast<std::uint32_t>(get_be(frame, tag.bytes_at, 4) + grown));
    if (tag.toc_at >= 0) put_toc(frame.subspan(static_cast<std::size_t>(tag.toc_at), 100), frame.size(), change);
    if (lame < 0) return;
    // Only the low 12 bits of each fit in the field.
    if (change.delay != tag.delay || change.padding != tag.padding)
        put_be(frame, lame + delay_padding_at, 3,
               static_cast<std::uint32_t>(change.delay & 0xFFF) << 12 | (change.padding & 0xFFF));
    const std::uint32_t length = get_be(frame, lame + music_length_at, 4);
    if (length == was.size() + before.size())
        put_be(frame, lame + music_length_at, 4, static_cast<std::uint32_t>(frame.size() + size_of(after)));
    // Lazy, so the CRC over the whole new song is counted only when the old music CRC matches and
    // no value was given.
    const auto crc_after = [&] {
        if (change.crc_after) return *change.crc_after;
        std::uint16_t crc = 0;
        for (const auto& part : after) crc = lame_crc16(part, crc);
        return crc;
    };
    if (get_be(frame, lame + music_crc_at, 2) == (change.crc_before ? *change.crc_before : lame_crc16(before)))
        put_be(frame, lame + music_crc_at, 2, crc_after());
    // Written last, because every field written above lies before it and changes what it covers.
    if (tag_crc_right)
        put_be(frame, lame + tag_crc_at, 2, lame_crc16(frame.first(static_cast<std::size_t>(lame) + tag_crc_at)));
}

}  // namespace technik

/*
 * Rewrites the song length stated in each ID3v2 tag at the start of a file, and finds where those
 * tags end. Both entry points walk whole tags with is_tag_header and tag_size. with_song_length
 * hands each tag to one_tag and appends the bytes after the last whole tag unchanged. one_tag
 * scans the frames for the version's length id and gives the first one found a body of an encoding
 * byte 0 and the decimal milliseconds. It then patches that frame's size, the tag's body size, and
 * the footer's copy of the size.
 */
#include "audio/id3v2_length.h"

#include <cctype>

namespace technik {
namespace {

// Header and footer are each this long, so a tag with the footer flag counts it twice.
constexpr std::size_t header_size = 10;

std::int64_t syncsafe(const unsigned char* at) {
    // Each byte carries 7 bits with its top bit masked off; bytes 00 00 02 01 give 2 * 128 + 1 =
    // 257.
    return (at[0] & 0x7F) << 21 | (at[1] & 0x7F) << 14 | (at[2] & 0x7F) << 7 | (at[3] & 0x7F);
}

void put_syncsafe(unsigned char* at, std::int64_t value) {
    // Writes the low 28 bits, most significant 7 first; higher bits are dropped.
    for (int k = 0; k < 4; ++k) at[k] = static_cast<unsigned char>(value >> (7 * (3 - k)) & 0x7F);
}

std::int64_t big_endian(const unsigned char* at, int bytes) {
    std::int64_t value = 0;
    for (int k = 0; k < bytes; ++k) value = value << 8 | at[k];
    return value;
}

void put_big_endian(unsigned char* at, int bytes, std::int64_t value) {
    // Fills from the last byte back, so 0x0102 in 3 bytes becomes 00 01 02.
    for (int k = bytes - 1; k >= 0; --k, value >>= 8) at[k] = static_cast<unsigned char>(value & 0xFF);
}

bool is_tag_header(std::span<const unsigned char> bytes, std::size_t at) {
    // Only the magic and room for a full header are checked; version and flags are read later.
    return at + header_size <= bytes.size() && bytes[at] == 'I' && bytes[at + 1] == 'D' && bytes[at + 2] == '3';
}

std::size_t tag_size(const unsigned char* header) {
    // A body size of 257 gives 267 bytes, or 277 with the footer flag 0x10 set.
    return header_size + static_cast<std::size_t>(syncsafe(header + 6)) + ((header[5] & 0x10) ? header_size : 0);
}

// The number a TLEN frame's text says; -1 when it says none.
std::int64_t stated_ms(const std::string& body) {
    std::int64_t ms = 0;
    bool any = false;
    // Index 0 is the text-encoding byte. Non-digits are skipped rather than ending the number, so
    // "1:30" reads as 130. Digits stop counting at 10^12, so ms * 10 stays within int64.
    for (std::size_t k = 1; k < body.size(); ++k) {
        const auto c = static_cast<unsigned char>(body[k]);
        if (std::isdigit(c) && ms < 1'000'000'000'000) {
            ms = ms * 10 + (c - '0');
            any = true;
        }
    }
    return any ? ms : -1;
}

// One tag (header, frames, padding, footer) with its TLEN frame saying `ms`.
std::string one_tag(std::string tag, std::int64_t ms) {
    auto* const bytes = reinterpret_cast<unsigned char*>(tag.data());
    const int version = bytes[3];
    const bool footer = (bytes[5] & 0x10) != 0;
    // Unsynchronised frames, and an extended header (in version 2 a compressed tag), are
    // left as they are.
    if (version < 2 || version > 4 || (bytes[5] & 0xC0) != 0) return tag;
    // Version 2 frames have a 3-byte id and a 3-byte size; versions 3 and 4 add a byte to each and
    // 2 flag bytes.
    const std::size_t id_size = version == 2 ? 3 : 4, frame_head = version == 2 ? 6 : 10;
    const char* const id = version == 2 ? "TLE" : "TLEN";
    // Frames end before the footer, so the footer is never read as a frame.
    const std::size_t end = tag.size() - (footer ? header_size : 0);
    // A zero byte where an id would start is padding, which ends the frames.
    for (std::size_t at = header_size; at + frame_head <= end && bytes[at] != 0;) {
        const unsigned char* size_at = bytes + at + id_size;
        const std::int64_t size = version == 2   ? big_endian(size_at, 3)
                                  : version == 3 ? big_endian(size_at, 4)
                                                 : syncsafe(size_at);
        // A frame running past the frames leaves the whole tag unchanged rather than cutting it.
        if (size < 0 || at + frame_head + static_cast<std::size_t>(size) > end) return tag;
        if (tag.compare(at, id_size, id) != 0) {
            at += frame_head + static_cast<std::size_t>(size);
            continue;
        }
        const std::string body = tag.substr(at + frame_head, static_cast<std::size_t>(size));
        // A frame whose body is compressed, encrypted or unsynchronised cannot be read; its
        // new body is plain.
        const bool plain = version == 2 || bytes[at + 9] == 0;
        // Only a readable body already stating ms is kept; an unreadable one is rewritten.
        if (plain && stated_ms(body) == ms) return tag;
        // 215000 ms gives a 7-byte body.
        const std::string text = std::string(1, '\0') + std::to_string(ms);
        const auto new_size = static_cast<std::int64_t>(text.size());
        if (version == 2) {
            put_big_endian(bytes + at + id_size, 3, new_size);
        } else {
            if (version == 3)
                put_big_endian(bytes + at + id_size, 4, new_size);
            else
                put_syncsafe(bytes + at + id_size, new_size);
            // Clears the format flags so the new body is read as plain.
            bytes[at + 9] = 0;
        }
        tag.replace(at + frame_head, static_cast<std::size_t>(size), text);
        // replace may have reallocated, so the pointer is taken afresh.
        auto* const now = reinterpret_cast<unsigned char*>(tag.data());
        // The body grows by the difference: a 1000-byte body whose 5-byte frame body becomes 7
        // bytes becomes 1002.
        const std::int64_t body_size = syncsafe(now + 6) + new_size - size;
        put_syncsafe(now + 6, body_size);
        if (footer) put_syncsafe(now + tag.size() - header_size + 6, body_size);
        return tag;
    }
    return tag;
}

}  // namespace

std::size_t id3v2_tags_end(std::span<const unsigned char> bytes) {
    std::size_t at = 0;
    // A tag cut short by the end of the bytes is not counted.
    while (is_tag_header(bytes, at) && at + tag_size(bytes.data() + at) <= bytes.size())
        at += tag_size(bytes.data() + at);
    return at;
}

std::string with_song_length(const std::string& tags, std::int64_t ms) {
    const std::span bytes(reinterpret_cast<const unsigned char*>(tags.data()), tags.size());
    std::string out;
    std::size_t at = 0;
    while (is_tag_header(bytes, at) && at + tag_size(bytes.data() + at) <= bytes.size()) {
        const std::size_t size = tag_size(bytes.data() + at);
        out += one_tag(tags.substr(at, size), ms);
        at += size;
    }
    // Whatever follows the last whole tag, a cut-short tag included, is copied unchanged.
    return out + tags.substr(at);
}

}  // namespace technik

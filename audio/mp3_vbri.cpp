/*
 * Reads and rewrites the VBRI tag in a song's first frame. read_mp3_vbri_tag checks for the id and
 * that the table of contents fits the frame; update_mp3_vbri_tag, given that tag, adds the song's
 * change to the byte and frame counts and rebuilds each entry from the frames' byte offsets.
 */
#include "audio/mp3_vbri.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace technik {
namespace {

// The tag's fields, from the frame's start.
constexpr int id_at = 36;
// Offsets from the frame's start: the id sits 36 bytes in, and the fields between it and the byte
// count are left as they are.
constexpr int bytes_at = id_at + 10;
constexpr int frames_at = id_at + 14;
constexpr int entries_at = id_at + 18;
constexpr int scale_at = id_at + 20;
constexpr int entry_bytes_at = id_at + 22;
constexpr int frames_per_entry_at = id_at + 24;
constexpr int toc_at = id_at + 26;

}  // namespace

std::optional<mp3_vbri_tag> read_mp3_vbri_tag(std::span<const unsigned char> frame) {
    if (frame.size() < static_cast<std::size_t>(toc_at) || std::memcmp(frame.data() + id_at, "VBRI", 4) != 0)
        return std::nullopt;
    mp3_vbri_tag tag;
    tag.entries = static_cast<int>(get_be(frame, entries_at, 2));
    tag.scale = static_cast<int>(get_be(frame, scale_at, 2));
    tag.entry_bytes = static_cast<int>(get_be(frame, entry_bytes_at, 2));
    tag.frames_per_entry = static_cast<int>(get_be(frame, frames_per_entry_at, 2));
    // A table that would run past the frame is refused, so update's writes stay inside the frame.
    if (tag.scale < 1 || tag.entry_bytes < 1 || tag.entry_bytes > 4 || tag.frames_per_entry < 1 ||
        toc_at + tag.entries * tag.entry_bytes > static_cast<int>(frame.size()))
        return std::nullopt;
    return tag;
}

void update_mp3_vbri_tag(std::span<unsigned char> frame, const mp3_vbri_tag& tag, const mp3_stream_change& change) {
    put_be(frame, bytes_at, 4,
           static_cast<std::uint32_t>(get_be(frame, bytes_at, 4) + stream_growth(frame.size(), change)));
    put_be(frame, frames_at, 4, static_cast<std::uint32_t>(get_be(frame, frames_at, 4) + change.frames_added));
    // Entry i: the bytes of its group of frames, from the first audio frame on; the last one
    // takes the frames that are left.
    const std::size_t frames = change.offsets.size(), per = static_cast<std::size_t>(tag.frames_per_entry);
    const auto entries = static_cast<std::size_t>(tag.entries);
    const auto offset_of = [&](std::size_t k) { return k < frames ? change.offsets[k] : size_of(change.after); };
    // The largest value an entry holds, e.g. 0xFFFF for two bytes; four bytes is spelled out
    // because shifting by 32 is undefined.
    const std::uint32_t most = tag.entry_bytes == 4 ? 0xFFFFFFFF : (1u << (8 * tag.entry_bytes)) - 1;
    for (std::size_t i = 0; i < entries; ++i) {
        const std::size_t to = i + 1 == entries ? frames : (i + 1) * per;
        // The min keeps a group that begins past the last frame at zero, since both offsets are
        // then the stream's end. E.g. 250 frames, 100 per entry, 3 entries: entry 2 spans frames
        // 200 to 250.
        const std::size_t bytes =
            (offset_of(to) - std::min(offset_of(to), offset_of(i * per))) / static_cast<std::size_t>(tag.scale);
        put_be(frame, toc_at + static_cast<int>(i) * tag.entry_bytes, tag.entry_bytes,
               static_cast<std::uint32_t>(std::min<std::size_t>(most, bytes)));
    }
}

}  // namespace technik

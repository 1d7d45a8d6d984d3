/*
 * Rewrites the marker chunks of a WAV song for a save that moves its sound, going by the byte
 * layout of each body. The caller's `cue_mover` gives each frame its new place. `moved_cue_chunk`
 * fills `dropped` with the IDs of the points it removes, and `labels_without` then uses that list,
 * so the cue chunk must be worked before the label list. A body whose counts or sizes do not fit
 * its bytes comes back unchanged.
 */
#include "waveedit/cue_points.h"

#include <algorithm>
#include <cstring>

namespace orvix {
namespace {

constexpr std::size_t point_size = 24;  // ID, position, chunk id, chunk start, block start, frame

// Four bytes as a little-endian number, so bytes 01 02 00 00 give 513; the caller keeps `at + 4`
// within the body.
std::uint32_t le32(std::string_view bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return v;
}

void put_le32(std::string& bytes, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
}

}  // namespace

std::string moved_cue_chunk(std::string_view body, const cue_mover& move, std::vector<std::uint32_t>& dropped) {
    if (body.size() < 4) return std::string(body);
    const std::uint32_t count = le32(body, 0);
    // With the count checked against the bytes present, each `substr` below stays in range; a
    // 52-byte body holds at most two points.
    if (count > (body.size() - 4) / point_size) return std::string(body);
    std::string out(4, '\0');
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string point(body.substr(4 + i * point_size, point_size));
        // Only points into the samples move; one into another chunk stays as it is.
        if (point.compare(8, 4, "data") == 0) {
            const std::uint32_t frame = le32(point, 20);
            const std::optional<std::uint32_t> to = move(frame);
            if (!to) {
                // The ID is kept so that `labels_without` can remove this point's labels.
                dropped.push_back(le32(point, 0));
                continue;
            }
            // The play-order position is the frame itself in a file without a playlist.
            if (le32(point, 4) == frame) put_le32(point, 4, *to);
            put_le32(point, 20, *to);
        }
        out += point;
        ++kept;
    }
    put_le32(out, 0, kept);
    // Bytes after the points stay where they follow them.
    out.append(body.substr(4 + count * point_size));
    return out;
}

std::string moved_sampler_chunk(std::string_view body, const cue_mover& move) {
    constexpr std::size_t head = 36, loop_size = 24;  // the loops' count at 28, then the loops
    if (body.size() < head) return std::string(body);
    const std::uint32_t count = le32(body, 28);
    if (count > (body.size() - head) / loop_size) return std::string(body);
    std::string out(body.substr(0, head));
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string loop(body.substr(head + i * loop_size, loop_size));
        const std::optional<std::uint32_t> start = move(le32(loop, 8)), end = move(le32(loop, 12));
        // A loop is kept only when both ends survive and still run forwards.
        if (!start || !end || *end < *start) continue;
        put_le32(loop, 8, *start);
        put_le32(loop, 12, *end);
        out += loop;
        ++kept;
    }
    put_le32(out, 28, kept);
    out.append(body.substr(head + count * loop_size));
    return out;
}

bool is_label_list(std::string_view list_body) { return list_body.size() >= 4 && list_body.substr(0, 4) == "adtl"; }

std::string labels_without(std::string_view list_body, const std::vector<std::uint32_t>& dropped) {
    std::string out(list_body.substr(0, 4));
    std::size_t at = 4;
    while (at + 8 <= list_body.size()) {
        const std::string_view id = list_body.substr(at, 4);
        const std::uint32_t size = le32(list_body, at + 4);
        // Subchunks are padded to an even length, so a size of 5 takes 8 + 5 + 1 = 14 bytes.
        const std::size_t whole = 8 + std::size_t{size} + (size & 1);
        // A subchunk claiming more bytes than remain returns the whole body unchanged.
        if (size > list_body.size() - at - 8) return std::string(list_body);
        const bool label = id == "labl" || id == "note" || id == "ltxt";
        const bool gone =
            label && size >= 4 && std::find(dropped.begin(), dropped.end(), le32(list_body, at + 8)) != dropped.end();
        // The `min` lets a last subchunk keep its place even when the body lacks its pad byte.
        if (!gone) out.append(list_body.substr(at, std::min(whole, list_body.size() - at)));
        at += whole;
    }
    // A tail shorter than a subchunk header is kept as it was.
    if (at < list_body.size()) out.append(list_body.substr(at));
    return out;
}

}  // namespace orvix

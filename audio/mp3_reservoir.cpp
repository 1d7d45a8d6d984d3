/*
 * Measures and rearranges Layer III main data across frame boundaries. borrowed_before and
 * unused_before tell how much of the areas before a frame later frames use or leave free.
 * areas_before turns such a byte count into file pieces, which gather and scatter read and write
 * in file order. main_data_of cuts each frame's data out of the joined areas, and pack lays new
 * data out backwards from the end.
 */
#include "audio/mp3_reservoir.h"

#include <algorithm>

namespace technik {

std::int64_t borrowed_before(const mp3_frames& f, std::size_t first) {
    std::int64_t borrowed = 0, areas = 0;
    // Frame k reaches main_data_begin minus the areas of frames first to k-1 before first's area.
    // Once those areas pass the largest main_data_begin, no later frame reaches that far. Example:
    // begins of 100, then 450 after a 400-byte area, give 100 and 50, so 100.
    for (std::size_t k = first; k < f.audio.size() && areas <= most_main_data_begin(f.mpeg1()); ++k) {
        borrowed = std::max<std::int64_t>(borrowed, f.audio[k].main_data_begin - areas);
        areas += f.audio[k].area();
    }
    return borrowed;
}

std::int64_t unused_before(const mp3_frames& f, std::size_t first) {
    if (first == 0) return 0;
    const mp3_frame& last = f.audio[first - 1];
    // Example: area 413, begin 20 and 300 bytes of data leave 133.
    return std::clamp<std::int64_t>(last.area() + last.main_data_begin - last.main_bytes(), 0,
                                    most_main_data_begin(f.mpeg1()));
}

std::optional<pieces> areas_before(const mp3_frames& f, std::size_t first, std::int64_t count) {
    pieces out;
    // Walks back from frame first - 1, taking each area's tail, so the nearest piece comes first.
    // A count of 0 gives no pieces.
    for (std::size_t k = first; count > 0 && k-- > 0;) {
        const mp3_frame& frame = f.audio[k];
        const std::int64_t take = std::min<std::int64_t>(count, frame.area());
        out.emplace_back(frame.offset + static_cast<std::size_t>(frame.size() - take), static_cast<std::size_t>(take));
        count -= take;
    }
    if (count > 0) return std::nullopt;
    return out;
}

byte_string gather(std::span<const unsigned char> file, const pieces& where) {
    byte_string out;
    for (auto piece = where.rbegin(); piece != where.rend(); ++piece) {
        const auto at = file.begin() + static_cast<std::ptrdiff_t>(piece->first);
        out.insert(out.end(), at, at + static_cast<std::ptrdiff_t>(piece->second));
    }
    return out;
}

void scatter(byte_string& file, const pieces& where, const byte_string& run) {
    auto from = run.begin();
    // `run` must hold at least the pieces' total bytes.
    for (auto piece = where.rbegin(); piece != where.rend(); ++piece) {
        std::copy(from, from + static_cast<std::ptrdiff_t>(piece->second),
                  file.begin() + static_cast<std::ptrdiff_t>(piece->first));
        from += static_cast<std::ptrdiff_t>(piece->second);
    }
}

std::optional<std::vector<byte_string>> main_data_of(const mp3_frames& f) {
    byte_string stream;
    std::vector<byte_string> out;
    for (const mp3_frame& frame : f.audio) {
        const auto area =
            f.bytes.begin() + static_cast<std::ptrdiff_t>(frame.offset + static_cast<std::size_t>(frame.main_at));
        // A first frame with main_data_begin above 0 reaches before the stream and yields none.
        const auto begin = static_cast<std::int64_t>(stream.size()) - frame.main_data_begin;
        stream.insert(stream.end(), area, area + frame.area());
        if (begin < 0 || begin + frame.main_bytes() > static_cast<std::int64_t>(stream.size())) return std::nullopt;
        out.emplace_back(stream.begin() + begin, stream.begin() + begin + frame.main_bytes());
    }
    return out;
}

// A frame's data is put as late as it can go, so that the room the frames leave unused
// gathers at the end.
std::optional<std::vector<std::int64_t>> pack(std::span<const mp3_frame> frames, std::span<const byte_string> data,
                                              std::int64_t lead, std::int64_t keep, int most) {
    std::vector<std::int64_t> area_at;
    std::int64_t total = 0;
    for (const mp3_frame& f : frames) area_at.push_back(std::exchange(total, total + f.area()));
    std::vector<std::int64_t> starts(frames.size());
    // The last frame's data ends at least `keep` bytes before the areas' end, and each earlier
    // frame's data ends where the next one's begins.
    std::int64_t free_from = total - keep;
    for (std::size_t j = frames.size(); j-- > 0;) {
        const std::int64_t end = std::min(free_from, area_at[j] + frames[j].area());
        // Data never starts after its own area's start. Example: two 400-byte areas with 300 and
        // 500 bytes of data start at 0 and 300, a begin of 100 for the second.
        const std::int64_t start = std::min(end - static_cast<std::int64_t>(data[j].size()), area_at[j]);
        if (start < -lead || area_at[j] - start > most) return std::nullopt;
        starts[j] = free_from = start;
    }
    return starts;
}

bool grow_a_frame(std::span<mp3_frame> frames) {
    for (auto f = frames.rbegin(); f != frames.rend(); ++f) {
        // Index 14 has no next rate, so the search moves to an earlier frame; the new header has
        // no padding.
        if (const auto bigger = with_bit_rate_index(f->header, bit_rate_index(f->header) + 1)) {
            f->header = *bigger;
            return true;
        }
    }
    return false;
}

}  // namespace technik

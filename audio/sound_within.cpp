#include "audio/sound_within.h"

#include <algorithm>
#include <cstddef>

namespace technik {
namespace {

// A rolling hash of a window of samples: the window moves by a sample in constant time, so
// that every place in the song is looked at once.
constexpr std::uint64_t base = 0x100000001B3;

std::uint64_t value(std::int16_t sample) { return static_cast<std::uint16_t>(sample) + 1u; }

std::uint64_t hash_of(std::span<const std::int16_t> samples) {
    std::uint64_t h = 0;
    for (const std::int16_t s : samples) h = h * base + value(s);
    return h;
}

// Places whose both windows hash alike but whose samples differ, looked at before giving up:
// a song that repeats itself exactly (a synthetic tone) could otherwise take long.
constexpr int most_false_finds = 64;

}  // namespace

std::optional<std::int64_t> find_within(std::span<const std::int16_t> whole, std::span<const std::int16_t> part,
                                        int channels) {
    const auto width = static_cast<std::size_t>(channels);
    // At least a frame of the whole on each side.
    if (part.empty() || part.size() + 2 * width > whole.size()) return std::nullopt;
    // The part's first and last window, each up to 4096 frames.
    const std::size_t window = std::min(part.size(), 4096 * width), tail = part.size() - window;
    const std::uint64_t head_hash = hash_of(part.first(window)), tail_hash = hash_of(part.last(window));
    std::uint64_t top = 1;  // base to the power of window - 1
    for (std::size_t i = 1; i < window; ++i) top *= base;
    std::uint64_t head = hash_of(whole.subspan(0, window)), end = hash_of(whole.subspan(tail, window));
    int false_finds = 0;
    for (std::size_t at = 0; at + part.size() < whole.size(); ++at) {
        if (at > 0 && at % width == 0 && head == head_hash && end == tail_hash) {
            if (std::equal(part.begin(), part.end(), whole.begin() + static_cast<std::ptrdiff_t>(at)))
                return static_cast<std::int64_t>(at / width);
            if (++false_finds > most_false_finds) return std::nullopt;
        }
        head = (head - value(whole[at]) * top) * base + value(whole[at + window]);
        end = (end - value(whole[at + tail]) * top) * base + value(whole[at + tail + window]);
    }
    return std::nullopt;
}

}  // namespace technik

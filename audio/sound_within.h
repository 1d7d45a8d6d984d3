#pragma once
// Where a trim's kept sound lies in the song it came from: the editor keeps the song's samples
// of the range as they were, so they are found frame for frame.
#include <cstdint>
#include <optional>
#include <span>

namespace technik {

// The first frame of `whole` (interleaved, `channels` wide) from which `part` follows in it
// frame for frame, neither from its first frame nor up to its last; none when there is none.
std::optional<std::int64_t> find_within(std::span<const std::int16_t> whole, std::span<const std::int16_t> part,
                                        int channels);

}  // namespace technik

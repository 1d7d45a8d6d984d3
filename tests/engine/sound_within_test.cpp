// Where a trim's kept sound lies in the song it came from: frame for frame, neither from the
// song's start nor up to its end, and never across frames.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "audio/sound_within.h"

namespace orvix::test {
namespace {

using samples = std::vector<std::int16_t>;

samples part_of(const samples& whole, std::size_t from, std::size_t to) {
    return {whole.begin() + static_cast<std::ptrdiff_t>(from), whole.begin() + static_cast<std::ptrdiff_t>(to)};
}

TEST(SoundWithin, AKeptRangeIsFoundWhereItLies) {
    samples mono, stereo, silent_start(50, 0);
    for (int i = 0; i < 100; ++i) mono.push_back(static_cast<std::int16_t>(i * 37 % 1000 - 500));
    // Frames (i, i + 1): the samples 1, 1, 2, 2 lie across two frames.
    for (int i = 0; i < 100; ++i)
        stereo.insert(stereo.end(), {static_cast<std::int16_t>(i), static_cast<std::int16_t>(i + 1)});
    for (int i = 1; i <= 50; ++i) silent_start.push_back(static_cast<std::int16_t>(i));
    samples changed = part_of(mono, 10, 40);
    changed[15] += 1;
    const struct {
        const char* name;
        const samples& whole;
        samples part;
        int channels;
        std::optional<std::int64_t> at;
    } cases[] = {
        {"in the middle", mono, part_of(mono, 10, 40), 1, 10},
        {"from the start: no trim", mono, part_of(mono, 0, 40), 1, std::nullopt},
        {"up to the end: no trim", mono, part_of(mono, 60, 100), 1, std::nullopt},
        {"a sample changed", mono, changed, 1, std::nullopt},
        {"stereo, in the middle", stereo, part_of(stereo, 10, 60), 2, 5},
        {"across frames", stereo, samples{1, 1, 2, 2, 3, 3}, 2, std::nullopt},
        {"starting in silence", silent_start, part_of(silent_start, 40, 70), 1, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(technik::find_within(c.whole, c.part, c.channels), c.at);
    }
}

}  // namespace
}  // namespace orvix::test

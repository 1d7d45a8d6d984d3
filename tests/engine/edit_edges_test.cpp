// An edit that changes a song's length by part of an MP3 frame, placed on the song's frames:
// the song after it moves by whole frames, its end moves by less than one frame (to the side
// that keeps the user's edges where it can), and it never stops being an edit.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "audio/edit_edges.h"

namespace orvix::test {
namespace {

using technik::edit_span;

constexpr std::int64_t frame = 1152, song = 100 * frame, kept = 2 * frame;

TEST(EditEdges, AnEditIsPlacedOnTheFramesKeepingItsEdgesWhereItCan) {
    const struct {
        const char* name;
        edit_span edit;
        std::optional<edit_span> placed;
    } cases[] = {
        {"whole frames cut: as it is", {1000, 1000 + 3 * frame, 1000}, std::nullopt},
        {"a cut: the song goes on earlier",
         {1000, 1000 + 3 * frame + 100, 1000},
         edit_span{1000, 1000 + 3 * frame, 1000}},
        {"a cut just short of whole frames: it still goes on earlier, by most of a frame",
         {1000, 1000 + 3 * frame - 100, 1000},
         edit_span{1000, 1000 + 2 * frame, 1000}},
        {"inserted sound: it ends earlier",
         {1000, 1000, 1000 + 2 * frame + 100},
         edit_span{1000, 1000, 1000 + 2 * frame}},
        {"a replacement: its new sound ends earlier, the least move",
         {1000, 1000 + frame, 1000 + 2 * frame + 100},
         edit_span{1000, 1000 + frame, 1000 + 2 * frame}},
        {"a replacement: the song goes on earlier, the least move",
         {1000, 1000 + frame, 1000 + 2 * frame - 100},
         edit_span{1000, 1000 + frame - 100, 1000 + 2 * frame - 100}},
        {"a cut shorter than a frame: it grows to one", {1000, 1100, 1000}, edit_span{1000, 1000 + frame, 1000}},
        {"sound shorter than a frame inserted: it takes the place of as much song",
         {1000, 1000, 1100},
         edit_span{1000, 1100, 1100}},
        {"too little song after the cut", {1000, song - frame, 1000}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto placed = technik::placed_on_frames(c.edit, frame, song, kept);
        ASSERT_EQ(placed.has_value(), c.placed.has_value());
        if (!placed) continue;
        EXPECT_EQ(placed->first, c.placed->first);
        EXPECT_EQ(placed->old_end, c.placed->old_end);
        EXPECT_EQ(placed->new_end, c.placed->new_end);
        EXPECT_EQ(placed->change() % frame, 0);
    }
}

// A trim's kept range placed on the frames: each edge cuts whole frames from its end of the song,
// moving outward by less than a frame (keeping sound), or inward where outward leaves no cut.
TEST(EditEdges, ATrimsEdgesArePlacedOnTheFramesAsCutsFromEitherEnd) {
    const std::int64_t length = song + 300;  // not whole frames: a song with LAME's tag
    const struct {
        const char* name;
        std::int64_t first, end, placed_first, placed_end;
    } cases[] = {
        {"edges within frames: both move outward", 3 * frame + 100, length - frame - 500, 3 * frame, length - frame},
        {"whole frames cut at each end: as they are", 3 * frame, length - 2 * frame, 3 * frame, length - 2 * frame},
        {"edges within the first and last frame: they move inward", 100, length - 100, frame, length - frame},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [first, end] = technik::trim_on_frames(c.first, c.end, frame, length);
        EXPECT_EQ(first, c.placed_first);
        EXPECT_EQ(end, c.placed_end);
    }
}

// The edited sound with its end moved: sound dropped from the end of the new part, sound of the
// song taken back, or more of the song left out.
TEST(EditEdges, TheEditedSoundFollowsThePlacedEnd) {
    // One channel; the edit [2, 4) of the song 0..9 became 20, 21, 22.
    const std::vector<std::int16_t> edited{0, 1, 20, 21, 22, 4, 5, 6, 7, 8, 9};
    const edit_span edit{2, 4, 5};
    const std::vector<std::int16_t> song_back{3};
    const struct {
        const char* name;
        edit_span placed;
        std::vector<std::int16_t> song, want;
    } cases[] = {
        {"its new part shorter", {2, 4, 4}, {}, {0, 1, 20, 21, 4, 5, 6, 7, 8, 9}},
        {"the song going on earlier", {2, 3, 5}, song_back, {0, 1, 20, 21, 22, 3, 4, 5, 6, 7, 8, 9}},
        {"more of the song left out", {2, 6, 5}, {}, {0, 1, 20, 21, 22, 6, 7, 8, 9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto sound = edited;
        technik::move_edit_end(sound, 1, edit, c.placed, c.song);
        EXPECT_EQ(sound, c.want);
    }
}

}  // namespace
}  // namespace orvix::test

/*
 * Checks cd_toc against simulated discs: each test maps drive "d:" to a temporary folder and
 * writes a "toc.txt" there, which read() turns into one record per track plus a trailing lead-out
 * record, a playing time and a CDDB-style disc id. Reading another file into the same object
 * replaces the previous tracks. A failed read keeps the id and playing time of the last good read.
 */
#include "models/cd_toc.h"

#include "platform/paths.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace orvix {
namespace {

// Worked id: the start seconds 2, 210 and 425 have digit sums 2, 3 and 11, totalling 16 = 0x10 in
// the top byte; the playing time 665 - 2 = 663 = 0x297 fills the middle; 3 tracks make the low
// byte, giving 0x10029703.
const char* const worked_example =
    "track 1 00:02:00\ntrack 2 03:30:10\ntrack 3 07:05:40\nleadout 11:05:61\n";

// A simulated drive "d:" over a temporary folder.
class CdToc : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test's drive points at its own temporary folder, and TearDown removes the mapping
        // so no drive outlives the folder.
        ASSERT_TRUE(platform::set_drive({"d:", platform::drive_kind::cdrom, dir.path().string(), ""}));
    }
    void TearDown() override { platform::reset_drives(); }
    void insert(const std::string& toc) { dir.write("toc.txt", toc); }

    orvix::test::temp_folder dir;
};

TEST_F(CdToc, WorkedExample) {
    insert(worked_example);
    cd_toc toc;
    ASSERT_TRUE(toc.read("d:"));
    EXPECT_EQ(toc.track_count, 3);
    // One record per track plus the lead-out, so 4 records for 3 tracks.
    ASSERT_EQ(toc.tracks.size(), 4u);
    EXPECT_EQ(toc.disc_id, 0x10029703u);
    EXPECT_EQ(toc.playing_time, 663);
    // Offsets count 75 frames per second: 00:02:00 is 2*75 = 150, 03:30:10 is 210*75+10 = 15760,
    // and 07:05:40 is 425*75+40 = 31915.
    EXPECT_EQ(toc.frame_offset(0), 150);
    EXPECT_EQ(toc.frame_offset(1), 15760);
    EXPECT_EQ(toc.frame_offset(2), 31915);
    const cd_track& last = toc.tracks[2];
    EXPECT_EQ(last.length_minute, 4);
    EXPECT_EQ(last.length_second, 0);
    EXPECT_EQ(last.length_frame, 20);
    const cd_track& lead_out = toc.tracks[3];
    EXPECT_EQ(lead_out.start_minute, 11);
    EXPECT_EQ(lead_out.start_second, 5);
    EXPECT_EQ(lead_out.start_frame, 61);
    EXPECT_TRUE(toc.tracks[0].name.empty());

    cd_toc again;
    // Drive names match regardless of case.
    ASSERT_TRUE(again.read("D:"));
    EXPECT_EQ(again.disc_id, toc.disc_id);
}

TEST_F(CdToc, OneTrackDiscReads) {
    insert("track 1 00:02:00\nleadout 05:00:00\n");
    cd_toc toc;
    ASSERT_TRUE(toc.read("d:"));
    EXPECT_EQ(toc.track_count, 1);
    EXPECT_EQ(toc.tracks.size(), 2u);
}

TEST_F(CdToc, AnotherDiscReplacesEveryRecord) {
    insert(worked_example);
    cd_toc toc;
    ASSERT_TRUE(toc.read("d:"));
    toc.tracks[0].name = "Intro";
    insert("track 1 00:02:00\ntrack 2 01:00:00\nleadout 05:00:00\n");
    ASSERT_TRUE(toc.read("d:"));
    EXPECT_EQ(toc.track_count, 2);
    ASSERT_EQ(toc.tracks.size(), 3u);
    // The start 01:00:00 is 60*75 = 4500 frames.
    EXPECT_EQ(toc.frame_offset(1), 4500);
    EXPECT_EQ(toc.tracks[2].start_minute, 5);
}

TEST_F(CdToc, NoAudioDiscGivesFalseAndKeepsTheId) {
    insert(worked_example);
    cd_toc toc;
    ASSERT_TRUE(toc.read("d:"));
    const char* rows[] = {
        "track 1 00:02:00 data\ntrack 2 10:00:00\nleadout 20:00:00\n",  // mixed disc, data first
        "",                                                            // unreadable
    };
    for (const char* text : rows) {
        SCOPED_TRACE(text);
        insert(text);
        EXPECT_FALSE(toc.read("d:"));
        EXPECT_EQ(toc.disc_id, 0x10029703u);
        EXPECT_EQ(toc.playing_time, 663);
    }
    EXPECT_FALSE(toc.read("q:"));
}

TEST_F(CdToc, DigitSumTotalIsReducedModulo255) {
    std::string text;
    char line[64];
    for (int i = 0; i < 40; ++i) {
        int seconds = 2 + 100 * i;
        std::snprintf(line, sizeof line, "track %d %02d:%02d:00\n", i + 1, seconds / 60, seconds % 60);
        text += line;
    }
    insert(text + "leadout 66:42:00\n");
    cd_toc toc;
    ASSERT_TRUE(toc.read("d:"));
    EXPECT_EQ(toc.playing_time, 4000);
    EXPECT_EQ(toc.disc_id, 0x410FA028u);  // digit sums total 320, 320 mod 255 = 65
}

TEST(CdTocDigits, DigitSum) {
    const struct { int seconds, sum; } rows[] = {{0, 0}, {-5, 0}, {2, 2}, {210, 3}, {425, 11}, {5999, 32}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.seconds);
        EXPECT_EQ(cd_toc::digit_sum(row.seconds), row.sum);
    }
}

}  // namespace
}  // namespace orvix

#include "platform/cd_drive.h"

#include "platform/cd_audio.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "tests/support/cd_image.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace platform {
namespace {

const char* const three_tracks =
    "# three songs\n"
    "track 1 00:02:00\n"
    "\n"
    "track 2 03:30:10\n"
    "track 3 07:05:40\n"
    "leadout 11:05:61\n";

class CdDrive : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(set_drive({"D:", drive_kind::cdrom, dir.path().string(), ""}));
        ASSERT_TRUE(set_drive({"E:", drive_kind::fixed, dir.path().string(), ""}));
        ASSERT_TRUE(set_drive({"F:", drive_kind::cdrom, "/dev/orvix-no-such-device", ""}));
    }
    void TearDown() override { reset_drives(); }
    void insert(const std::string& toc) { dir.write("toc.txt", toc); }

    orvix::test::temp_folder dir;
};

bool same(const msf& a, int m, int s, int f) { return a.minute == m && a.second == s && a.frame == f; }

TEST_F(CdDrive, ReadsASimulatedDisc) {
    insert(three_tracks);
    cd_contents c;
    ASSERT_TRUE(read_cd_contents("d:", c));
    ASSERT_EQ(c.tracks.size(), 3u);
    EXPECT_TRUE(same(c.tracks[0].start, 0, 2, 0));
    EXPECT_TRUE(same(c.tracks[0].length, 3, 28, 10));
    EXPECT_TRUE(same(c.tracks[1].start, 3, 30, 10));
    EXPECT_TRUE(same(c.tracks[1].length, 3, 35, 30));
    EXPECT_TRUE(same(c.tracks[2].start, 7, 5, 40));
    EXPECT_TRUE(same(c.tracks[2].length, 4, 0, 20));  // one frame short of the lead-out
    EXPECT_TRUE(same(c.lead_out, 11, 5, 61));
    EXPECT_TRUE(c.tracks[0].audio && c.tracks[1].audio && c.tracks[2].audio);
}

TEST_F(CdDrive, DataTracksAreMarked) {
    insert("track 1 00:02:00 data\ntrack 2 10:00:00\nleadout 20:00:00\n");
    cd_contents c;
    ASSERT_TRUE(read_cd_contents("D:\\", c));
    EXPECT_FALSE(c.tracks[0].audio);
    EXPECT_TRUE(c.tracks[1].audio);
}

TEST_F(CdDrive, BrokenTablesReadAsNoDisc) {
    const char* rows[] = {
        "",
        "track 1 00:02:00\n",                              // no lead-out
        "track 2 00:02:00\nleadout 05:00:00\n",            // numbering starts at 2
        "track 1 00:02:00\ntrack 3 01:00:00\nleadout 05:00:00\n",
        "track 1 00:60:00\nleadout 05:00:00\n",            // second out of range
        "track 1 00:02:75\nleadout 05:00:00\n",            // frame out of range
        "track 1 00:02\nleadout 05:00:00\n",
        "track 1 00:02:00 audio\nleadout 05:00:00\n",
        "disc 1\ntrack 1 00:02:00\nleadout 05:00:00\n",
        "track 1 03:00:00\ntrack 2 02:00:00\nleadout 05:00:00\n",  // starts go back
        "track 1 03:00:00\nleadout 03:00:01\n",                    // lead-out too early
        "track 1 00:02:00\nleadout 05:00:00\ntrack 2 06:00:00\n",  // track after lead-out
        "leadout 05:00:00\n",
    };
    for (const char* toc : rows) {
        SCOPED_TRACE(toc);
        insert(toc);
        cd_contents c;
        EXPECT_FALSE(read_cd_contents("D:", c));
    }
}

TEST_F(CdDrive, NoDiscNoDriveNoDevice) {
    cd_contents c;
    EXPECT_FALSE(read_cd_contents("D:", c));  // no toc.txt: empty drive
    insert(three_tracks);
    EXPECT_FALSE(read_cd_contents("E:", c));  // not a CD drive
    EXPECT_FALSE(read_cd_contents("Q:", c));
    EXPECT_FALSE(read_cd_contents("F:", c));  // device that does not exist
    EXPECT_FALSE(read_cd_contents("", c));
}

TEST_F(CdDrive, AudioDiscRootListsTrackFiles) {
    insert(three_tracks);
    std::vector<folder_item> items;
    ASSERT_TRUE(list_folder("D:\\", items));
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].name, "Track01.cda");
    EXPECT_EQ(items[2].name, "Track03.cda");
    EXPECT_FALSE(items[0].folder);

    insert("track 1 00:02:00 data\ntrack 2 10:00:00\nleadout 20:00:00\n");
    items.clear();
    EXPECT_FALSE(list_folder("d:", items));
}

TEST_F(CdDrive, TrackAudioFilesOfASimulatedDrive) {
    insert(three_tracks);
    dir.write("Track02.wav", "RIFF");
    EXPECT_EQ(cd_track_audio_file("d:", 2), (dir.path() / "Track02.wav").string());
    EXPECT_EQ(cd_track_audio_file("d:", 1), "");
    EXPECT_EQ(cd_track_audio_file("d:", 0), "");
    EXPECT_EQ(cd_track_audio_file("F:", 2), "");
    EXPECT_EQ(cd_track_audio_file("E:", 2), "");
}

// A disc image stands for a drive: read through libcdio like a device.
class CdImage : public ::testing::Test {
protected:
    void SetUp() override {
        cue = orvix::test::write_cd_image(dir.path(), "disc", {44100, 22050}, "Our Disc", {"", "Second Song"});
        ASSERT_TRUE(set_drive({"E:", drive_kind::cdrom, cue.string(), "SPARE"}));
        ASSERT_TRUE(set_drive({"D:", drive_kind::cdrom, dir.path().string(), ""}));
    }
    void TearDown() override { reset_drives(); }

    orvix::test::temp_folder dir;
    std::filesystem::path cue;
};

// A sheet's CD-Text (titles and the disc's performer) in UTF-8 (as Linux tools write it)
// reads as written; one in Latin-1 (as older tools write it) reads as the same letters in UTF-8.
TEST_F(CdImage, SheetTitlesAndPerformerInUtf8OrLatin1ReadAsUtf8) {
    const struct {
        const char* sheet;  // the bytes in the cue sheet
        const char* read;   // UTF-8
    } cases[] = {
        {"Testplatte \xC3\x9C"
         "ber",
         "Testplatte \xC3\x9C"
         "ber"},
        {"Erstes St\xC3\xBC"
         "ck",
         "Erstes St\xC3\xBC"
         "ck"},
        {"Caf\xE9", "Caf\xC3\xA9"},
        {"\xC3\x9C", "\xC3\x9C"},
        {"plain", "plain"},
        {"\xE2\x82\xAC 5", "\xE2\x82\xAC 5"},
    };
    for (const auto& c : cases) {
        orvix::test::write_cd_image(dir.path(), "disc", {44100, 22050}, c.sheet, {c.sheet, "Second Song"}, c.sheet);
        cd_contents read;
        ASSERT_TRUE(read_cd_contents("e:", read)) << c.sheet;
        EXPECT_EQ(read.title, c.read) << c.sheet;
        EXPECT_EQ(read.performer, c.read) << c.sheet;
        ASSERT_EQ(read.tracks.size(), 2u);
        EXPECT_EQ(read.tracks[0].title, c.read) << c.sheet;
    }
}

TEST_F(CdImage, TableOfContentsTitleAndTrackFiles) {
    cd_contents c;
    ASSERT_TRUE(read_cd_contents("e:", c));
    ASSERT_EQ(c.tracks.size(), 2u);
    EXPECT_TRUE(same(c.tracks[0].start, 0, 2, 0));  // the first 150 frames are the lead-in gap
    EXPECT_TRUE(same(c.tracks[1].start, 0, 3, 0));  // 75 sectors of one second later
    EXPECT_TRUE(same(c.lead_out, 0, 3, 38));        // 22050 frames fill 38 sectors
    EXPECT_TRUE(same(c.tracks[1].length, 0, 0, 37));
    EXPECT_TRUE(c.tracks[0].audio && c.tracks[1].audio);
    EXPECT_EQ(c.title, "Our Disc");
    EXPECT_EQ(c.performer, "");  // the sheet names none
    EXPECT_EQ(volume_label("E:"), "Our Disc");
    // A track's CD-Text title, where the disc gives one.
    EXPECT_EQ(c.tracks[0].title, "");
    EXPECT_EQ(c.tracks[1].title, "Second Song");

    std::vector<folder_item> items;
    ASSERT_TRUE(list_folder("E:\\", items));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].name, "Track02.cda");
    // The image is no folder: nothing below the drive maps to a native path.
    EXPECT_EQ(to_native("E:\\Track01.cda"), "");
    EXPECT_EQ(cd_track_audio_file("E:", 1), "");

    // Without CD-Text the drive's own label names it; without the image it is empty.
    orvix::test::write_cd_image(dir.path(), "disc", {44100, 22050});
    EXPECT_EQ(volume_label("E:"), "SPARE");
    std::filesystem::remove(cue);
    EXPECT_FALSE(read_cd_contents("E:", c));
    EXPECT_EQ(volume_label("E:"), "");
}

TEST_F(CdImage, TrackAudioReadsTheSamplesAndSeeks) {
    auto track = cd_audio_track::open("e:", 2);
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->frames(), 38 * 588);
    std::vector<std::int16_t> all(2 * 30000);
    ASSERT_EQ(track->read(all.data(), 30000), 38u * 588u);  // no more than the track holds
    for (std::int64_t f = 0; f < 38 * 588; ++f)
        for (int ch = 0; ch < 2; ++ch)
            ASSERT_EQ(all[2 * f + ch], orvix::test::cd_image_expected(2, 22050, f, ch)) << f << " " << ch;
    EXPECT_EQ(track->read(all.data(), 10), 0u);

    // Into the middle of a sector, and in small reads across sector ends.
    ASSERT_TRUE(track->seek(1000));
    for (std::int64_t at = 1000; at < 3000; at += 97) {
        std::int16_t part[2 * 97];
        ASSERT_EQ(track->read(part, 97), 97u);
        for (int k = 0; k < 97; ++k) ASSERT_EQ(part[2 * k + 1], orvix::test::cd_image_sample(2, at + k, 1)) << at + k;
    }
    EXPECT_FALSE(track->seek(38 * 588 + 1));

    struct row {
        const char* drive;
        int track;
    };
    for (const row r : {row{"e:", 3}, row{"e:", 0}, row{"d:", 1}, row{"q:", 1}}) {
        SCOPED_TRACE(std::string(r.drive) + std::to_string(r.track));
        EXPECT_EQ(cd_audio_track::open(r.drive, r.track), nullptr);
    }
}

// A cdrdao toc whose MODE2 track leaves its length to the data file's size made libcdio divide
// by zero and killed the process: such an image is an empty drive; with a length it reads.
TEST(CdrdaoImage, Mode2TrackWithoutLengthIsAnEmptyDrive) {
    orvix::test::temp_folder dir;
    orvix::test::working_directory here(dir.path());
    dir.write("track.bin", std::string(2352 * 4, '\0'));
    struct image {
        std::string toc;
        bool readable;
    };
    const image images[] = {
        {"TRACK MODE2\nFILE \"track.bin\" 0\n", false},
        {"TRACK MODE2\nFILE \"track.bin\" 0 0\n", false},
        {"TRACK MODE2\nFILE \"track.bin\" 00:00:02 00:00:00\n", false},
        {"TRACK MODE2\nFILE \"track.bin\" 0 // the rest\n", false},
        {"TRACK MODE2\nDATAFILE \"track.bin\" 00:00:02\n", false},
        {"TRACK MODE2_FORM1\nDATAFILE \"track.bin\"\n", false},
        {"TRACK MODE2_FORM2\nAUDIOFILE \"track.bin\" 0\n", false},
        {"TRACK MODE2 RW\nFILE \"track.bin\" 0 0\n", false},
        {"CD_DA\nTRACK AUDIO\nFILE \"track.bin\" 0 0\nTRACK MODE2\nFILE \"track.bin\" 0 0\n", false},
        // The reader takes a long line 511 bytes at a time: its tail is a line of its own.
        {"CD_DA" + std::string(506, ' ') + "TRACK MODE2\nFILE \"track.bin\" 0\n", false},
        {"TRACK MODE2\nFILE \"track.bin\" 0 00:00:02\n", true},
        {"TRACK MODE2_FORM1\nFILE \"track.bin\" 0 00:00:02\n", true},
        {"TRACK AUDIO\nFILE \"track.bin\" 0\n", true},
        {"TRACK MODE1\nFILE \"track.bin\" 0 0\n", true},
    };
    for (const image& i : images) {
        const auto toc = dir.write("disc.toc", i.toc);
        ASSERT_TRUE(set_drive({"E:", drive_kind::cdrom, toc.string(), ""}));
        cd_contents c;
        EXPECT_EQ(read_cd_contents("E:", c), i.readable) << i.toc;
        cd_audio_track::open("E:", 1);  // the audio reader opens the image the same way
    }
    reset_drives();
}

TEST(Msf, FramesRoundTrip) {
    EXPECT_EQ(msf_to_frames({0, 2, 0}), 150);
    EXPECT_TRUE(same(frames_to_msf(49936), 11, 5, 61));
    for (int frames : {0, 74, 75, 4499, 4500, 449999}) {
        SCOPED_TRACE(frames);
        EXPECT_EQ(msf_to_frames(frames_to_msf(frames)), frames);
    }
}

}  // namespace
}  // namespace platform

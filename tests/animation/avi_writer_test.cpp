/*
 * Tests the AVI writer by writing films into a temporary folder and reading them back with
 * avi_file. The film with sound and a title is checked header by header, chunk by chunk and
 * against its index, including the bottom-row-first order of the frame data. A film without sound
 * must refuse samples and hold one stream. Formats or paths that cannot be used must fail both
 * open and close and leave the folder empty, and so must a film that is opened and then dropped
 * without close.
 */
#include "animation/avi_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "platform/types.h"
#include "tests/animation/avi_file.h"
#include "tests/support/temp_folder.h"

namespace orvix::test {
namespace {

using animation::avi_format;
using animation::avi_writer;

// A frame whose top-left pixel is (blue, green, red) = (1, 2, 3) and the rest grey.
std::vector<std::uint8_t> marked_frame(int w, int h) {
    // Rows are platform::row_bytes(w) long, padding included, so the buffer matches the stride
    // passed to add_frame.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(platform::row_bytes(w)) * h, 0x80);
    pixels[0] = 1, pixels[1] = 2, pixels[2] = 3;
    return pixels;
}

TEST(avi_writer, writes_a_complete_film_with_sound_and_index) {
    temp_folder folder;
    const auto path = (folder.path() / "film.avi").string();
    avi_format format;
    format.width = 5;  // rows padded to 16 bytes
    format.height = 3;
    format.sound = true;
    format.title = "Song A";
    avi_writer film;
    ASSERT_TRUE(film.open(path, format));
    const auto frame = marked_frame(5, 3);
    // 1764 interleaved stereo frames per call, so each sound chunk holds 1764 * 2 channels * 2
    // bytes.
    const std::vector<std::int16_t> sound(1764 * 2, 100);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(film.add_frame(frame.data(), platform::row_bytes(5)));
        ASSERT_TRUE(film.add_sound(sound.data(), 1764));
    }
    ASSERT_TRUE(film.close());
    // A closed film leaves no ".part" file beside it.
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));

    const avi_file f = avi_file::parse(read_file(path));
    // The RIFF size counts everything after its own eight-byte header.
    EXPECT_EQ(f.riff_size, f.bytes.size() - 8);
    EXPECT_EQ(f.total_frames, 3u);
    EXPECT_EQ(f.streams, 2u);
    EXPECT_EQ(f.width, 5u);
    EXPECT_EQ(f.height, 3u);
    EXPECT_EQ(f.stream_types, (std::vector<std::string>{"vids", "auds"}));
    EXPECT_EQ(f.title, "Song A");
    EXPECT_EQ(f.count("00db"), 3);
    EXPECT_EQ(f.count("01wb"), 3);
    // There is one index entry per movi chunk, in the same order, so they can be compared
    // pairwise.
    ASSERT_EQ(f.index.size(), f.movi.size());
    for (std::size_t i = 0; i < f.index.size(); ++i) {
        SCOPED_TRACE(i);
        // Index offsets count from the "movi" fourcc and point at the chunk's header.
        EXPECT_EQ(f.movi_at + f.index[i].offset, f.movi[i].at);
        EXPECT_EQ(f.index[i].id, f.movi[i].id);
        EXPECT_EQ(f.index[i].size, f.movi[i].size);
    }
    // Frames are stored bottom row first: the marked top-left pixel is in the last row.
    const avi_chunk& first = f.movi[0];
    // Three rows of five 3-byte pixels: 15 bytes padded to 16 per row.
    ASSERT_EQ(first.size, 16u * 3);
    // Row 2 is the last stored row. Skipping the 8-byte chunk header and two rows reaches the top
    // of the picture.
    const std::size_t top_row = first.at + 8 + 2 * 16;
    EXPECT_EQ(f.bytes.substr(top_row, 3), std::string("\1\2\3", 3));
    // movi[1] is the sound chunk written after the first frame.
    EXPECT_EQ(f.movi[1].size, 1764u * 4);
}

TEST(avi_writer, film_without_sound_has_one_stream) {
    temp_folder folder;
    const auto path = (folder.path() / "quiet.avi").string();
    avi_writer film;
    // The default format has no sound, which the later checks depend on.
    ASSERT_TRUE(film.open(path, avi_format{}));
    const auto frame = marked_frame(320, 200);
    EXPECT_TRUE(film.add_frame(frame.data(), platform::row_bytes(320)));
    const std::int16_t sample[2] = {1, 2};
    // Samples are refused when the format has no sound.
    EXPECT_FALSE(film.add_sound(sample, 1));
    ASSERT_TRUE(film.close());
    const avi_file f = avi_file::parse(read_file(path));
    EXPECT_EQ(f.streams, 1u);
    EXPECT_EQ(f.count("00db"), 1);
    EXPECT_EQ(f.count("01wb"), 0);
    // Without a title no INAM chunk is read, so title stays empty.
    EXPECT_TRUE(f.title.empty());
}

TEST(avi_writer, refuses_unusable_films_and_leaves_no_file) {
    temp_folder folder;
    struct row {
        const char* what;
        std::string path;
        int width, height;
    } rows[] = {
        {"zero width", (folder.path() / "a.avi").string(), 0, 200},
        {"negative height", (folder.path() / "b.avi").string(), 320, -1},
        {"missing folder", (folder.path() / "no" / "c.avi").string(), 320, 200},
        {"no path", "", 320, 200},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        avi_format format;
        format.width = r.width;
        format.height = r.height;
        avi_writer film;
        EXPECT_FALSE(film.open(r.path, format));
        // Closing a film that never opened also fails.
        EXPECT_FALSE(film.close());
    }
    // Not even the row with a missing folder may leave anything behind.
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST(avi_writer, discarded_film_leaves_nothing) {
    temp_folder folder;
    {
        avi_writer film;
        // Destroying the writer without close removes what open created.
        ASSERT_TRUE(film.open((folder.path() / "x.avi").string(), avi_format{}));
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

}  // namespace
}  // namespace orvix::test

/*
 * Tests read_picture on the files of the picture corpus in the source tree. It checks which files
 * are accepted and at what size, that rows come out top first for both row orders, and that every
 * corpus file passes check_picture_input.
 */
#include "animation/picture_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/animation/picture_fuzz.h"
#include "tests/support/temp_folder.h"

namespace orvix::test {
namespace {

// ORVIX_SOURCE_DIR comes from the build, so the corpus is read in place.
const std::filesystem::path corpus = std::filesystem::path(ORVIX_SOURCE_DIR) / "tests/animation/picture_corpus";

TEST(picture_file, reads_only_whole_uncompressed_24_bit_pictures) {
    struct row {
        const char* file;
        int width, height;
    } rows[] = {
        {"valid_bottom_up.bmp", 3, 2}, {"valid_top_down.bmp", 2, 2}, {"truncated_rows.bmp", 0, 0},
        {"huge_size.bmp", 0, 0},       {"negative_width.bmp", 0, 0}, {"eight_bit.bmp", 0, 0},
        {"offset_past_end.bmp", 0, 0}, {"not_a_bitmap.bmp", 0, 0},   {"missing.bmp", 0, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.file);
        const animation::picture p = animation::read_picture((corpus / r.file).string());
        // A rejected or missing file gives a 0 by 0 picture.
        EXPECT_EQ(p.width, r.width);
        EXPECT_EQ(p.height, r.height);
    }
}

TEST(picture_file, rows_come_top_first_whichever_way_the_file_keeps_them) {
    // The corpus pictures hold bytes (i * 37) % 256 in file order.
    const auto up = animation::read_picture((corpus / "valid_bottom_up.bmp").string());
    const auto down = animation::read_picture((corpus / "valid_top_down.bmp").string());
    // Weights 29, 150 and 77 on the bytes at i, i + 1 and i + 2 (blue, green, red order) sum to
    // 256, so >> 8 gives a 0 to 255 level.
    auto level = [](int i) { return (((i * 37) % 256) * 29 + (((i + 1) * 37) % 256) * 150 + (((i + 2) * 37) % 256) * 77) >> 8; };
    EXPECT_EQ(up.level(0, 0), level(12));  // the file's second row (12-byte rows) is the top
    EXPECT_EQ(up.level(0, 1), level(0));
    EXPECT_EQ(down.level(0, 0), level(0));
    // Top-down rows of two 3-byte pixels are padded to 8 bytes, so pixel (1, 1) starts at byte 8 +
    // 3.
    EXPECT_EQ(down.level(1, 1), level(8 + 3));
}

TEST(picture_file, the_picture_corpus_reads_safely) {
    temp_folder folder;
    // check_picture_input writes "picture.bmp" into the working directory, which is here the
    // temporary folder.
    working_directory cwd{folder.path()};
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        SCOPED_TRACE(entry.path().filename().string());
        const std::string bytes = read_file(entry.path());
        check_picture_input(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
}

}  // namespace
}  // namespace orvix::test

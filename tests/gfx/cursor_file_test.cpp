// Cursor files read into pictures: every image form of a static cursor, the choice among
// several images, animations with their step order and rates, and files that lie about their
// sizes and counts.
#include "gfx/cursor_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/cursor_bytes.h"
#include "tests/support/temp_folder.h"

namespace orvix::test {
namespace {

using platform::cursor_frame;

// A 9 x 7 picture of four colours with a see-through corner: enough for every bit count.
std::uint32_t sample(int x, int y) {
    if (x < 2 && y < 2) return 0;                    // see-through
    if (y == 3) return 0xFFFF0000u;                   // a red row
    return x % 2 ? 0xFF000000u : 0xFFFFFFFFu;         // black and white columns
}

// Every image made here carries the hotspot (4, 3) that the tests expect back, and its picture
// defaults to sample at 9 x 7.
cursor_image image(int bits, int width = 9, int height = 7, std::uint32_t (*pixel)(int, int) = sample) {
    return {width, height, bits, 4, 3, pixel};
}

// On failure the frames are cleared, so a refused file comes back as an empty vector with the
// reason in error.
std::vector<cursor_frame> decode(const std::string& bytes, std::string& error) {
    std::vector<cursor_frame> frames;
    error.clear();
    if (!decode_cursor({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, frames, error))
        frames.clear();
    return frames;
}

// For files that must read: any reason given fails the test, though the frames are still returned.
std::vector<cursor_frame> decode(const std::string& bytes) {
    std::string error;
    auto frames = decode(bytes, error);
    EXPECT_EQ(error, "");
    return frames;
}

TEST(cursor_file, every_image_form_reads_to_its_pixels_and_hotspot) {
    for (int bits : {1, 4, 8, 24, 32}) {
        SCOPED_TRACE(bits);
        // One bit holds two colours: red falls to the palette's second entry then.
        auto pixel = bits == 1 ? +[](int x, int y) { return y == 3 ? 0xFF000000u : sample(x, y); } : sample;
        const auto frames = decode(cursor_file_bytes({image(bits, 9, 7, pixel)}));
        ASSERT_EQ(frames.size(), 1u);
        const cursor_frame& f = frames[0];
        EXPECT_EQ(f.width, 9);
        EXPECT_EQ(f.height, 7);
        EXPECT_EQ(f.hotspot.x, 4);
        EXPECT_EQ(f.hotspot.y, 3);
        // One 32-bit value a pixel for the 9 x 7 picture, 63 in all, row by row from the top, as
        // the loop indexes y * 9 + x.
        ASSERT_EQ(f.pixels.size(), 63u);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 9; ++x) ASSERT_EQ(f.pixels[y * 9 + x], pixel(x, y)) << x << "," << y;
    }
}

TEST(cursor_file, alpha_of_a_32_bit_image_is_kept_and_without_it_the_mask_decides) {
    auto half = [](int x, int) { return x == 0 ? 0x80FF8000u : 0xFF102030u; };
    // The first pixel's alpha of 0x80 must come back unchanged, neither opaque nor clear.
    auto f = decode(cursor_file_bytes({{2, 1, 32, 0, 0, half}}));
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].pixels, (std::vector<std::uint32_t>{0x80FF8000u, 0xFF102030u}));

    cursor_image masked{2, 1, 32, 0, 0, [](int x, int) { return x == 0 ? 0x00000000u : 0xFF102030u; }};
    // Without alpha bytes the expected output makes the all-zero pixel fully clear and gives the
    // other full alpha, so the mask stands in for alpha.
    masked.alpha_bytes = false;
    f = decode(cursor_file_bytes({masked}));
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].pixels, (std::vector<std::uint32_t>{0u, 0xFF102030u}));
}

TEST(cursor_file, the_image_nearest_32_pixels_is_chosen_and_png_images_are_passed_over) {
    // Of 16, 32 and 48 pixels the 32 x 32 image wins, even though a 48 x 48 one with more bits
    // follows it.
    const auto frames = decode(cursor_file_bytes({image(8, 16, 16), image(24, 32, 32), image(32, 48, 48)}));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].width, 32);

    // The 32 x 32 entry's data is a PNG: the 16 x 16 one is shown instead.
    std::string file = cursor_file_bytes({image(24, 32, 32), image(8, 16, 16)});
    // Bytes 18 and 19 are the low half of the first directory entry's data offset: a 6-byte file
    // header, then the offset at byte 12 of the entry.
    const std::uint32_t first = static_cast<std::uint8_t>(file[18]) | static_cast<std::uint8_t>(file[19]) << 8;
    file.replace(first, 4, "\x89PNG");
    auto chosen = decode(file);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].width, 16);

    std::string error;
    std::string only_png = cursor_file_bytes({image(24, 32, 32)});
    // With one image its data starts at 22, right after the 6-byte header and one 16-byte entry;
    // with nothing else to fall back on, the file is refused and the reason names PNG.
    only_png.replace(22, 4, "\x89PNG");
    EXPECT_TRUE(decode(only_png, error).empty());
    EXPECT_NE(error.find("PNG"), std::string::npos) << error;
}

TEST(cursor_file, an_icon_file_points_with_its_centre_and_a_hotspot_outside_is_kept_inside) {
    // The second argument makes the file an icon, whose hotspot is the centre: 10 / 2 = 5 and 6 /
    // 2 = 3.
    auto icon = decode(cursor_file_bytes({image(24, 10, 6)}, 1));
    ASSERT_EQ(icon.size(), 1u);
    EXPECT_EQ(icon[0].hotspot.x, 5);
    EXPECT_EQ(icon[0].hotspot.y, 3);
    cursor_image far = image(24, 10, 6);
    far.hot_x = 500, far.hot_y = 9;
    // A hotspot at (500, 9) in a 10 x 6 picture is pulled in to the last column 9 and the last row
    // 5.
    auto clamped = decode(cursor_file_bytes({far}));
    ASSERT_EQ(clamped.size(), 1u);
    EXPECT_EQ(clamped[0].hotspot.x, 9);
    EXPECT_EQ(clamped[0].hotspot.y, 5);
}

std::uint32_t red(int, int) { return 0xFFFF0000u; }
std::uint32_t green(int, int) { return 0xFF00FF00u; }
std::uint32_t blue(int, int) { return 0xFF0000FFu; }

// Three one-colour 4 x 4 frames, red, green and blue in that order, so a frame's first pixel tells
// which one a step shows.
std::vector<std::string> three_frames() {
    return {cursor_file_bytes({image(24, 4, 4, red)}), cursor_file_bytes({image(24, 4, 4, green)}),
            cursor_file_bytes({image(24, 4, 4, blue)})};
}

TEST(cursor_file, an_animation_walks_its_steps_in_order_with_their_rates) {
    // Rates count sixtieths of a second here: 6 gives 100 ms, 3 gives 50, 12 gives 200 and 30
    // gives 500, while a rate of 0 is expected back as 16 ms. In the second row the sequence 2, 0,
    // 2, 1 shows blue, red, blue, green; in the third, four steps over three frames start over at
    // red.
    struct row {
        const char* name;
        animation_bytes file;
        std::vector<std::uint32_t> colours;
        std::vector<unsigned> delays;
    } rows[] = {
        {"one step a frame at the header's rate", {three_frames(), 0, 6}, {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu},
         {100, 100, 100}},
        {"a sequence with rates of its own", {three_frames(), 4, 6, 1, {3, 6, 12, 0}, {2, 0, 2, 1}},
         {0xFF0000FFu, 0xFFFF0000u, 0xFF0000FFu, 0xFF00FF00u}, {50, 100, 200, 16}},
        {"more steps than frames without a sequence", {three_frames(), 4, 30}, {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFF0000u},
         {500, 500, 500, 500}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const auto frames = decode(r.file.file());
        ASSERT_EQ(frames.size(), r.colours.size());
        for (std::size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i].pixels.at(0), r.colours[i]) << i;
            EXPECT_EQ(frames[i].delay_ms, r.delays[i]) << i;
            EXPECT_EQ(frames[i].hotspot.x, 3);  // 4, kept inside the 4 x 4 picture
        }
    }
}

// Patches a little-endian number into a file.
std::string with(std::string file, std::size_t at, std::uint32_t value, int bytes = 4) {
    // Works on a copy, so each row below patches the same good file on its own.
    file.replace(at, bytes, little_endian(value, bytes));
    return file;
}

TEST(cursor_file, files_that_lie_about_their_sizes_and_counts_are_refused_with_a_reason) {
    // One 8-bit 9 x 7 image: the directory's count sits at byte 4, the entry's data size at 14 and
    // its offset at 18, and the bitmap header starts at 22, so info + 4 is the width, + 8 the
    // height, + 14 the bit count, + 16 the compression and + 32 the colours used.
    const std::string cur = cursor_file_bytes({image(8)});
    const std::size_t info = 22;  // the single image's header
    animation_bytes ani{three_frames()};
    const std::string good_ani = ani.file();
    // 12 bytes of RIFF header and form type, then the anih chunk's own 8-byte header: its fields
    // begin at 20, with the frame count at + 4, the step count at + 8 and the flags at + 32.
    const std::size_t anih = 12 + 8;  // the header's fields
    // Builds a fresh animation, lets the row change one of its fields, and returns the bytes.
    auto ani_with = [&](auto change) {
        animation_bytes a{three_frames()};
        change(a);
        return a.file();
    };
    struct row {
        const char* name;
        std::string bytes;
        const char* reason;
    } rows[] = {
        {"empty", "", "truncated cursor header"},
        {"a bitmap", "BM" + std::string(60, '\0'), "not a cursor file"},
        {"no images", with(cur, 4, 0, 2), "no images"},
        {"too many images", with(cur, 4, 5000, 2), "5000 images"},
        {"a directory past the end", with(cur, 4, 200, 2), "truncated image directory"},
        {"an offset past the end", with(cur, 18, 0xFFFFFFF0u), "past the end"},
        {"a size past the end", with(cur, 14, 0xFFFFFFF0u), "past the end"},
        {"an image header past its data", with(cur, info, 0x7FFFFFFF), "bad image header size"},
        {"no width", with(cur, info + 4, 0), "bad image size"},
        {"a huge width", with(cur, info + 4, 70000), "bad image size"},
        {"a negative height", with(cur, info + 8, 0xFFFFFFF2u), "bad image size"},
        {"an odd height", with(cur, info + 8, 13), "bad image size"},
        {"16-bit pixels", with(cur, info + 14, 16, 2), "unsupported bit count 16"},
        {"compressed pixels", with(cur, info + 16, 1), "compressed"},
        {"a palette larger than its bits", with(cur, info + 32, 300), "300 colours"},
        {"a picture cut short", cur.substr(0, cur.size() - 1), "past the end"},
        {"rows past the image's data", with(cur, 14, static_cast<std::uint32_t>(cur.size() - info - 1)),
         "truncated image data"},
        {"a RIFF that is no cursor", with(good_ani, 8, 0x45564157), "not an animated cursor"},
        {"a RIFF size past the end", with(good_ani, 4, 0x7FFFFFFF), "past the end of the file"},
        {"a chunk past the end", with(good_ani, 16, 0x10000), "chunk \"anih\" runs past its end"},
        {"no header", "RIFF" + little_endian(4, 4) + "ACON", "no anih header"},
        {"frames of raw pixels", with(good_ani, anih + 32, 0), "without icon data"},
        {"no frames", with(good_ani, anih + 4, 0), "bad frame count 0"},
        {"a million frames", with(good_ani, anih + 4, 1000000), "bad frame count"},
        {"a million steps", with(good_ani, anih + 8, 1000000), "bad step count"},
        {"fewer frames than announced", with(good_ani, anih + 4, 7), "7 frames announced, 3 found"},
        {"a step showing a missing frame", ani_with([](auto& a) { a.sequence = {0, 1, 9}; }), "shows frame 9"},
        {"a short sequence", ani_with([](auto& a) { a.steps = 3, a.sequence = {0, 1}; }), "truncated seq"},
        {"short rates", ani_with([](auto& a) { a.rates = {1}; }), "truncated rate"},
        {"a broken frame", ani_with([](auto& a) { a.frames[1] = a.frames[1].substr(0, 30); }), "frame 1:"},
        {"too many pixels", ani_with([](auto& a) {
             // One 256 x 256 frame shown in 100 steps makes 6,553,600 pixels, which the row
             // expects to be refused as too large.
             a.frames = {cursor_file_bytes({image(1, 256, 256, red)})};
             a.steps = 100;
         }), "animation too large"},
    };
    // Reasons are matched as substrings, so a row names only the telling part of the message;
    // every row must yield no frames.
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        std::string error;
        EXPECT_TRUE(decode(r.bytes, error).empty());
        EXPECT_NE(error.find(r.reason), std::string::npos) << error;
    }
}

TEST(cursor_file, every_cut_of_a_good_file_is_refused) {
    for (const std::string& file : {cursor_file_bytes({image(4)}), animation_bytes{three_frames(), 0, 6, 1, {}, {0, 1, 2}}.file()}) {
        // Every length from 0 up to one byte short is tried, and the whole file must still read
        // once the loop ends.
        for (std::size_t n = 0; n < file.size(); ++n) {
            // A copy of exactly n bytes, so that a sanitizer sees any read past it.
            std::string error;
            EXPECT_TRUE(decode(file.substr(0, n), error).empty()) << n;
            EXPECT_FALSE(error.empty()) << n;
        }
        EXPECT_FALSE(decode(file).empty());
    }
}

TEST(cursor_file, a_file_is_read_whole_and_one_past_the_limit_is_not_read_at_all) {
    temp_folder folder;
    const auto small = folder.write("small.cur", cursor_file_bytes({image(24)}));
    std::vector<cursor_frame> frames;
    std::string error;
    EXPECT_TRUE(read_cursor_file(small.string(), frames, error)) << error;
    EXPECT_EQ(frames.size(), 1u);

    const auto large = folder.write("large.cur", cursor_file_bytes({image(24)}));
    // One byte over cursor_limits::file_bytes is refused on its size, with "too large" in the
    // reason.
    std::filesystem::resize_file(large, cursor_limits::file_bytes + 1);
    EXPECT_FALSE(read_cursor_file(large.string(), frames, error));
    EXPECT_NE(error.find("too large"), std::string::npos) << error;
    // A file that does not exist gives a reason containing "cannot open".
    EXPECT_FALSE(read_cursor_file((folder.path() / "none.cur").string(), frames, error));
    EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
}

}  // namespace
}  // namespace orvix::test

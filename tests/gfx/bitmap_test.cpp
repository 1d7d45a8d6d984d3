/*
 * Tests the bitmap surface: block clipping, row stride and padding, and paste, copy, tile, refill,
 * blend and scale. They also cover row flipping, swapping, and loading BMP files through the
 * shared name cache. Most tests fill a source with test::make_pattern and compare each target
 * pixel with where() at the source point it should have come from. Fresh surfaces read back black.
 * fill takes red, green, blue, while bgr lists blue first, so fill(1, 2, 3) reads back as bgr{3,
 * 2, 1}.
 */
#include "gfx/bitmap.h"

#include <gtest/gtest.h>

#include "gfx/clip.h"
#include "gfx/image_cache.h"
#include "tests/gfx/pixels.h"
#include "tests/support/temp_folder.h"

namespace orvix {
namespace {

using test::bgr;
using test::pixel_at;
using test::where;

// Clipping is against a 100 x 100 surface. A block that starts past an edge, has a negative
// origin, or has a zero or negative size comes out empty rather than shifted. An overhang is cut:
// (95, 95) with size 10 x 10 ends at 100, 100. A width of 2147483647 from x 50 must still end at
// 100 without the sum overflowing.
TEST(ClipBlock, EdgesOfTheSurface) {
    struct row {
        int x, y, w, h;
        platform::rect want;
    } rows[] = {
        {0, 0, 10, 10, {0, 0, 10, 10}},     {95, 95, 10, 10, {95, 95, 100, 100}},
        {99, 0, 10, 1, {99, 0, 100, 1}},    {100, 0, 10, 10, {}},
        {0, 100, 10, 10, {}},               {-1, 0, 10, 10, {}},
        {0, -5, 10, 10, {}},                {10, 10, 0, 5, {}},
        {10, 10, 5, -1, {}},                {0, 0, 1000, 1000, {0, 0, 100, 100}},
        {50, 20, 2147483647, 3, {50, 20, 100, 23}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.x << "," << r.y << " " << r.w << "x" << r.h);
        platform::rect got = clip_block(r.x, r.y, r.w, r.h, 100, 100);
        // Only emptiness is checked for empty results, not their coordinates.
        if (r.want.empty()) {
            EXPECT_TRUE(got.empty());
        } else {
            EXPECT_EQ(got.left, r.want.left);
            EXPECT_EQ(got.top, r.want.top);
            EXPECT_EQ(got.right, r.want.right);
            EXPECT_EQ(got.bottom, r.want.bottom);
        }
    }
}

TEST(Bitmap, KindsAndStride) {
    bitmap b;
    EXPECT_TRUE(b.empty());
    EXPECT_TRUE(b.owns());
    EXPECT_EQ(b.get_dc(), nullptr);
    // A negative height counts as its size: 3 rows. Five pixels take 15 bytes, padded to a stride
    // of 16, so 16 x 3 = 48 bytes. A plain surface has no drawing context.
    b.create(5, -3);
    EXPECT_EQ(b.stride(), 16);
    EXPECT_EQ(b.height(), 3);
    EXPECT_EQ(b.size(), 48u);
    EXPECT_EQ(b.get_dc(), nullptr);
    // Only create_dib gives a context, and that context addresses the surface's own pixels with
    // the same stride.
    b.create_dib(5, 3);
    ASSERT_NE(b.get_dc(), nullptr);
    EXPECT_EQ(b.get_dc()->pixels.data, b.pixels());
    EXPECT_EQ(b.get_dc()->pixels.stride, 16);
    b.release();
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(b.width(), 0);
    EXPECT_EQ(b.get_dc(), nullptr);
}

TEST(Bitmap, PaddingNeverShowsAsPixels) {
    bitmap src, dst;
    test::make_pattern(src, 5, 2);
    // Byte 15 is padding, since 5 x 3 = 15 bytes of pixels sit in a 16-byte row. Marking it shows
    // that paste copies only the 15 pixel bytes.
    for (int y = 0; y < 2; ++y) src.row(y)[15] = 0xEE;  // the row's padding byte
    dst.create(6, 2);
    dst.fill(1, 2, 3);
    dst.paste(src, 1, 0);
    EXPECT_EQ(pixel_at(dst, 0, 1), (bgr{3, 2, 1}));
    for (int x = 0; x < 5; ++x) EXPECT_EQ(pixel_at(dst, x + 1, 1), where(x, 1));
}

TEST(Bitmap, PasteAndCopyRectClip) {
    struct row {
        int x, y;
        int copied_w, copied_h;
    } rows[] = {{95, 95, 5, 5}, {0, 0, 10, 10}, {100, 0, 0, 0}, {-1, 0, 0, 0}, {0, -3, 0, 0}, {92, 0, 8, 10}};
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "paste at " << r.x << "," << r.y);
        bitmap src, dst;
        test::make_pattern(src, 10, 10);
        dst.create(100, 100);
        dst.paste(src, r.x, r.y);
        int changed = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                if (pixel_at(dst, x, y) != bgr{0, 0, 0}) {
                    ++changed;
                    // Each changed pixel must come from the source point offset by the paste
                    // origin.
                    EXPECT_EQ(pixel_at(dst, x, y), where(x - r.x, y - r.y));
                }
        EXPECT_EQ(changed, r.copied_w * r.copied_h);
    }
}

TEST(Bitmap, CopyRectCutsAtTheSourceToo) {
    bitmap src, dst;
    test::make_pattern(src, 10, 10);
    dst.create(20, 20);
    // Target (2, 3), size 8 x 8, from source (6, 7). A 10 x 10 source has only columns 6..9 and
    // rows 7..9 there, so target columns 2..5 and rows 3..5 change.
    dst.copy_rect(src, 2, 3, 8, 8, 6, 7);  // only 4 x 3 of the source is there
    EXPECT_EQ(pixel_at(dst, 2, 3), where(6, 7));
    EXPECT_EQ(pixel_at(dst, 5, 5), where(9, 9));
    EXPECT_EQ(pixel_at(dst, 6, 5), (bgr{0, 0, 0}));
    EXPECT_EQ(pixel_at(dst, 5, 6), (bgr{0, 0, 0}));
    bitmap untouched;
    untouched.create(20, 20);
    // A source origin past the width, or above the top, copies nothing.
    untouched.copy_rect(src, 0, 0, 5, 5, 10, 0);
    untouched.copy_rect(src, 0, 0, 5, 5, 0, -1);
    EXPECT_EQ(pixel_at(untouched, 0, 0), (bgr{0, 0, 0}));
}

TEST(Bitmap, CopyFromTakesTheCommonTopLeft) {
    bitmap src, dst;
    test::make_pattern(src, 10, 4);
    dst.create(6, 8);
    // The common area is min(10, 6) x min(4, 8) = 6 x 4 at the top left, so (5, 3) is copied and
    // (5, 4) is not.
    dst.copy_from(src);
    EXPECT_EQ(pixel_at(dst, 5, 3), where(5, 3));
    EXPECT_EQ(pixel_at(dst, 5, 4), (bgr{0, 0, 0}));
}

TEST(Bitmap, TileRectIsAnchoredAtTheTargetOrigin) {
    bitmap src, dst;
    test::make_pattern(src, 16, 16);
    dst.create(64, 32);
    // Tiles line up with the target's (0, 0), not the rectangle's corner. With a 16-pixel source,
    // x 37 takes source column 37 % 16 = 5, and (46, 14) takes (14, 14).
    dst.tile_rect(src, 37, 5, 10, 10);
    EXPECT_EQ(pixel_at(dst, 37, 5), where(5, 5));
    EXPECT_EQ(pixel_at(dst, 46, 14), where(14, 14));
    EXPECT_EQ(pixel_at(dst, 36, 5), (bgr{0, 0, 0}));
    EXPECT_EQ(pixel_at(dst, 47, 5), (bgr{0, 0, 0}));
    // A width of 40 from x 47 is cut at the 64-pixel edge. Columns follow 47 % 16 = 15, 48 % 16 =
    // 0 and 63 % 16 = 15.
    dst.tile_rect(src, 47, 5, 40, 1);  // the neighbour joins without a seam, cut at the edge
    EXPECT_EQ(pixel_at(dst, 47, 5), where(15, 5));
    EXPECT_EQ(pixel_at(dst, 48, 5), where(0, 5));
    EXPECT_EQ(pixel_at(dst, 63, 5), where(15, 5));
}

TEST(Bitmap, RefillAndGrowTileRowsFromTopOrBottom) {
    bitmap src;
    test::make_pattern(src, 30, 30);
    for (bool bottom : {false, true}) {
        SCOPED_TRACE(bottom ? "bottom anchored" : "top anchored");
        bitmap dst;
        dst.create_dib(100, 20);
        dst.bottom_anchored = bottom;
        dst.refill_from(src);
        ASSERT_EQ(dst.height(), 20);
        EXPECT_TRUE(dst.has_dc());
        // Top-anchored rows take source rows 0..19. Bottom-anchored rows take the last 20 of the
        // 30: rows 10..29. Columns repeat every 30, so x 89 is column 29 and x 99 is column 9.
        const int first = bottom ? 10 : 0;
        for (int y = 0; y < 20; ++y) {
            EXPECT_EQ(pixel_at(dst, 0, y), where(0, first + y));
            EXPECT_EQ(pixel_at(dst, 30, y), where(0, first + y));
            EXPECT_EQ(pixel_at(dst, 89, y), where(29, first + y));
            EXPECT_EQ(pixel_at(dst, 99, y), where(9, first + y));
        }
    }
    bitmap grown;
    grown.create(100, 20);
    // Height grows by the second argument, 20 + 10 = 30. Column 31 then shows source column 31 %
    // 30 = 1 on every row.
    grown.grow_and_tile(0, 10, src);
    ASSERT_EQ(grown.height(), 30);
    for (int y = 0; y < 30; ++y) EXPECT_EQ(pixel_at(grown, 31, y), where(1, y));
    bitmap same;
    same.create(30, 29);
    same.grow_and_tile(0, 1, src);
    EXPECT_EQ(pixel_at(same, 29, 29), where(29, 29));
    bitmap keep;
    keep.create(4, 4);
    keep.fill(1, 1, 1);
    bitmap nothing;
    // Refilling from an empty bitmap keeps the old pixels.
    keep.refill_from(nothing);
    EXPECT_EQ(pixel_at(keep, 0, 0), (bgr{1, 1, 1}));
}

// A surface refilled at its own size shows the source alone: nothing of what it held before,
// its row ends black as on a new surface.
TEST(Bitmap, ARefillLeavesNothingOfTheOldPicture) {
    bitmap src;
    test::make_pattern(src, 30, 30);
    // Width 31 needs 93 bytes of pixels, padded to a 96-byte stride. The three padding bytes were
    // filled with 9 and must read zero afterwards.
    for (const int width : {30, 31}) {  // one copy, or tiled rows padded to four bytes
        SCOPED_TRACE(width);
        bitmap dst;
        dst.create_dib(width, 7);
        dst.fill(9, 9, 9);  // the row ends too
        dst.refill_from(src);
        ASSERT_EQ(dst.width(), width);
        ASSERT_EQ(dst.height(), 7);
        EXPECT_TRUE(dst.has_dc());
        for (int y = 0; y < 7; ++y) {
            for (int x = 0; x < width; ++x) EXPECT_EQ(pixel_at(dst, x, y), where(x % 30, y)) << x << "," << y;
            for (int b = 3 * width; b < dst.stride(); ++b) EXPECT_EQ(dst.row(y)[b], 0) << y;
        }
    }
}

TEST(Bitmap, BlendAlphaUsesTheLowByte) {
    bitmap src, dst;
    src.create(4, 4);
    src.fill(200, 200, 200);
    struct row {
        int alpha;
        std::uint8_t want;
    } rows[] = {{256, 100}, {0, 100}, {128, 150}, {255, 199}, {384, 150}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.alpha);
        dst.create(6, 6);
        dst.fill(100, 100, 100);
        // A 4 x 4 source at (3, 3) on a 6 x 6 target is cut to 3 x 3. (2, 2) stays as filled.
        dst.blend_alpha(src, r.alpha, 3, 3);
        EXPECT_EQ(pixel_at(dst, 3, 3), (bgr{r.want, r.want, r.want}));
        EXPECT_EQ(pixel_at(dst, 5, 5), (bgr{r.want, r.want, r.want}));
        EXPECT_EQ(pixel_at(dst, 2, 2), (bgr{100, 100, 100}));
    }
    // A negative origin blends nothing.
    dst.blend_alpha(src, 128, -1, 0);
    EXPECT_EQ(pixel_at(dst, 0, 0), (bgr{100, 100, 100}));
}

TEST(Bitmap, BlendMaskedPerChannel) {
    bitmap src, mask, dst;
    src.create(3, 3);
    src.fill(255, 255, 255);
    mask.create(2, 3);  // the smaller of source and mask sets the area
    mask.fill(255, 128, 0);  // red 255, green 128, blue 0
    dst.create(10, 10);
    dst.fill(0, 0, 0);
    dst.blend_masked(src, mask, 8, 8);
    // White over black gives 255 x m / 256 per channel, truncated: red mask 255 gives 254, green
    // 128 gives 127 and blue 0 gives 0. At (8, 8) the 2-wide mask area is cut to 2 x 2.
    EXPECT_EQ(pixel_at(dst, 8, 8), (bgr{0, 127, 254}));
    EXPECT_EQ(pixel_at(dst, 9, 9), (bgr{0, 127, 254}));
    dst.fill(0, 0, 0);
    dst.blend_masked(src, mask, 0, 0);
    EXPECT_EQ(pixel_at(dst, 1, 2), (bgr{0, 127, 254}));
    // Column 2 lies outside the 2-wide mask, so it stays black.
    EXPECT_EQ(pixel_at(dst, 2, 0), (bgr{0, 0, 0}));
}

TEST(Bitmap, ScaleChannelsTruncatesClampsAndStaysInside) {
    bitmap b;
    b.create(4, 4);
    b.fill(200, 100, 255);
    b.scale_channels(0, 0, 2, 2, 2.0f, 2.0f, 0.5f);
    // Factors go red, green, blue. Red 200 x 2 clamps to 255, green 100 x 2 = 200, and blue 255 x
    // 0.5 = 127.5 truncates to 127. Only the 2 x 2 area changes.
    EXPECT_EQ(pixel_at(b, 1, 1), (bgr{127, 200, 255}));
    EXPECT_EQ(pixel_at(b, 2, 2), (bgr{255, 100, 200}));
    // Starting at (3, 3), the area is cut to the single pixel (3, 3).
    b.scale_channels(3, 3, 100, 100, 0.0f, 0.0f, 0.0f);  // reaches past the edge: cut
    EXPECT_EQ(pixel_at(b, 3, 3), (bgr{0, 0, 0}));
    EXPECT_EQ(pixel_at(b, 2, 3), (bgr{255, 100, 200}));
}

TEST(Bitmap, FlipRows) {
    for (int h : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(h);
        bitmap_data d;
        d.width = 1;
        d.height = h;
        // A 1-pixel row is 4 bytes. At least one row is allocated so that height 0 still has a
        // buffer.
        d.pixels = std::make_shared<std::uint8_t[]>(4 * std::max(h, 1));
        for (int r = 0; r < h; ++r) d.pixels[4 * r] = std::uint8_t(r);
        bitmap::flip_rows(d);
        // Each row is marked with its index in its first byte. After flipping, row r holds h - 1 -
        // r; odd heights keep the middle row and height 0 touches nothing.
        for (int r = 0; r < h; ++r) EXPECT_EQ(d.pixels[4 * r], h - 1 - r);
    }
}

// A surface handed on by swap takes its pixels and its drawing context along: what is drawn
// through the context lands in the surface that now holds them.
TEST(Bitmap, SwapHandsOnPixelsAndContext) {
    bitmap picture, shown;
    picture.create_dib(5, 4);
    picture.fill(10, 20, 30);
    shown.create(2, 2);
    const std::uint8_t* pixels = picture.pixels();
    shown.swap(picture);
    EXPECT_EQ(shown.pixels(), pixels);
    EXPECT_EQ(shown.width(), 5);
    EXPECT_EQ(shown.height(), 4);
    // Five pixels need a 16-byte stride, times 4 rows = 64 bytes.
    EXPECT_EQ(shown.size(), 16u * 4);
    ASSERT_TRUE(shown.has_dc());
    EXPECT_EQ(shown.get_dc()->pixels.data, shown.pixels());
    EXPECT_EQ(pixel_at(shown, 4, 3), (bgr{30, 20, 10}));
    EXPECT_EQ(picture.width(), 2);
    // The other side gets the old 2 x 2 surface, without a context.
    EXPECT_FALSE(picture.has_dc());
    picture.release();
    // Releasing the other side must not free the pixels now held here.
    EXPECT_EQ(pixel_at(shown, 0, 0), (bgr{30, 20, 10}));
}

class ImageFiles : public testing::Test {
protected:
    // Members are built in declaration order, so the folder exists before it becomes the working
    // directory and relative names resolve inside it.
    test::temp_folder folder;
    test::working_directory cwd{folder.path()};
};

// Refilling a picture that shares the cached pixels writes a surface of its own.
TEST_F(ImageFiles, ARefilledPictureLeavesTheCachedPixelsAlone) {
    // Both loads share one cached block. Files written without a tag compare against tag 9.
    folder.write("pic.bmp", test::bmp_bytes({.width = 5, .height = -3}));
    bitmap refilled, other;
    refilled.load("pic.bmp");
    other.load("pic.bmp");
    bitmap src;
    test::make_pattern(src, 5, 3, 1);
    refilled.refill_from(src);
    EXPECT_EQ(pixel_at(refilled, 4, 2), where(4, 2, 1));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(pixel_at(other, x, y), where(x, y, 9));
}

TEST_F(ImageFiles, BottomUpAndTopDownFiles) {
    folder.write("up.bmp", test::bmp_bytes({.width = 5, .height = 3}));
    folder.write("down.bmp", test::bmp_bytes({.width = 5, .height = -3}));
    bitmap up, down;
    up.load("up.bmp");
    down.load("down.bmp");
    ASSERT_EQ(up.width(), 5);
    ASSERT_EQ(up.height(), 3);
    ASSERT_EQ(down.height(), 3);
    EXPECT_EQ(up.name(), "up.bmp");
    EXPECT_FALSE(up.owns());
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            // A positive height means the file stores rows bottom up, so loaded row y holds the
            // file's row 2 - y.
            EXPECT_EQ(pixel_at(up, x, y), where(x, 2 - y, 9));
            EXPECT_EQ(pixel_at(down, x, y), where(x, y, 9));
        }
}

TEST_F(ImageFiles, PixelsAreReadAtTheirOffset) {
    // 138 = 14 + 124, so the pixels sit after a 124-byte header. Their start comes from the offset
    // field.
    folder.write("off.bmp", test::bmp_bytes({.width = 2, .height = -2, .pixel_offset = 138, .info_size = 124}));
    bitmap b;
    b.load("off.bmp");
    ASSERT_EQ(b.width(), 2);
    EXPECT_EQ(pixel_at(b, 1, 1), where(1, 1, 9));
}

TEST_F(ImageFiles, BrokenFilesSayWhyAndMissingOnesAreMissing) {
    struct row {
        const char* what;
        test::bmp_layout layout;
        const char* reason;
    } rows[] = {
        {"signature", {.magic = "MB"}, "not a BMP file"},
        {"header size", {.info_size = 20}, "unsupported header size 20"},
        {"bit count", {.bits = 2}, "unsupported bit count 2"},
        {"compression", {.compression = 4}, "unsupported compression 4"},
        {"run lengths of 24 bits", {.compression = 1}, "RLE8 with 24-bit pixels"},
        {"short read", {.cut = 1}, "truncated pixel data"},
        {"32 bits in a 24-bit file", {.bits = 32}, "truncated pixel data"},
        {"zero width", {.width = 0}, "bad size 0 x 3"},
        {"absurd width", {.width = 0x7FFFFFFF, .height = 1}, "bad size 2147483647 x 1"},
        {"absurd height", {.width = 1, .height = -2147483647 - 1}, "bad size 1 x 2147483648"},
        {"offset past the end", {.pixel_offset = 4000}, "truncated pixel data"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        std::string bytes = test::bmp_bytes(r.layout);
        // Cutting the file to 200 bytes leaves the offset of 4000 past its end.
        if (r.layout.pixel_offset == 4000) bytes.resize(200);
        folder.write("bad.bmp", bytes);
        bitmap b;
        b.create(3, 3);
        testing::internal::CaptureStdout();
        b.load("bad.bmp");
        // Each failure prints the file name and reason, and leaves the surface empty even though
        // it held 3 x 3 before.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string("cannot read bitmap bad.bmp: ") + r.reason + "\n");
        EXPECT_TRUE(b.empty());
        EXPECT_EQ(b.width(), 0);
        // A failed load leaves no cache entry.
        EXPECT_FALSE(bitmap_cache::contains("bad.bmp"));
    }
    testing::internal::CaptureStdout();
    bitmap none;
    none.load("nowhere.bmp");
    // A missing file gets its own message, with a space before the newline, and the name stays
    // empty.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "bitmap nowhere.bmp missing \n");
    EXPECT_EQ(none.name(), "");
}

TEST_F(ImageFiles, CacheSharesOneBlockUntilReleased) {
    folder.write("a.bmp", test::bmp_bytes({.tag = 1}));
    auto first = std::make_unique<bitmap>();
    bitmap second;
    first->load("a.bmp");
    // The rewritten file is not read while its name is cached, so the second load gets the tag 1
    // pixels.
    folder.write("a.bmp", test::bmp_bytes({.tag = 2}));  // not read again while cached
    second.load("a.bmp");
    EXPECT_EQ(first->pixels(), second.pixels());
    EXPECT_FALSE(second.owns());
    first.reset();  // evicts the name; the block stays with its other user
    EXPECT_FALSE(bitmap_cache::contains("a.bmp"));
    // Row 2 of a bottom-up, 3-row file holds the file's row 0.
    EXPECT_EQ(pixel_at(second, 3, 2), where(3, 0, 1));
    bitmap third;
    third.load("a.bmp");
    // After the name was evicted, loading rereads the file into a new block with tag 2.
    EXPECT_NE(third.pixels(), second.pixels());
    EXPECT_EQ(pixel_at(third, 3, 2), where(3, 0, 2));
}

TEST_F(ImageFiles, LoadSequenceStacksFrames) {
    for (int n = 3; n <= 6; ++n)
        folder.write("vu00" + std::to_string(n) + ".bmp", test::bmp_bytes({.width = 7, .height = 20, .tag = std::uint8_t(n)}));
    bitmap strip;
    // Names are "vu" plus the number padded to 3 digits with '0', from 3 for 4 frames:
    // vu003..vu006. The call returns the frame height, 20, and the strip stacks them to 80 rows.
    EXPECT_EQ(strip.load_sequence("vu", '0', 3, "bmp", 3, 4), 20);
    ASSERT_EQ(strip.height(), 80);
    EXPECT_TRUE(strip.owns());
    // The bottom row of frame i holds its file's row 0, tagged 3 + i.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(pixel_at(strip, 6, 20 * i + 19), where(6, 0, std::uint8_t(3 + i)));

    testing::internal::CaptureStdout();
    bitmap none;
    // vu001 does not exist, so the call returns 0 and leaves the strip empty. Its output is
    // captured only to keep the log quiet.
    EXPECT_EQ(none.load_sequence("vu", '0', 3, "bmp", 1, 4), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace orvix

/*
 * Tests the gc drawing context against a screen double that records each screen call. Every
 * fixture test starts with no recorded calls, window 42 and a 100 by 80 back buffer, then checks
 * either back-buffer pixels or the recorded calls. TearDown clears the process-wide flags
 * screen_updates_off and window_resizing, so a flag set in one test cannot silence the next test's
 * blits.
 */
#include "gfx/gc.h"

#include <gtest/gtest.h>

#include "core/process_values.h"
#include "tests/gfx/pixels.h"
#include "tests/gfx/screen_double.h"
#include "tests/support/temp_folder.h"

namespace orvix {
namespace {

using test::bgr;
using test::pixel_at;
using test::screen_call;
using test::screen_calls;

// Writes a mask file in the loader's layout: x then y for each point, each as four little-endian
// bytes, so -3 becomes FD FF FF FF. Each point takes 8 bytes, and `extra` appends 0x7f padding; 20
// bytes still load as two points.
std::string points_file(std::initializer_list<std::pair<int, int>> points, std::size_t extra = 0) {
    std::string out;
    for (auto [x, y] : points)
        for (int v : {x, y})
            for (int i = 0; i < 4; ++i) out.push_back(char(std::uint32_t(v) >> (8 * i)));
    out.append(extra, '\x7f');
    return out;
}

class GcTest : public testing::Test {
protected:
    void SetUp() override {
        screen_calls().clear();
        g.window = 42;
        g.back_buffer.create_dib(100, 80);
    }
    void TearDown() override {
        screen_updates_off = false;
        window_resizing = false;
    }
    gc g;
};

TEST(CoverageTable, SShapedEase) {
    const auto t = make_coverage_table();
    const std::pair<int, int> points[] = {{0, 0},     {16, 7},    {64, 76},   {100, 128}, {127, 158},
                                          {128, 160}, {192, 216}, {240, 251}, {248, 254}, {249, 255}};
    for (auto [i, want] : points) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t[i], want);
    }
    // From index 249 on, the table stays at 255.
    for (int i = 249; i < 256; ++i) EXPECT_EQ(t[i], 255);
    for (int i = 1; i < 256; ++i) EXPECT_GE(t[i], t[i - 1]);
    // A newly built gc holds this same table.
    EXPECT_EQ(gc().coverage_table, t);
}

TEST_F(GcTest, PasteAndPasteClipToTheBackBuffer) {
    bitmap pic;
    test::make_pattern(pic, 10, 10);
    g.paste(pic, 95, 75);
    // Pattern pixel (4,4) lands at 95+4, 75+4; the rest of the pattern lies outside the buffer.
    EXPECT_EQ(pixel_at(g.back_buffer, 99, 79), test::where(4, 4));
    g.paste_part(pic, 0, 0, 3, 2);
    EXPECT_EQ(pixel_at(g.back_buffer, 2, 1), test::where(2, 1));
    // Only a 3 by 2 block is copied, so column 3 keeps its initial black.
    EXPECT_EQ(pixel_at(g.back_buffer, 3, 1), (bgr{0, 0, 0}));
    // A negative width or height copies nothing.
    g.paste_part(pic, 20, 20, -1, 5);
    g.paste_part(pic, 20, 20, 5, -1);
    EXPECT_EQ(pixel_at(g.back_buffer, 20, 20), (bgr{0, 0, 0}));
}

TEST_F(GcTest, BlitCopiesAndValidatesUnlessUpdatesAreOff) {
    g.back_buffer.fill(1, 2, 3);
    screen_updates_off = true;
    g.blit(10, 20, 2, 1);
    window_resizing = true;
    screen_updates_off = false;
    g.blit(10, 20, 2, 1);
    // Neither the updates-off blit nor the resizing blit reaches the screen.
    EXPECT_TRUE(screen_calls().empty());
    window_resizing = false;
    g.back_buffer.fill(4, 5, 6);  // what is shown is the back buffer as it is now
    g.blit(10, 20, 2, 1);
    ASSERT_EQ(screen_calls().size(), 2u);
    const screen_call& blit = screen_calls()[0];
    EXPECT_EQ(blit.what, screen_call::blit);
    EXPECT_EQ(blit.window, 42u);
    EXPECT_EQ(blit.area.left, 10);
    // Bottom 21 is top 20 plus height 1.
    EXPECT_EQ(blit.area.bottom, 21);
    // Two pixels, each holding fill's three values in reverse order.
    EXPECT_EQ(blit.pixels, (std::vector<unsigned char>{6, 5, 4, 6, 5, 4}));
    EXPECT_EQ(screen_calls()[1].what, screen_call::validate_rect);
    EXPECT_EQ(screen_calls()[1].area.right, 12);
}

TEST_F(GcTest, InvalidateAsksForARepaint) {
    g.invalidate_rect(5, 6, 7, 8);
    g.invalidate();
    ASSERT_EQ(screen_calls().size(), 2u);
    EXPECT_EQ(screen_calls()[0].what, screen_call::invalidate_rect);
    // Right 12 = 5 + 7 and bottom 14 = 6 + 8, so the last two arguments are a width and a height.
    EXPECT_EQ(screen_calls()[0].area.right, 12);
    EXPECT_EQ(screen_calls()[0].area.bottom, 14);
    EXPECT_EQ(screen_calls()[1].what, screen_call::invalidate_window);
}

TEST_F(GcTest, BorderMaskLoadKeepsTheOldOutlineOnFailure) {
    test::temp_folder folder;
    folder.write("mask.bin", points_file({{1, 2}, {-3, 4}}, 4));  // 20 bytes: two points
    g.load_border_mask((folder.path() / "mask.bin").string());
    ASSERT_EQ(g.mask_points.size(), 2u);
    EXPECT_EQ(g.mask_points[1].x, -3);
    EXPECT_EQ(g.mask_points[1].y, 4);
    g.load_border_mask((folder.path() / "missing.bin").string());
    // A folder path opens but cannot be read.
    g.load_border_mask(folder.path().string());  // opens, but can't be read
    EXPECT_EQ(g.mask_points.size(), 2u);
    folder.write("empty.bin", "");
    // An empty file that reads successfully yields no points and replaces the old outline.
    g.load_border_mask((folder.path() / "empty.bin").string());
    EXPECT_TRUE(g.mask_points.empty());
}

TEST_F(GcTest, BorderMaskStretchFollowsTheRightAndLowerEdges) {
    g.mask_points = {{0, 0}, {100, 0}, {100, 50}, {0, 50}, {50, 25}, {51, 26}};
    g.stretch_border_mask(20, 10);
    // Coordinates past half the mask's extent move with the far edge: x 100 and 51 gain 20 while x
    // 50 stays; y 50 and 26 gain 10 while y 25 stays.
    const std::vector<std::pair<int, int>> want = {{0, 0}, {120, 0}, {120, 60}, {0, 60}, {50, 25}, {71, 36}};
    ASSERT_EQ(g.mask_points.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(g.mask_points[i].x, want[i].first);
        EXPECT_EQ(g.mask_points[i].y, want[i].second);
    }
    g.apply_border_mask(7);
    ASSERT_EQ(screen_calls().size(), 1u);
    EXPECT_EQ(screen_calls()[0].what, screen_call::set_region);
    EXPECT_EQ(screen_calls()[0].window, 7u);
    EXPECT_EQ(screen_calls()[0].polygon.size(), 6u);
}

TEST_F(GcTest, BlitBlendedDrawsBaseWithOverlay) {
    bitmap base, overlay;
    base.create(2, 2);
    base.fill(100, 100, 100);
    overlay.create(1, 1);
    overlay.fill(200, 200, 200);
    blit_blended(9, base, overlay, 30, 40, 128);
    ASSERT_EQ(screen_calls().size(), 1u);
    const screen_call& c = screen_calls()[0];
    EXPECT_EQ(c.window, 9u);
    EXPECT_EQ(c.area.left, 30);
    EXPECT_EQ(c.area.right, 32);
    // The area spans 30 to 32, two pixels wide. The overlay pixel blends 100 toward 200 at 128 of
    // 256, giving 150; the other three pixels keep 100.
    EXPECT_EQ(c.pixels, (std::vector<unsigned char>{150, 150, 150, 100, 100, 100, 100, 100, 100, 100, 100, 100}));
}

TEST_F(GcTest, TextColourFromAColorref) {
    // The low byte is red: 0x00332211 gives red 0x11, green 0x22, blue 0x33.
    g.set_text_color(0x00332211);
    EXPECT_EQ(g.text_red, 0x11);
    EXPECT_EQ(g.text_green, 0x22);
    EXPECT_EQ(g.text_blue, 0x33);
}

}  // namespace
}  // namespace orvix

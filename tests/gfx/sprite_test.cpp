/*
 * Tests the sprite, which draws a picture over a target bitmap and keeps the pixels it covers so
 * that hide, restore and resave can put them back or take them again, and the drop marker, which
 * draws a band on a gc's back buffer. Each sprite test starts from a 40 by 30 pattern whose pixels
 * encode their own position, an identical copy to compare against, and a 10 by 6 picture of
 * uniform 200 grey. Sprite calls follow the order save_under, move_to, then hide or restore.
 */
#include "gfx/sprite.h"

#include <gtest/gtest.h>

#include <cstring>

#include "gfx/drop_marker.h"
#include "gfx/gc.h"
#include "tests/gfx/pixels.h"
#include "tests/gfx/screen_double.h"

namespace orvix {
namespace {

using test::bgr;
using test::pixel_at;

// Bitmaps of different sizes never match; only the 3 * width pixel bytes of each row are compared.
bool same_pixels(const bitmap& a, const bitmap& b) {
    if (a.width() != b.width() || a.height() != b.height()) return false;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.row(y), b.row(y), 3 * std::size_t(a.width())) != 0) return false;
    return true;
}

class SpriteTest : public testing::Test {
protected:
    void SetUp() override {
        test::make_pattern(target, 40, 30);
        test::make_pattern(before, 40, 30);
        picture.create(10, 6);
        picture.fill(200, 200, 200);
        s.attach(target, picture);
    }
    bitmap target, before, picture;
    sprite s;
};

TEST_F(SpriteTest, MovesAndHidesWithoutATrace) {
    s.save_under(3, 4);
    s.move_to(5, 5, 128);
    // Alpha 128 blends picture and target: blue (200 * 128 + 5 * 128) >> 8 = 102, red uses the
    // pattern's tag 7 and gives 103.
    EXPECT_EQ(pixel_at(target, 5, 5), (bgr{(200 * 128 + 5 * 128) >> 8, (200 * 128 + 5 * 128) >> 8, (200 * 128 + 7 * 128) >> 8}));
    s.move_to(35, 27, 255);  // partly past the right and bottom edges
    EXPECT_EQ(pixel_at(target, 5, 5), test::where(5, 5));
    EXPECT_NE(pixel_at(target, 39, 29), test::where(39, 29));
    int x, y, w, h;
    // The rectangle keeps the picture's full 10 by 6 size even though part of it lies off the
    // target.
    s.get_rect(x, y, w, h);
    EXPECT_EQ(x, 35);
    EXPECT_EQ(w, 10);
    EXPECT_EQ(h, 6);
    s.hide();
    EXPECT_TRUE(same_pixels(target, before));
    target.fill(1, 1, 1);
    s.hide();  // nothing left to put back
    EXPECT_EQ(pixel_at(target, 36, 28), (bgr{1, 1, 1}));
}

TEST_F(SpriteTest, LeftOfOrAboveTheOriginDrawsNothing) {
    s.save_under(0, 0);
    // Negative coordinates draw nothing at all, and hiding afterwards must leave the target as it
    // was.
    s.move_to(-3, 2, 255);
    s.move_to(2, -1, 255);
    EXPECT_TRUE(same_pixels(target, before));
    s.hide();
    EXPECT_TRUE(same_pixels(target, before));
}

TEST_F(SpriteTest, WithAMaskAlphaHasNoEffect) {
    bitmap mask;
    mask.create(10, 6);
    mask.fill(0, 0, 255);  // blue channel through, red and green kept
    s.set_mask(&mask);
    s.save_under(0, 0);
    s.move_to(0, 0, 0);
    // Blue takes the mask's 255: (255 * 200 + 2) >> 8 = 199; green and red keep the pattern's 3
    // and 7 although alpha is 0.
    EXPECT_EQ(pixel_at(target, 2, 3), (bgr{(255 * 200 + 2) >> 8, 3, 7}));
    s.hide();
    EXPECT_TRUE(same_pixels(target, before));
    s.save_under(0, 0);
    s.move_to(0, 0, 0);  // hide dropped the mask: alpha 0 leaves the target as it was
    EXPECT_TRUE(same_pixels(target, before));
}

TEST_F(SpriteTest, RestoreAndResaveAroundARedraw) {
    s.save_under(0, 0);
    s.move_to(10, 10, 255);
    s.restore();
    EXPECT_TRUE(same_pixels(target, before));
    target.fill(9, 9, 9);  // the caller redraws underneath
    // resave takes the new 9s underneath, so hide puts those back instead of the old pattern.
    s.resave();
    s.move_to(10, 10, 255);
    s.hide();
    EXPECT_EQ(pixel_at(target, 12, 12), (bgr{9, 9, 9}));
}

TEST(DropMarker, SnapsToRowsAndHidesOnce) {
    test::screen_calls().clear();
    gc g;
    g.back_buffer.create_dib(50, 100);
    g.back_buffer.fill(0, 0, 0);
    drop_marker m;
    // A marker never shown has nothing to hide.
    EXPECT_FALSE(m.hide());
    struct row {
        int mouse_y;
        int band_top;
    } rows[] = {{37, 32}, {20, 17}, {12, 17} /* top + margin - 1: stays */, {95, 92}, {96, 92} /* past bottom - margin */};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.mouse_y);
        m.show(g, 0, r.mouse_y, 50, 15, 8, 100, 5, 255, 255);
        int x, y, w, h;
        m.get_rect(x, y, w, h);
        EXPECT_EQ(y, r.band_top);
        // The band starts exactly at the snapped top: 254 there, still black one row above.
        EXPECT_EQ(pixel_at(g.back_buffer, 0, r.band_top), (bgr{254, 254, 254}));
        EXPECT_EQ(pixel_at(g.back_buffer, 0, r.band_top - 1), (bgr{0, 0, 0}));
    }
    m.invalidate(g, 0, 0, 50, 100);
    // Only one invalidation is recorded, reaching the window's bottom of 100.
    ASSERT_EQ(test::screen_calls().size(), 1u);
    EXPECT_EQ(test::screen_calls()[0].area.bottom, 100);
    // The first hide reports that it removed the band, a second one does nothing, and the back
    // buffer is black again.
    EXPECT_TRUE(m.hide());
    EXPECT_FALSE(m.hide());
    for (int y = 0; y < 100; ++y) EXPECT_EQ(pixel_at(g.back_buffer, 0, y), (bgr{0, 0, 0}));
}

}  // namespace
}  // namespace orvix

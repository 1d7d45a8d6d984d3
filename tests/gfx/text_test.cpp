/*
 * Tests fonts and gc's text drawing: defaults, measuring, decoding texts as UTF-8 with a
 * Windows-1252 fallback, and drawing into bitmaps or the back buffer. Results are checked by
 * scanning a solid or patterned background for changed pixels inside and outside the text's box,
 * or by byte comparison against an expected composition. draw_text renders heights of 13 and up at
 * four times the size and reduces them through a coverage table, lower heights one to one. The
 * globals text_center and text_no_antialiasing change that drawing, and draw_text may clear
 * text_center itself, so the fixture resets both after each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "gfx/font.h"
#include "gfx/gc.h"
#include "tests/gfx/pixels.h"
#include "tests/support/temp_folder.h"

namespace orvix {
namespace {

using test::bgr;
using test::make_pattern;
using test::pixel_at;

// Builds and creates a font just for measuring and returns only the width.
int width_of(const std::string& face, int height, const std::string& text) {
    font f;
    f.face = face;
    f.height = height;
    f.create();
    int w = 0, h = 0;
    f.measure(text, w, h);
    return w;
}

// Largest value of any channel inside the area, and whether anything outside changed.
struct scan {
    int changed_outside = 0;
    int changed_inside = 0;
    int max_value = 0;
    // Starts far to the right so that a scan with no changed pixel leaves it large.
    int leftmost = 1 << 30;
};

// Pixels equal to the background are skipped; the box's right and bottom are exclusive, so an
// empty box counts every changed pixel as outside.
scan scan_text(const bitmap& b, platform::rect box, bgr background) {
    scan s;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            const bgr p = pixel_at(b, x, y);
            if (p == background) continue;
            const bool inside = x >= box.left && x < box.right && y >= box.top && y < box.bottom;
            ++(inside ? s.changed_inside : s.changed_outside);
            s.leftmost = std::min(s.leftmost, x);
            for (auto c : p) s.max_value = std::max<int>(s.max_value, c);
        }
    return s;
}

class TextTest : public testing::Test {
protected:
    // A black 200 by 60 target with white text unless a test sets another colour.
    void SetUp() override {
        target.create(200, 60);
        target.fill(0, 0, 0);
        g.set_text_color(0xFFFFFF);
    }
    // Without this reset a centred or plain setting, or draw_text clearing text_center, would
    // carry into the next test.
    void TearDown() override {
        text_center = false;
        text_no_antialiasing = false;
    }
    gc g;
    bitmap target;
};

TEST(Font, DefaultsAndTheTahomaWeight) {
    font f;
    EXPECT_EQ(f.face, "Arial");
    EXPECT_EQ(f.height, 10);
    EXPECT_EQ(f.weight, 400);
    // Only the exact face name "Tahoma" raises the weight to 700; the lower-case spelling stays at
    // 400.
    f.face = "tahoma";
    f.create();
    EXPECT_EQ(f.weight, 400);
    f.face = "Tahoma";
    f.create();
    EXPECT_EQ(f.weight, 700);
    EXPECT_NE(f.handle, nullptr);
    // Releasing must null the handle.
    f.release();
    EXPECT_EQ(f.handle, nullptr);
}

TEST(Font, MeasureGivesWidestLineByLines) {
    font f;
    f.height = 14;
    f.create();
    int w1 = 0, h1 = 0, w2 = 0, h2 = 0, w0 = -1, h0 = -1;
    f.measure("Testing", w1, h1);
    // Both "\r\n" and "\n" break lines: three lines give three font heights, and the width is the
    // widest line.
    f.measure("Testing\r\nTesting more\nx", w2, h2);
    // An empty text measures as 0 by 0, overwriting the -1 start values.
    f.measure("", w0, h0);
    EXPECT_GT(w1, 20);
    EXPECT_EQ(h1, 14);
    EXPECT_GT(w2, w1);
    EXPECT_EQ(h2, 3 * 14);
    EXPECT_EQ(w0, 0);
    EXPECT_EQ(h0, 0);
    // Leaving out the narrow last line "x" gives the same width, since only the widest line
    // counts.
    EXPECT_EQ(width_of("Arial", 14, "Testing\nTesting more"), w2);
}

TEST(Font, TextsAreUtf8OrWindows1252) {
    // A valid UTF-8 pair decodes to one character.
    EXPECT_EQ(decode_text("a\xC3\xA9z"), U"a\u00E9z");
    // Bytes that are not valid UTF-8 are read as Windows-1252, where 0x80 is the euro sign.
    EXPECT_EQ(decode_text("a\xE9z\x80"), U"a\u00E9z\u20AC");
    // An over-long form is rejected, so both bytes fall back to Windows-1252 one by one.
    EXPECT_EQ(decode_text("\xC0\x80"), U"\u00C0\u20AC");  // an over-long form is not UTF-8
    // The same word in either encoding must measure the same.
    EXPECT_EQ(width_of("Arial", 20, "\xC3\xA9t\xC3\xA9"), width_of("Arial", 20, "\xE9t\xE9"));
}

TEST(Font, TahomaFileInTheWorkingFolderIsUsed) {
    const int installed = width_of("Tahoma", 20, "Testing");
    test::temp_folder folder;
    test::working_directory cwd(folder.path());
    // The copied face is monospaced, which the equal widths of "iiii" and "MMMM" prove came from
    // the working folder.
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", folder.path() / "Tahoma.ttf");
    EXPECT_NE(width_of("Tahoma", 20, "Testing"), installed);
    EXPECT_EQ(width_of("Tahoma", 20, "iiii"), width_of("Tahoma", 20, "MMMM"));  // the mono face
}

TEST_F(TextTest, TextStaysInsideItsBoxInItsColour) {
    for (int height : {12, 20}) {
        SCOPED_TRACE(height);
        target.fill(128, 128, 128);
        g.set_text_color(0x0000FF);  // red
        font f;
        f.height = height;
        // Box 60 wide and 15 high at (20, 10), matching the scanned rectangle {20, 10, 80, 25}.
        g.draw_text(target, 20, 10, f, "Hello World, this is long", 60, 15);
        const scan s = scan_text(target, {20, 10, 80, 25}, {128, 128, 128});
        EXPECT_EQ(s.changed_outside, 0);
        EXPECT_GT(s.changed_inside, 20);
        for (int y = 10; y < 25; ++y)
            for (int x = 20; x < 80; ++x) {
                const bgr p = pixel_at(target, x, y);
                // Red text blended over 128 grey leaves blue equal to green and at most 128, and
                // red at least 128.
                EXPECT_EQ(p[0], p[1]);
                EXPECT_LE(p[0], 128);
                EXPECT_GE(p[2], 128);
            }
    }
}

TEST_F(TextTest, PlainUpTo12SupersampledFrom13) {
    struct row {
        int height;
        bool no_aa;
        bool plain;
    } rows[] = {{12, false, true}, {13, false, false}, {13, true, true}, {20, false, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.height << (r.no_aa ? " no antialiasing" : ""));
        target.fill(0, 0, 0);
        font f;
        f.height = r.height;
        text_no_antialiasing = r.no_aa;
        g.draw_text(target, 0, 0, f, "Hello", 200, 60);
        // Full coverage paints the colour outright plainly; through the table it reaches 254.
        EXPECT_EQ(scan_text(target, {0, 0, 200, 60}, {0, 0, 0}).max_value, r.plain ? 255 : 254);
    }
}

TEST_F(TextTest, ResultIsTheWidthInTargetPixels) {
    font f;
    f.height = 10;
    EXPECT_EQ(g.draw_text(target, 0, 0, f, "Hello", 200, 60), width_of("Arial", 10, "Hello"));
    f.height = 20;
    // The box is only 5 wide, yet the result is the full width of the 4x rendering rounded up over
    // 4, e.g. 101 gives 26.
    EXPECT_EQ(g.draw_text(target, 0, 0, f, "Hello", 5, 60), (width_of("Arial", 80, "Hello") + 3) / 4);
}

TEST_F(TextTest, BoxWidthMinusOneIsTheWholeTextAndZeroDrawsNothing) {
    font f;
    f.height = 12;
    const int w = width_of("Arial", 12, "Hello there");
    // A box width of 0 draws nothing but still returns the whole text's width.
    EXPECT_EQ(g.draw_text(target, 0, 0, f, "Hello there", 0, 20), w);
    EXPECT_EQ(scan_text(target, {0, 0, 0, 0}, {0, 0, 0}).changed_outside, 0);
    // -1 for both sizes draws the whole text uncut, within w + 1 by 12 pixels.
    g.draw_text(target, 0, 0, f, "Hello there", -1, -1);
    const scan s = scan_text(target, {0, 0, w + 1, 12}, {0, 0, 0});
    EXPECT_EQ(s.changed_outside, 0);
    EXPECT_GT(s.changed_inside, 20);
    bool right_end = false;  // the last letters are there: nothing cut
    for (int y = 0; y < 12; ++y)
        for (int x = w - 4; x < w; ++x) right_end |= pixel_at(target, x, y) != bgr{0, 0, 0};
    EXPECT_TRUE(right_end);
}

TEST_F(TextTest, CentredTextAndTheTooWideCase) {
    font f;
    f.height = 12;
    const int w = width_of("Arial", 12, "Hi");
    text_center = true;
    g.draw_text(target, 10, 0, f, "Hi", 100, 20);
    EXPECT_TRUE(text_center);
    // Centred ink starts no further left than the box's centre offset, e.g. w 14 gives 10 + 43 =
    // 53.
    EXPECT_GE(scan_text(target, {10, 0, 110, 20}, {0, 0, 0}).leftmost, 10 + (100 - w) / 2);

    target.fill(0, 0, 0);
    const std::string wide = "Wide text that never fits";
    ASSERT_GT(width_of("Arial", 12, wide), 60);
    g.draw_text(target, 10, 0, f, wide, 60, 20);
    // A text wider than its box is drawn from the left instead, and text_center is cleared.
    EXPECT_FALSE(text_center);
    const scan s = scan_text(target, {10, 0, 70, 20}, {0, 0, 0});
    EXPECT_EQ(s.changed_outside, 0);
    EXPECT_LE(s.leftmost, 12);  // drawn from the left, its start visible
}

// A text cut at a height shows, above the cut, what the same text cut lower shows, and
// nothing below it: centred or not, plain or supersampled, through either drawing path.
TEST_F(TextTest, AHeightCutKeepsTheRowsAboveIt) {
    struct cut_case {
        int font_height;
        bool centred, direct;
    };
    // Covers centred heights 14 and 10, left-aligned height 14, and the direct back-buffer path.
    const cut_case cases[] = {{14, true, false}, {10, true, false}, {14, false, false}, {14, true, true}};
    const std::string text = "One line\nand another\nand a third";
    // With the cut at 17 below y 3, rows from 20 down must stay untouched.
    const int cut = 17, x = 30, y = 3;
    for (const cut_case& c : cases) {
        SCOPED_TRACE("height " + std::to_string(c.font_height) + (c.centred ? ", centred" : "") +
                     (c.direct ? ", direct" : ""));
        font f;
        f.height = c.font_height;
        // Each drawing starts from a fresh pattern; the direct path copies it into the back
        // buffer, draws there and copies the result back.
        auto draw = [&](bitmap& out, int max_height) {
            make_pattern(out, 200, 60);
            text_center = c.centred;
            if (c.direct) {
                g.back_buffer.create(200, 60);
                g.back_buffer.copy_from(out);
                g.draw_text_direct(x, y, f, text, 120, max_height);
                out.copy_from(g.back_buffer);
            } else {
                g.draw_text(out, x, y, f, text, 120, max_height);
            }
        };
        bitmap tall, cut_off;
        draw(tall, 55);
        draw(cut_off, cut);
        bitmap untouched;
        make_pattern(untouched, 200, 60);
        int differing = 0, inked = 0;
        for (int row = 0; row < 60; ++row)
            for (int col = 0; col < 200; ++col) {
                // Above the cut the cut text must match the taller drawing pixel for pixel; below
                // it, the untouched pattern.
                const bgr expected = row < y + cut ? pixel_at(tall, col, row) : pixel_at(untouched, col, row);
                differing += pixel_at(cut_off, col, row) != expected;
                // Counts ink the tall drawing put below the cut, so the comparison is not passed
                // by a text that never reaches the cut.
                inked += row >= y + cut && pixel_at(tall, col, row) != pixel_at(untouched, col, row);
            }
        EXPECT_EQ(differing, 0);
        EXPECT_GT(inked, 0);  // the taller cut did show more of the text
    }
}

// The box of the non-black pixels; empty when there are none.
platform::rect ink_of(const bitmap& b) {
    // Starts inverted, left at the width and right at 0, so without ink the box stays empty.
    platform::rect r{b.width(), b.height(), 0, 0};
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            if (pixel_at(b, x, y) != bgr{0, 0, 0}) {
                r.left = std::min(r.left, x), r.top = std::min(r.top, y);
                r.right = std::max(r.right, x + 1), r.bottom = std::max(r.bottom, y + 1);
            }
    return r;
}

// Full-colour pixels in a column or a row of the bitmap.
int full_in_column(const bitmap& b, int x) {
    int n = 0;
    // Only pixels of exactly full white count, which plain drawing produces along an underline.
    for (int y = 0; y < b.height(); ++y) n += pixel_at(b, x, y) == bgr{255, 255, 255};
    return n;
}
int full_in_row(const bitmap& b, int y) {
    int n = 0;
    for (int x = 0; x < b.width(); ++x) n += pixel_at(b, x, y) == bgr{255, 255, 255};
    return n;
}

TEST(Font, ATurnedTextMeasuresAsTheBoxAroundIt) {
    font f;
    f.height = 16;
    int w = 0, h = 0;
    f.measure("Turned\nlines", w, h);
    struct row {
        int escapement;
        int width, height;
    } rows[] = {
        {900, h, w},   {-900, h, w}, {2700, h, w}, {1800, w, h}, {3600, w, h},
        {450, static_cast<int>(std::ceil((w + h) * std::sqrt(0.5) - 1e-6)),
         static_cast<int>(std::ceil((w + h) * std::sqrt(0.5) - 1e-6))},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.escapement);
        font turned;
        turned.height = 16;
        turned.escapement = r.escapement;
        turned.create();
        int tw = 0, th = 0;
        turned.measure("Turned\nlines", tw, th);
        EXPECT_NEAR(tw, r.width, 1);
        EXPECT_NEAR(th, r.height, 1);
    }
}

// The underline shows which way a text turned: counter-clockwise by 90 degrees the text reads
// upwards and the line lies right of the letters; clockwise, left of them.
TEST_F(TextTest, TextIsDrawnAtItsEscapementInsideItsBox) {
    bitmap square;
    struct row {
        int escapement;
        const char* line_side;
    } rows[] = {{0, "below"}, {900, "right"}, {2700, "left"}, {1800, "above"}};
    text_no_antialiasing = true;  // plain: the line's pixels are the full colour
    font flat;
    flat.height = 20;
    flat.underline = 1;
    int w = 0, h = 0;
    flat.create();
    flat.measure("Hello", w, h);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.escapement);
        square.create(120, 120);
        square.fill(0, 0, 0);
        font f(flat);
        f.escapement = r.escapement;
        // 90 and 270 degrees stand the text upright; multiples of 180 keep it lying.
        const bool upright = r.escapement % 1800 != 0;
        EXPECT_EQ(g.draw_text(square, 10, 10, f, "Hello", -1, -1), upright ? h : w);
        const platform::rect ink = ink_of(square);
        ASSERT_FALSE(ink.empty());
        // Inside the turned box at (10, 10), and as long as the text along its line.
        EXPECT_GE(ink.left, 10);
        EXPECT_GE(ink.top, 10);
        EXPECT_LE(ink.right, 10 + (upright ? h : w));
        EXPECT_LE(ink.bottom, 10 + (upright ? w : h));
        // Along its line the ink must cover more than three quarters of the measured width.
        EXPECT_GT(upright ? ink.height() : ink.width(), w * 3 / 4);
        const std::string side = r.line_side;
        // The underline is the full-white row or column on the expected side of the ink's box.
        const int line = side == "below"   ? full_in_row(square, ink.bottom - 1)
                         : side == "above" ? full_in_row(square, ink.top)
                         : side == "right" ? full_in_column(square, ink.right - 1)
                                           : full_in_column(square, ink.left);
        EXPECT_GT(line, w * 3 / 4);
    }
    // Cut to its box as an unturned text is.
    square.create(120, 120);
    square.fill(0, 0, 0);
    font f(flat);
    f.escapement = 900;
    text_no_antialiasing = false;
    // A turned text in a 12 by 30 box must also stay inside {10, 10, 22, 40}.
    g.draw_text(square, 10, 10, f, "Hello", 12, 30);
    const scan cut = scan_text(square, {10, 10, 22, 40}, {0, 0, 0});
    EXPECT_EQ(cut.changed_outside, 0);
    EXPECT_GT(cut.changed_inside, 10);
}

// Drawn text equals its coverage composed over what lay there: at four times
// the size reduced through the table from 13 pixels up, one to one below, turned and
// underlined alike, over a patterned background.
TEST_F(TextTest, DrawnTextIsItsRenderingComposedOverTheBackground) {
    struct row {
        int height, escapement;
        std::uint8_t underline;
    } rows[] = {{20, 0, 0}, {20, 0, 1}, {26, 900, 0}, {11, 0, 1}};
    const std::string text = "Mixed Quickly, gjy";
    for (const auto& r : rows) {
        SCOPED_TRACE(r.height);
        font f;
        f.height = r.height;
        f.escapement = r.escapement;
        f.underline = r.underline;
        // Matches the drawing's rule: four times the size from 13 up, one to one below.
        const int scale = r.height >= 13 ? 4 : 1;
        font big(f);
        big.height *= scale;
        big.create();
        int w = 0, h = 0;
        big.measure(text, w, h);
        // Rounds both sizes up to a multiple of 4 so the reduction covers whole target pixels: 101
        // becomes 104.
        w = (w + 3) & ~3, h = (h + 3) & ~3;
        std::vector<std::uint8_t> coverage(static_cast<std::size_t>(w) * h);
        const platform::pixel_view plane{coverage.data(), w, h, w};
        draw_text_coverage(big, plane, text, w, h);

        bitmap expected, drawn;
        make_pattern(expected, 480, 480);
        make_pattern(drawn, 480, 480);
        const int x = 7, y = 5;
        bitmap part;
        part.create(w / scale, h / scale);
        // The part holds the patterned background under the text, composed and then pasted back at
        // (7, 5).
        part.copy_rect(expected, 0, 0, part.width(), part.height(), x, y);
        g.set_text_color(0x3080F0);
        if (scale == 4)
            g.compose_supersampled(part, plane);
        else
            g.compose_plain(part, plane);
        expected.paste(part, x, y);

        g.draw_text(drawn, x, y, f, text, -1, -1);
        // Any pixel where draw_text differs from the manual composition fails the byte comparison.
        EXPECT_EQ(std::memcmp(expected.pixels(), drawn.pixels(), expected.size()), 0);
    }
}

TEST_F(TextTest, ComposePlainThreshold) {
    struct row {
        std::uint8_t mask;
        std::uint8_t want;
    } rows[] = {{0, 40}, {100, (200 * 100 + 40 * 156) >> 8}, {101, 200}, {255, 200}};
    for (const auto& r : rows) {
        SCOPED_TRACE(int(r.mask));
        bitmap surface;
        surface.create(2, 2);
        surface.fill(40, 40, 40);
        std::vector<std::uint8_t> mask(4, r.mask);
        g.set_text_color(0xC8C8C8);
        g.compose_plain(surface, {mask.data(), 2, 2, 2});
        EXPECT_EQ(pixel_at(surface, 1, 1), (bgr{r.want, r.want, r.want}));
    }
}

TEST_F(TextTest, ComposeSupersampledThroughTheTable) {
    struct row {
        std::uint8_t each;  // every one of the 16 mask pixels
        int alpha;
    } rows[] = {{255, 255}, {127, 158}, {128, 160}, {0, 0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(int(r.each));
        bitmap surface;
        surface.create(2, 1);
        surface.fill(0, 0, 0);
        // An 8 by 4 mask reduces to 2 by 1: the left block stays zero and keeps pixel 0 black, the
        // right block holds r.each.
        std::vector<std::uint8_t> mask(8 * 4, 0);
        for (int y = 0; y < 4; ++y)
            for (int x = 4; x < 8; ++x) mask[8 * y + x] = r.each;
        g.set_text_color(0x0000FF);
        g.compose_supersampled(surface, {mask.data(), 8, 4, 8});
        EXPECT_EQ(pixel_at(surface, 0, 0), (bgr{0, 0, 0}));
        // The table turns 127 into 158, so red is (255 * 158) >> 8 = 157.
        EXPECT_EQ(pixel_at(surface, 1, 0), (bgr{0, 0, std::uint8_t((255 * r.alpha) >> 8)}));
    }
}

TEST_F(TextTest, LineHeight) {
    struct row {
        int height, want;
    } rows[] = {{3, 4}, {4, 4}, {10, 10}, {13, 13}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.height);
        font f;
        f.height = r.height;
        EXPECT_EQ(g.text_line_height(f), r.want);
    }
}

TEST_F(TextTest, CallersFontKeepsItsHandle) {
    font f;
    f.height = 20;
    f.create();
    const auto handle = f.handle;
    // Drawing at height 20 renders at four times the size, yet the caller's font keeps its handle,
    // its height and its measurements.
    g.draw_text(target, 0, 0, f, "Hello", 100, 30);
    EXPECT_EQ(f.handle, handle);
    EXPECT_EQ(f.height, 20);
    int w = 0, h = 0;
    f.measure("Hello", w, h);
    EXPECT_EQ(h, 20);
}

TEST_F(TextTest, DrawTextDirectBlendsIntoTheBackBuffer) {
    g.back_buffer.create_dib(120, 40);
    g.back_buffer.fill(0, 0, 0);
    font f;
    f.height = 10;  // supersampled from 10 on
    g.draw_text_direct(5, 5, f, "Hello there", 30, 12);
    const scan s = scan_text(g.back_buffer, {5, 5, 35, 17}, {0, 0, 0});
    EXPECT_EQ(s.changed_outside, 0);
    EXPECT_GT(s.changed_inside, 10);
    // Ink stays inside the 30 by 12 box at (5, 5), bright yet below full colour.
    EXPECT_GT(s.max_value, 128);
    EXPECT_LT(s.max_value, 255);  // through the coverage table, never outright
}

}  // namespace
}  // namespace orvix

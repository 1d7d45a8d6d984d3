// Characters the chosen face lacks (CJK file names in a Latin list font) come from an
// installed face that has them, at the same size and baseline, and measure as they draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "gfx/font.h"
#include "gfx/gc.h"
#include "platform/text_encoding.h"
#include "tests/gfx/pixels.h"
#include "tests/support/temp_folder.h"

namespace orvix {
namespace {

// The CJK face these tests draw from, and the package that installs it.
constexpr const char* cjk_font_file = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
constexpr const char* cjk_font_package = "fonts-wqy-microhei";

// A code point no font has: the face's .notdef box is drawn for it.
const std::string no_glyph = "\xEF\xBF\xBF";  // U+FFFF

// The lists draw at 20 pixels: supersampled, so their glyphs are rendered at 80.
constexpr int list_height = 20;

struct coverage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> bytes;

    std::uint8_t at(int x, int y) const { return bytes[static_cast<std::size_t>(y) * width + x]; }
    bool operator==(const coverage&) const = default;
};

font make_font(int height, const std::string& face = "Arial", int escapement = 0) {
    font f;
    f.face = face;
    f.height = height;
    f.escapement = escapement;
    f.create();
    return f;
}

int measured_width(const font& f, const std::string& text) {
    int w = 0, h = 0;
    f.measure(text, w, h);
    return w;
}

// The text's coverage in a plane of the given width (its measured width when 0) and the
// font's line height.
coverage render(const font& f, const std::string& text, int width = 0) {
    coverage c;
    f.measure(text, c.width, c.height);
    if (width > 0) c.width = width;
    c.height = std::max(c.height, 1);
    c.width = std::max(c.width, 1);
    c.bytes.assign(static_cast<std::size_t>(c.width) * c.height, 0);
    draw_text_coverage(f, {c.bytes.data(), c.width, c.height, c.width}, text, c.width, c.height);
    return c;
}

struct ink_box {
    int left = 1 << 30, top = 1 << 30, right = 0, bottom = 0;
    bool empty() const { return right == 0; }
};

ink_box ink_of(const coverage& c) {
    ink_box b;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            if (c.at(x, y) != 0) {
                b.left = std::min(b.left, x), b.top = std::min(b.top, y);
                b.right = std::max(b.right, x + 1), b.bottom = std::max(b.bottom, y + 1);
            }
    return b;
}

// The characters of a UTF-8 text, each as its own text.
std::vector<std::string> characters(const std::string& text) {
    std::vector<std::string> out;
    for (char32_t c : platform::decode_text(text)) out.push_back(platform::utf8_of(c));
    return out;
}

class FontFallback : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(cjk_font_file))
            << "no CJK font: install the package " << cjk_font_package << " (scripts/setup lists it)";
    }
    void TearDown() override {
        text_center = false;
        text_no_antialiasing = false;
    }
};

// Each CJK character shows its own glyph, never the empty box: plainly, at the list's
// rendering size, and turned.
TEST_F(FontFallback, CjkCharactersAreDrawnNotBoxes) {
    struct row {
        int height, escapement;
    } rows[] = {{12, 0}, {4 * list_height, 0}, {4 * list_height, 900}};
    const std::string names[] = {"音楽フォルダ", "歌曲.mp3"};
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "height " << r.height << ", escapement " << r.escapement);
        const font f = make_font(r.height, "Arial", r.escapement);
        const coverage box = render(f, no_glyph);
        ASSERT_FALSE(ink_of(box).empty());  // the reference: the face's .notdef box
        std::vector<coverage> seen;
        for (const std::string& name : names)
            for (const std::string& ch : characters(name)) {
                if (static_cast<unsigned char>(ch[0]) < 0x80) continue;
                SCOPED_TRACE(ch);
                const coverage drawn = render(f, ch);
                EXPECT_FALSE(ink_of(drawn).empty());
                EXPECT_NE(drawn, box);
                for (const coverage& other : seen) EXPECT_NE(drawn, other);
                seen.push_back(drawn);
            }
    }
}

// The same through the list's drawing path: a CJK name drawn in the list font differs from
// as many boxes, and its drawn width is its measured width.
TEST_F(FontFallback, ListFontDrawsCjkNames) {
    gc g;
    g.set_text_color(0xFFFFFF);
    font f;
    f.height = list_height;
    for (const std::string name : {"音楽フォルダ", "歌曲.mp3"}) {
        SCOPED_TRACE(name);
        std::string boxes;
        for (const std::string& ch : characters(name))
            boxes += static_cast<unsigned char>(ch[0]) < 0x80 ? ch : no_glyph;
        bitmap drawn, boxed;
        for (auto* b : {&drawn, &boxed}) {
            b->create(300, 30);
            b->fill(0, 0, 0);
        }
        const int width = g.draw_text(drawn, 0, 0, f, name, 300, 30);
        g.draw_text(boxed, 0, 0, f, boxes, 300, 30);
        EXPECT_EQ(width, drawn_text_width(f, name));
        EXPECT_NE(std::vector<std::uint8_t>(drawn.pixels(), drawn.pixels() + drawn.size()),
                  std::vector<std::uint8_t>(boxed.pixels(), boxed.pixels() + boxed.size()));
        // Ink reaches the measured width's last few columns and stops there.
        int last_ink = -1;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                if (test::pixel_at(drawn, x, y) != test::bgr{0, 0, 0}) last_ink = std::max(last_ink, x);
        EXPECT_GT(last_ink, width - 6);
        EXPECT_LE(last_ink, width);
    }
}

// A text is its characters drawn one by one, each at the measured width of the text before
// it: widths used for layout, ellipsis and hit tests are the advances drawn.
TEST_F(FontFallback, MeasuredWidthsAreTheDrawnAdvances) {
    const std::string text = "歌曲.mp3 音楽フォルダ";
    for (int height : {12, 4 * list_height}) {
        SCOPED_TRACE(height);
        const font f = make_font(height);
        const coverage whole = render(f, text);
        coverage composed = whole;
        std::fill(composed.bytes.begin(), composed.bytes.end(), 0);
        std::string before;
        for (const std::string& ch : characters(text)) {
            const int x0 = measured_width(f, before);
            const coverage one = render(f, ch, whole.width - x0);
            for (int y = 0; y < one.height; ++y)
                for (int x = 0; x < one.width; ++x) {
                    auto& p = composed.bytes[static_cast<std::size_t>(y) * whole.width + x0 + x];
                    p = std::max(p, one.at(x, y));
                }
            before += ch;
        }
        EXPECT_EQ(measured_width(f, before), whole.width);
        EXPECT_EQ(composed, whole);
    }
}

// A fallback glyph stands on the font's baseline at the font's size: an ideograph is about as
// tall as a capital letter, on the same line, and fits the cell.
TEST_F(FontFallback, FallbackGlyphsShareSizeAndBaseline) {
    const font f = make_font(4 * list_height);
    const ink_box capital = ink_of(render(f, "H"));
    for (const std::string ch : {"歌", "音", "フ"}) {
        SCOPED_TRACE(ch);
        const ink_box cjk = ink_of(render(f, ch));
        ASSERT_FALSE(cjk.empty());
        const int capital_height = capital.bottom - capital.top;
        EXPECT_GE(cjk.bottom - cjk.top, capital_height * 3 / 4);
        EXPECT_LE(cjk.bottom - cjk.top, 4 * list_height);
        EXPECT_NEAR(cjk.bottom, capital.bottom, capital_height / 5);
    }
}

// Latin letters keep the font's own face, beside CJK characters too; so does the program
// folder's "Tahoma.ttf".
TEST_F(FontFallback, LatinTextStaysInThePrimaryFace) {
    const font arial = make_font(4 * list_height);
    const font cjk_face = make_font(4 * list_height, "WenQuanYi Micro Hei");
    EXPECT_NE(render(arial, "Testing"), render(cjk_face, "Testing"));

    // "Testing" after an ideograph is "Testing" alone, moved by the ideograph's width.
    const coverage alone = render(arial, "Testing");
    const int shift = measured_width(arial, "歌");
    const coverage mixed = render(arial, "歌Testing");
    ASSERT_EQ(mixed.width, shift + alone.width);
    for (int y = 0; y < alone.height; ++y)
        for (int x = 0; x < alone.width; ++x)
            ASSERT_EQ(mixed.at(shift + x, y), alone.at(x, y)) << "at " << x << ", " << y;

    test::temp_folder folder;
    test::working_directory cwd(folder.path());
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", folder.path() / "Tahoma.ttf");
    const font tahoma = make_font(20, "Tahoma");
    const int ideograph = measured_width(tahoma, "歌");
    EXPECT_NE(render(tahoma, "歌"), render(tahoma, no_glyph));
    EXPECT_EQ(measured_width(tahoma, "歌iiii") - ideograph, measured_width(tahoma, "MMMM"));  // still mono
}

}  // namespace
}  // namespace orvix

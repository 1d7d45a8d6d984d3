// The "TextOutput" control class in a scene of the headless window system.
#include "graphics/text_output_control.h"

#include "tests/graphics/graphics_fixture.h"

namespace orvix::test {
namespace {

// A text pixel of the red text: red well above green and blue.
bool reddish(unsigned c) { return (c >> 16) > 150 && ((c >> 8) & 0xFF) < 100 && (c & 0xFF) < 100; }

// The box around the pixels that pass `test` in [x0, x1) x [y0, y1); left = -1 when none do.
struct box {
    // Corners are inclusive pixel coordinates; a left of -1 means no pixel passed the test, and
    // the other fields are then -1 too.
    int left = -1, top = -1, right = -1, bottom = -1;
};
// Scans rows top to bottom, so the first hit fixes top and the last hit fixes bottom, while left
// and right take the extremes over all rows. For hits at (7,2) then (3,5): after the first, left =
// right = 7 and top = bottom = 2; after the second, left = 3 and bottom = 5.
template <class Pixel>
box find_box(Pixel pixel, int x0, int y0, int x1, int y1, bool (*test)(unsigned)) {
    box b;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            if (!test(pixel(x, y))) continue;
            if (b.left < 0 || x < b.left) b.left = x;
            if (b.right < 0 || x > b.right) b.right = x;
            if (b.top < 0) b.top = y;
            b.bottom = y;
        }
    return b;
}

// TO_Plain takes mouse clicks and sits at 10..110 x 10..30. TO_Back fills 10..110 x 40..64 with
// BM_Tile, whose pattern is 4 by 4. TO_White names a colour key that has no "ColorName" entry.
const char* const skin =
    "(Window\n(W_Test\n.Title = Test\n.Width = 160\n.Height = 80\n)\n)\n"
    "(Szene\n(S_Test\n.Window = W_Test\n(Visible_Execute\n: Paint.P_Back\n: TextOutput.TO_Plain\n)\n)\n)\n"
    "(Paint\n(P_Back\n.Window = W_Test\n.File = green.bmp\n.X = 0\n.Y = 0\n)\n)\n"
    "(Probe\n(P_Target\n.X = 0\n)\n)\n"
    "(Bitmap\n(BM_Tile\n.File = blue.bmp\n.PatternX = 4\n.PatternY = 4\n)\n"
    "(BM_NoNumbers\n.File = blue.bmp\n.PatternX = wide\n)\n)\n"
    "(TextOutput\n"
    "(TO_Plain\n.Window = W_Test\n.X = 10\n.Y = 10\n.Width = 100\n.Height = 20\n.Color = Red\n"
    "(ColorName\n.Red = 0000FF\n)\n(Events\n: MouseDown\n)\n.Function = P_Target.Show\n.Functionvalue = clicked\n)\n"
    "(TO_Back\n.Window = W_Test\n.X = 10\n.Y = 40\n.Width = 100\n.Height = 24\n.Color = Red\n.Background = BM_Tile\n"
    "(ColorName\n.Red = 0000FF\n)\n)\n"
    "(TO_White\n.Window = W_Test\n.X = 120\n.Y = 10\n.Width = 40\n.Height = 20\n.Color = Unknown\n)\n"
    ")\n";

class text_output_test : public scene_fixture {
protected:
    void SetUp() override {
        scene_fixture::SetUp();
        picture("green.bmp", 160, 80, 0x00C040);
        picture("blue.bmp", 8, 8, 0x2040F0);
        load(skin);
        // Fetches P_Target once before the scene is shown; the click test later expects its call
        // to be recorded as "P_Target:Show=clicked".
        manager().get_control("Probe", "P_Target");
        scene("S_Test")->activate("Visible", "true");
        platform::headless::run_pending();
        // Each test sees only the calls it causes itself, not those made while the scene was
        // opening.
        calls().clear();
    }
    TextOutput& control(const std::string& name) {
        return *dynamic_cast<TextOutput*>(manager().get_control("TextOutput", name));
    }
    const bitmap& back_buffer() { return window("W_Test")->native.gc.back_buffer; }
    // Coordinates are back-buffer pixels; the default test looks for the red text.
    box back_box(int x0, int y0, int x1, int y1, bool (*test)(unsigned) = reddish) {
        return find_box([&](int x, int y) { return pixel_of(back_buffer(), x, y); }, x0, y0, x1, y1, test);
    }
    box screen_box(int x0, int y0, int x1, int y1) {
        const platform::rect r = window_rect(*window("W_Test"));
        // Reads the 160 by 80 client area from the window's own corner, so the box is in the same
        // coordinates as the back buffer.
        const auto shot = platform::headless::read_screen({r.left, r.top, r.left + 160, r.top + 80});
        return find_box([&](int x, int y) { return shot.pixel(x, y); }, x0, y0, x1, y1, reddish);
    }
    // Paints the control's rectangle green again in the back buffer.
    void wipe(const TextOutput& c) {
        bitmap green;
        green.load("green.bmp");
        // Restores the green under the control, so text found afterwards must come from a later
        // draw.
        window("W_Test")->native.gc.paste_part(green, c.x, c.y, c.width, c.height);
    }
};

TEST_F(text_output_test, text_is_drawn_in_its_box_and_shown_with_the_next_paint) {
    TextOutput& t = control("TO_Plain");
    ASSERT_NE(t.text_font, nullptr);
    EXPECT_EQ(t.text_font->height, 16);
    EXPECT_EQ(t.text_font->face, "Arial");
    EXPECT_EQ(t.colour, 0x0000FFu);
    manager().set("TextOutput", "TO_Plain", "Text", "12:34");
    EXPECT_EQ(t.get("Text"), "12:34");
    // Setting "Text" has already drawn into the back buffer; the box must lie inside the control's
    // rectangle.
    const box drawn = back_box(0, 0, 160, 80);
    EXPECT_GE(drawn.left, 10);
    EXPECT_LT(drawn.right, 110);
    EXPECT_GE(drawn.top, 10);
    EXPECT_LT(drawn.bottom, 30);
    EXPECT_EQ(screen_box(0, 0, 160, 80).left, -1);  // invalidated, not yet painted
    platform::headless::run_pending();
    EXPECT_EQ(screen_box(0, 0, 160, 80).left, drawn.left);
    // Without a "ColorName." entry for its key the colour stays white.
    TextOutput& white = control("TO_White");
    white.activate("Text", "W");
    EXPECT_EQ(white.colour, 0xFFFFFFu);
    // Looks for near-white pixels, every channel above 220, inside TO_White's rectangle at
    // 120..160 x 10..30.
    EXPECT_NE(back_box(120, 10, 160, 30, [](unsigned c) { return (c >> 16) > 220 && ((c >> 8) & 0xFF) > 220 && (c & 0xFF) > 220; }).left, -1);
}

TEST_F(text_output_test, centring_lasts_for_one_draw) {
    TextOutput& t = control("TO_Plain");
    t.set("Center", "true");
    t.activate("Text", "ab");
    // The global centring switch is back to false after the draw, so only this one draw is
    // centred.
    EXPECT_FALSE(text_center);
    const box centred = back_box(10, 10, 110, 30);
    // Two letters centred in a box from 10 to 110 sit around x = 60, well inside 40..80.
    EXPECT_GT(centred.left, 40);
    EXPECT_LT(centred.right, 80);
    t.set("Center", "false");
    wipe(t);
    t.activate("Text", "ab");
    EXPECT_LT(back_box(10, 10, 110, 30).left, 15);
}

TEST_F(text_output_test, either_switch_turns_anti_aliasing_off_on_a_background) {
    TextOutput& t = control("TO_Back");
    struct row {
        const char* no_alising;
        const char* anti_aliasing;
        bool plain;
    };
    // A row is plain when NoAlising is "true" or AntiAliasing is "false". Empty values, and
    // "false" with "true", keep smoothing on.
    const row rows[] = {{"", "", false}, {"", "false", true}, {"true", "", true}, {"false", "true", false}};
    std::string surfaces[2];
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.no_alising) + "/" + r.anti_aliasing);
        t.set("NoAlising", r.no_alising);
        t.set("AntiAliasing", r.anti_aliasing);
        t.activate("Text", "Wave");
        // The global switch is reset after each draw, whatever the row set.
        EXPECT_FALSE(text_no_antialiasing);
        const bitmap& b = t.background;
        const std::string pixels(reinterpret_cast<const char*>(b.pixels()), b.size());
        // Indexed by the plain flag: the first row of each kind records its surface, and later
        // rows of that kind must match it byte for byte.
        std::string& seen = surfaces[r.plain];
        if (seen.empty()) seen = pixels;
        EXPECT_EQ(pixels, seen);
    }
    // Smoothed and plain drawing of "Wave" must leave different pixels on the background.
    EXPECT_NE(surfaces[0], surfaces[1]);
}

TEST_F(text_output_test, a_background_is_tiled_and_shifts_move_the_text_inside_it) {
    TextOutput& t = control("TO_Back");
    // The background is as wide as the control, while the pattern keeps the 4-pixel tile from
    // PatternX.
    ASSERT_EQ(t.background.width(), 100);
    ASSERT_EQ(t.pattern.width(), 4);
    t.activate("Text", "HH");
    const box plain = back_box(10, 40, 110, 64);
    // With the rectangle starting at 40, a top of at least 42 keeps the shift of -2 inside it.
    ASSERT_GE(plain.top, 42);  // room to move up
    EXPECT_EQ(pixel_of(back_buffer(), 108, 62), 0x2040F0u);  // the tile under the text
    t.set("ShiftX", "4");
    t.set("ShiftY", "-2");
    t.activate("Text", "HH");
    const box moved = back_box(10, 40, 110, 64);
    // ShiftX adds 4 to the text's left edge; ShiftY of -2 lifts its top by 2.
    EXPECT_EQ(moved.left, plain.left + 4);
    EXPECT_EQ(moved.top, plain.top - 2);
    // Nothing outside the control's rectangle changed.
    EXPECT_EQ(pixel_of(back_buffer(), 9, 45), 0x00C040u);
    EXPECT_EQ(pixel_of(back_buffer(), 50, 39), 0x00C040u);
    EXPECT_EQ(pixel_of(back_buffer(), 50, 64), 0x00C040u);
    // A pattern size that is no number takes the whole picture.
    load("(TextOutput\n(TO_Whole\n.Window = W_Test\n.Width = 20\n.Height = 20\n.Background = BM_NoNumbers\n)\n)\n",
         "more.db");
    // PatternX "wide" is not a number, so the pattern takes blue.bmp's full 8-pixel width.
    EXPECT_EQ(control("TO_Whole").pattern.width(), 8);
}

TEST_F(text_output_test, clear_and_screenupdate_show_the_back_buffer) {
    TextOutput& plain = control("TO_Plain");
    plain.activate("Text", "old");
    // "screenupdate" copies what the back buffer holds, without drawing again.
    wipe(plain);
    plain.set("Text", "new");
    plain.activate("Visible", "screenupdate");
    // The back buffer was wiped green before "screenupdate", so no red reaches the screen even
    // though the text is now "new".
    EXPECT_EQ(screen_box(10, 10, 110, 30).left, -1);
    // Without a background "clear" empties the text but leaves what was drawn.
    plain.activate("Text", "old");
    plain.activate("Visible", "clear");
    EXPECT_EQ(plain.get("Text"), "");
    // The red drawn for "old" is still on screen after "clear".
    EXPECT_NE(screen_box(10, 10, 110, 30).left, -1);
    // With one, the pattern covers it.
    TextOutput& back = control("TO_Back");
    back.activate("Text", "old");
    back.activate("Visible", "clear");
    EXPECT_EQ(back_box(10, 40, 110, 64).left, -1);
    // The tile colour lies under where the text was.
    EXPECT_EQ(pixel_of(back_buffer(), 12, 42), 0x2040F0u);
}

TEST_F(text_output_test, a_click_runs_the_function_and_a_final_resize_redraws) {
    const platform::rect r = window_rect(*window("W_Test"));
    platform::headless::click(r.left + 5, r.top + 5);
    platform::headless::run_pending();
    // (5,5) lies outside TO_Plain's rectangle, so no function runs. The second click at (20,15)
    // falls inside it.
    EXPECT_TRUE(calls().empty());
    platform::headless::click(r.left + 20, r.top + 15);
    platform::headless::run_pending();
    EXPECT_EQ(calls(), (std::vector<std::string>{"P_Target:Show=clicked"}));

    TextOutput& t = control("TO_Plain");
    t.set("Text", "Resized");
    struct row {
        int kind;
        bool enabled;
        bool drawn;
    };
    // Only a resize of kind 1 on an enabled control redraws. Kinds 0, 3 and 4 draw nothing, and
    // neither does a disabled control.
    const row rows[] = {{0, true, false}, {3, true, false}, {4, true, false}, {1, false, false}, {1, true, true}};
    for (const row& k : rows) {
        SCOPED_TRACE(k.kind);
        wipe(t);
        // Each row sets the control's enabled flag before the resize event is dispatched.
        t.enabled = k.enabled;
        auto e = base::make<base::resizeevent>();
        e.flag_b = k.kind;
        t.dispatch(e);
        EXPECT_EQ(back_box(10, 10, 110, 30).left != -1, k.drawn);
    }
    // After "delete" the control has no font and draws nothing.
    t.activate("Engine", "delete");
    wipe(t);
    t.activate("Text", "gone");
    EXPECT_EQ(back_box(10, 10, 110, 30).left, -1);
}

}  // namespace
}  // namespace orvix::test

// The "Bitmap" control class on a tiny skin, in a scene of the headless window system.
#include "graphics/bitmap_control.h"


#include "gfx/font.h"
#include "gfx/image_cache.h"
#include "tests/graphics/graphics_fixture.h"

namespace orvix::test {
namespace {

// Every row of the pattern file is its own colour: row y is (8 * y, 40, 200).
// A text pixel of the red label: red well above green and blue.
bool reddish(unsigned c) { return (c >> 16) > 200 && ((c >> 8) & 0xFF) < 100 && (c & 0xFF) < 100; }

// Row colour: red 8 * y, green 40, blue 200; row 3 is 0x1828C8. Rows 0 to 29 keep red at 232 or
// less, inside one byte.
unsigned striped(int, int y) { return unsigned(8 * y) << 16 | 40u << 8 | 200u; }

// BM_Back is fixed at the 120 x 80 window over a 30 x 20 file; BM_Button at 20, 30 has no Size, so
// its 16 x 10 file sizes it. The button carries both a function list and a single function, and
// its wheel action addresses P_Target.
const char* const skin =
    "(Window\n(W_Test\n.Title = Test\n.Width = 120\n.Height = 80\n)\n)\n"
    "(Szene\n(S_Test\n.Window = W_Test\n(Visible_Execute\n: Bitmap.BM_Back\n: Bitmap.BM_Button\n)\n)\n)\n"
    "(Probe\n(P_Target\n.X = 0\n)\n)\n"
    "(Bitmap\n"
    "(BM_Back\n.File = green.bmp\n.X = 0\n.Y = 0\n.Size = fixed\n.Width = 120\n.Height = 80\n)\n"
    "(BM_Button\n.File = blue.bmp\n.X = 20\n.Y = 30\n"
    "(Events\n: MouseDown\n: MouseWheel\n)\n"
    "(Functions\n: P_Target.Show.first\n: P_Target.Show.second\n)\n"
    ".Function = P_Target.Show\n.Functionvalue = single\n"
    "(Action\n.MouseWheel = P_Target.Show\n)\n)\n"
    ")\n";

class bitmap_control_test : public window_fixture {
protected:
    void SetUp() override {
        // Each picture is one flat colour, so a pixel tells which picture shows there.
        scene_fixture::SetUp();
        picture("green.bmp", 30, 20, 0x00C040);
        picture("blue.bmp", 16, 10, 0x2040F0);
        picture("red.bmp", 16, 10, 0xE02010);
    }
    // Loads the skin (plus further entries) and opens its scene.
    void open(const std::string& more = "") {
        // The probe is made live before the scene opens; the calls log is cleared after it, so a
        // test sees only the calls its own input causes.
        load(std::string(skin) + more);
        manager().get_control("Probe", "P_Target");
        testing::internal::CaptureStdout();
        scene("S_Test")->activate("Visible", "true");
        platform::headless::run_pending();
        output = testing::internal::GetCapturedStdout();
        calls().clear();
    }
    Bitmap& control(const std::string& name) {
        return *dynamic_cast<Bitmap*>(manager().get_control("Bitmap", name));
    }
    const bitmap& back_buffer() { return window("W_Test")->native.gc.back_buffer; }
    void wheel(int x, int y, int delta) {
        // x and y are relative to the window; run_pending delivers the wheel message before
        // returning.
        const platform::rect r = window_rect(*window("W_Test"));
        platform::headless::move_mouse(r.left + x, r.top + y);
        platform::headless::turn_wheel(delta);
        platform::headless::run_pending();
    }

    std::string output;
};

TEST_F(bitmap_control_test, the_scene_shows_the_pictures_and_the_size_rule_applies) {
    open();
    // "Size" set: the control keeps its size and the file is tiled over it.
    Bitmap& back = control("BM_Back");
    EXPECT_EQ(back.surface.width(), 120);
    EXPECT_EQ(back.surface.height(), 80);
    EXPECT_EQ(screen(5, 5), 0x00C040u);
    // The far corner still shows the file, so the tiling covers the whole 120 x 80.
    EXPECT_EQ(screen(119, 79), 0x00C040u);
    // "Size" empty: the file's size is written to "Width" and "Height".
    Bitmap& button = control("BM_Button");
    EXPECT_EQ(button.get("Width"), "16");
    EXPECT_EQ(button.get("Height"), "10");
    EXPECT_EQ(button.width, 16);
    // The button covers x 20 to 35 and y 30 to 39: x 35 is its last column, x 36 is background.
    EXPECT_EQ(screen(20, 30), 0x2040F0u);
    EXPECT_EQ(screen(35, 39), 0x2040F0u);
    EXPECT_EQ(screen(36, 39), 0x00C040u);
    // Opening the scene reported no missing picture.
    EXPECT_EQ(output.find("missing"), std::string::npos) << output;
}

TEST_F(bitmap_control_test, a_pattern_is_cut_tiled_and_overlaid_as_its_properties_say) {
    // A 10 x 30 file whose rows all differ, so a surface pixel tells which file row was copied
    // there.
    folder.write("stripes.bmp", bmp_of(10, 30, striped));
    pictures.push_back("stripes.bmp");
    struct row {
        const char* name;
        const char* properties;
        std::function<unsigned(int, int)> expected;  // surface pixel of a 50 x 45 control
    };
    // Row one: PatternY -10 takes 10 rows from OffsetY 20 and tiles them up from the bottom edge,
    // so y 44 gets file row 29, y 35 row 20, y 34 row 29 again; the whole file then lies over the
    // top left 10 x 30. Row two tiles from the top: y 30 gets row 20. Row three has no OffsetX, so
    // the pattern is rows 0 to 9 and no overlay. Row four: PatternX 0 means no pattern, so all 30
    // rows repeat and y 31 gets row 1.
    const row rows[] = {
        {"tile from the bottom, then the whole file over it",
         ".PatternX = 10\n.PatternY = -10\n.OffsetX = 0\n.OffsetY = 20\n",
         [](int x, int y) { return x < 10 && y < 30 ? striped(x, y) : striped(x, 29 - (44 - y) % 10); }},
        {"tile from the top", ".PatternX = 10\n.PatternY = 10\n.OffsetX = 0\n.OffsetY = 20\n",
         [](int x, int y) { return x < 10 && y < 30 ? striped(x, y) : striped(x, 20 + y % 10); }},
        {"OffsetY without OffsetX is ignored", ".PatternX = 10\n.PatternY = 10\n.OffsetY = 20\n",
         [](int x, int y) { return striped(x, y % 10); }},
        {"no pattern: the whole file tiled", ".PatternX = 0\n.PatternY = -10\n",
         [](int x, int y) { return striped(x, y % 30); }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        fresh();
        // Each row loads a bare window with one 50 x 45 control and the row's properties, after
        // fresh() drops the previous row's controls.
        load(std::string("(Window\n(W_Test\n.Title = Test\n.Width = 60\n.Height = 60\n)\n)\n"
                         "(Bitmap\n(BM_Pattern\n.Window = W_Test\n.File = stripes.bmp\n.Size = fixed\n"
                         ".Width = 50\n.Height = 45\n") +
             r.properties + ")\n)\n");
        const bitmap& s = control("BM_Pattern").surface;
        ASSERT_EQ(s.width(), 50);
        ASSERT_EQ(s.height(), 45);
        // Checks a grid of every third row and seventh column; ASSERT stops at the first wrong
        // pixel and names its x,y.
        for (int y = 0; y < 45; y += 3)
            for (int x = 0; x < 50; x += 7) ASSERT_EQ(pixel_of(s, x, y), r.expected(x, y)) << x << "," << y;
    }
}

TEST_F(bitmap_control_test, set_text_builds_the_label_by_its_modes) {
    struct row {
        const char* mode;
        const char* lower;
        const char* value;
        const char* label;
    };
    // Each SetText builds from base_label "Vol", not from the previous label: append/append with
    // "MAX" gives "Vol" + "-" + "max", a lone space is appended with no hyphen, and with Lower
    // empty the value stands alone.
    const row rows[] = {
        {"append", "append", "MAX", "Vol-max"},
        {"append", "append", " ", "Vol "},
        {"append", "", "MAX", "MAX"},
        {"", "all", "MAX", "vol-max"},
        {"replace", "all", " ", "vol "},
        {"", "", "Ab", "Ab"},
        // Bytes above 127 are not letters of the "C" locale: they stay as they are.
        {"append", "append", "\xC4\xD6Z", "Vol-\xC4\xD6z"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.mode) + "/" + r.lower + "/" + r.value);
        fresh();
        // Mode and Lower sit inside the label's Text block.
        load(std::string("(Window\n(W_Test\n.Title = Test\n.Width = 60\n.Height = 60\n)\n)\n"
                         "(Bitmap\n(BM_Label\n.Window = W_Test\n.File = green.bmp\n(Text\n.Label = Vol\n.Mode = ") +
             r.mode + "\n.Lower = " + r.lower + "\n)\n)\n)\n");
        Bitmap& b = control("BM_Label");
        EXPECT_EQ(b.base_label, "Vol");
        b.activate("SetText", r.value);
        EXPECT_EQ(b.get_path("Text.Label"), r.label);
        // base_label is unchanged after SetText, so the next SetText starts from "Vol" again.
        EXPECT_EQ(b.base_label, "Vol");
    }
}

TEST_F(bitmap_control_test, the_label_is_drawn_into_the_picture_and_shown_on_request) {
    open("(Bitmap\n(BM_Title\n.Window = W_Test\n.File = green.bmp\n.X = 0\n.Y = 0\n.Size = fixed\n.Width = 120\n"
         ".Height = 40\n(Text\n.Label = Hello\n.Color = 0000FF\n.Font.Size = 20\n.X = 4\n.Y = 2\n.ScreenUpdate = true\n"
         ")\n)\n(BM_Plain\n.Window = W_Test\n.File = green.bmp\n)\n)\n");
    // Counts reddish pixels in the first 40 rows and in columns x0 up to x1, both clipped to the
    // bitmap.
    auto red_pixels = [](const bitmap& b, int x0, int x1) {
        int n = 0;
        for (int y = 0; y < std::min(b.height(), 40); ++y)
            for (int x = x0; x < std::min(b.width(), x1); ++x)
                n += reddish(pixel_of(b, x, y));
        return n;
    };
    Bitmap& title = control("BM_Title");
    EXPECT_TRUE(title.has_text);
    // More than 10 red pixels: "Hello" was drawn at creation.
    EXPECT_GT(red_pixels(title.surface, 0, 120), 10);
    // Centred, the label moves right of where it was drawn at X = 4.
    title.set_path("Text.Center", "true");
    title.activate("SetText", "Hi");
    // Centred in 120 columns, "Hi" leaves the first 30 columns free of text.
    EXPECT_EQ(red_pixels(title.surface, 0, 30), 0);
    EXPECT_GT(red_pixels(title.surface, 30, 120), 0);
    EXPECT_FALSE(text_center);  // the one-shot switch was cleared
    // "Text.ScreenUpdate" shows the result at once.
    EXPECT_GT(red_pixels(back_buffer(), 30, 120), 0);
    int on_screen = 0;
    const platform::rect r = window_rect(*window("W_Test"));
    // Reads the window's top 120 x 40 from the screen itself, not from the back buffer.
    const auto shot = platform::headless::read_screen({r.left, r.top, r.left + 120, r.top + 40});
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) on_screen += reddish(shot.pixel(x, y));
    EXPECT_GT(on_screen, 0);

    // A control without a label at creation never draws one.
    Bitmap& plain = control("BM_Plain");
    // No label at creation leaves has_text false; SetText then stores the label but draws nothing.
    EXPECT_FALSE(plain.has_text);
    plain.activate("SetText", "Later");
    EXPECT_EQ(plain.get_path("Text.Label"), "Later");
    EXPECT_EQ(red_pixels(plain.surface, 0, 30), 0);
}

TEST_F(bitmap_control_test, visible_true_paints_the_back_buffer_and_screenupdate_the_screen) {
    open();
    Bitmap& button = control("BM_Button");
    // ChangeFile builds the red picture in the control's surface only.
    button.activate("ChangeFile", "red.bmp");
    // The new picture is built but not drawn.
    EXPECT_EQ(pixel_of(back_buffer(), 20, 30), 0x2040F0u);
    button.activate("Visible", "true");
    // "Visible" "true" paints the back buffer; the screen keeps blue until "screenupdate".
    EXPECT_EQ(pixel_of(back_buffer(), 20, 30), 0xE02010u);
    EXPECT_EQ(screen(20, 30), 0x2040F0u);
    button.activate("Visible", "screenupdate");
    EXPECT_EQ(screen(20, 30), 0xE02010u);
    // "Load" once built changes nothing; other "Visible" values draw nothing.
    picture("red.bmp", 16, 10, 0x102030);
    button.activate("Load", "");
    button.activate("Visible", "szenefinished");
    EXPECT_EQ(pixel_of(button.surface, 0, 0), 0xE02010u);
    button.activate("ChangeFile", "red.bmp");
    // ChangeFile rereads the file where "Load" did not.
    EXPECT_EQ(pixel_of(button.surface, 0, 0), 0x102030u);
}

TEST_F(bitmap_control_test, a_missing_file_is_reported_and_nothing_is_drawn) {
    // BM_Empty has no File; BM_Lost names a file that doesn't exist and gives a 7 x 5 size.
    load(std::string(skin) + "(Bitmap\n(BM_Empty\n.Window = W_Test\n.X = 0\n.Y = 0\n)\n(BM_Lost\n.Window = W_Test\n"
                             ".File = nowhere.bmp\n.Width = 7\n.Height = 5\n)\n)\n");
    testing::internal::CaptureStdout();
    Bitmap& empty = control("BM_Empty");
    Bitmap& lost = control("BM_Lost");
    const std::string out = testing::internal::GetCapturedStdout();
    // The report runs type, the word "missingBitmap" and the name together.
    EXPECT_NE(out.find("Bitmap missingBitmapBM_Empty\n"), std::string::npos) << out;
    EXPECT_TRUE(empty.surface.empty());
    EXPECT_FALSE(empty.loaded);
    // An unreadable file: the control keeps its size, its picture stays black.
    EXPECT_NE(out.find("nowhere.bmp"), std::string::npos) << out;
    EXPECT_EQ(lost.get("Width"), "7");
    EXPECT_EQ(lost.surface.width(), 7);
    EXPECT_EQ(pixel_of(lost.surface, 3, 3), 0u);
    // A resize of the control without a file makes its surface and says nothing more.
    empty.set_int("Width", 6);
    empty.set_int("Height", 4);
    empty.layout();
    auto e = base::make<base::resizeevent>();
    e.flag_b = 0;
    testing::internal::CaptureStdout();
    empty.dispatch(e);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(empty.surface.width(), 6);
}

TEST_F(bitmap_control_test, a_click_runs_the_function_list_or_the_function) {
    open();
    click(5, 5);  // beside the button
    EXPECT_TRUE(calls().empty());
    // 22, 32 lies inside the button at 20, 30; with Calling unset the single Function runs with
    // its Functionvalue.
    click(22, 32);
    EXPECT_EQ(calls(), (std::vector<std::string>{"P_Target:Show=single"}));
    calls().clear();
    // Set through the database, Calling = list switches to the Functions list, each entry's last
    // part being the value.
    manager().set_value("Bitmap.BM_Button.Calling", "list");
    click(22, 32);
    EXPECT_EQ(calls(), (std::vector<std::string>{"P_Target:Show=first", "P_Target:Show=second"}));
}

TEST_F(bitmap_control_test, a_wheel_turn_over_the_control_goes_to_its_address) {
    open();
    // Outside the button the wheel reaches nothing; over it the delta, -120, is the value sent to
    // the Action's address.
    wheel(5, 5, 120);
    EXPECT_TRUE(calls().empty());
    wheel(22, 32, -120);
    EXPECT_EQ(calls(), (std::vector<std::string>{"P_Target:Show=-120"}));
}

TEST_F(bitmap_control_test, a_resize_rebuilds_the_picture_and_a_final_one_paints_it) {
    open();
    Bitmap& button = control("BM_Button");
    auto resize = [&](int kind) {
        auto e = base::make<base::resizeevent>();
        // flag_a is 1 in every resize here; flag_b is the kind.
        e.flag_a = 1;
        e.flag_b = kind;
        button.dispatch(e);
    };
    button.set_int("Width", 40);
    button.set_int("Height", 20);
    button.layout();
    // Kind 3 leaves the 16-wide surface as it was.
    resize(3);
    EXPECT_EQ(button.surface.width(), 16);
    // Kind 0 rebuilds the surface at the laid-out 40 x 20.
    resize(0);
    EXPECT_EQ(button.surface.width(), 40);
    EXPECT_EQ(button.surface.height(), 20);
    EXPECT_EQ(pixel_of(back_buffer(), 50, 45), 0x00C040u);  // not drawn yet
    // (50, 45) lies inside the new 40 x 20 area at 20, 30 (x to 59, y to 49) but outside the old
    // 16 x 10 one, so only the rebuilt picture can turn it blue; kind 1 paints it.
    resize(1);
    EXPECT_EQ(pixel_of(back_buffer(), 50, 45), 0x2040F0u);
}

}  // namespace
}  // namespace orvix::test

// The "WindowMover" and "WindowSizer" control classes on a window of the headless window
// system: pressing, dragging and releasing as a user does.
#include "graphics/window_mover_control.h"

#include "framework/control_manager.h"
#include "tests/framework/scene_skin.h"

namespace orvix::test {
namespace {

// W_Test has X, Y, Width and Height of 100, 80, 500 and 200 and a minimum of 150 by 100. Scene
// S_Test runs P_Grower from its "Visible_Execute" block, which is where open() puts the extra
// control. P_Other is the control that holds the mouse capture in the last test.
const char* const skin =
    "(Window\n(W_Test\n.Title = Test\n.X = 100\n.Y = 80\n.Width = 500\n.Height = 200\n.MinWidth = 150\n"
    ".MinHeight = 100\n)\n)\n"
    "(Szene\n(S_Test\n.Window = W_Test\n(Visible_Execute\n: Paint.P_Grower\n)\n)\n)\n"
    "(Paint\n(P_Grower\n.File = grower.bmp\n.X = 10\n.Y = 10\n.Width = 400\n.Height = 100\n.Scale = x\n)\n)\n"
    "(Probe\n(P_Other\n.X = 0\n)\n)\n";

// One more control of the scene: its class, its name and its database text.
struct scene_control {
    // typ is the class the control is fetched by, name is its entry, and text is the database text
    // appended to the skin.
    std::string typ, name, text;
};

// The entry gives no place of its own. The `more` lines go in just before its Events block, which
// subscribes it to press, move and release. As the first test shows, whether a press starts a move
// depends on the mover's name.
scene_control mover(const std::string& name, const std::string& more = "") {
    return {"WindowMover", name,
            "(WindowMover\n(" + name + "\n" + more + "(Events\n: MouseDown\n: MouseMove\n: MouseUp\n)\n)\n)\n"};
}

// A corner 20 x 20 at the window's lower right.
scene_control sizer(const std::string& size) {
    // In a 500 by 200 window, X 480 and Y 180 with 20 by 20 reach exactly to the lower right.
    // `size` becomes the "Size" line that picks which edges follow the pointer.
    return {"WindowSizer", "WS_Corner",
            "(WindowSizer\n(WS_Corner\n.X = 480\n.Y = 180\n.Width = 20\n.Height = 20\n.Size = " + size +
                "\n(Events\n: MouseDown\n: MouseMove\n: MouseUp\n)\n)\n)\n"};
}

class window_mover_test : public scene_fixture {
protected:
    void SetUp() override {
        scene_fixture::SetUp();
        // Makes the bitmap that P_Grower's "File" names, 400 by 100 like its Width and Height.
        picture("grower.bmp", 400, 100, 0x808080);
    }
    // Loads the skin with one more control of the scene and opens the scene.
    void open(const scene_control& extra) {
        std::string text = std::string(skin) + extra.text;
        // A replace of length 0 inserts the extra control's line before ": Paint.P_Grower", so it
        // also runs when the scene turns visible. Without that line in the skin, find would give
        // npos and replace would throw std::out_of_range.
        text.replace(text.find(": Paint.P_Grower"), 0, ": " + extra.typ + "." + extra.name + "\n");
        load(text);
        scene("S_Test")->activate("Visible", "true");
        // Delivers the queued window messages so the window exists before a test presses on it.
        // Clearing calls() afterwards leaves only what the test itself causes.
        platform::headless::run_pending();
        calls().clear();
    }
    control& get(const std::string& typ, const std::string& name) { return *manager().get_control(typ, name); }
    Window& test_window() { return *window("W_Test"); }
    // The window's rect on the screen; its left and top equal the window's X and Y, for example
    // 130,120 after the first drag.
    platform::rect screen_rect() { return window_rect(test_window()); }
    // Pointer input at a point of the window's client area (as it is placed now).
    void press_at(int x, int y) {
        // The rect is read at each press, so a point in window coordinates lands on the window
        // wherever an earlier drag left it.
        const platform::rect r = screen_rect();
        platform::headless::move_mouse(r.left + x, r.top + y);
        platform::headless::press_button(platform::vk::left_button);
        platform::headless::run_pending();
    }
    void move_to_screen(int x, int y) {
        platform::headless::move_mouse(x, y);
        platform::headless::run_pending();
    }
    void release() {
        platform::headless::release_button(platform::vk::left_button);
        platform::headless::run_pending();
    }
    // True while a sizing frame is on the screen, with `r` receiving its rect.
    static bool band(platform::rect& r) { return rubber_band_on_screen(r); }
};

TEST_F(window_mover_test, a_press_starts_a_move_only_in_the_movers_zone) {
    struct row {
        const char* mover;
        int x, y;
        bool starts;
    };
    // Each row opens a fresh scene with that mover and ".Down = 30", then sends a left press
    // straight to it at window point x,y. WM_Title starts at 300,20 but not at 200 or 390, nor at
    // y 70. WM_ExchangeMover starts at 1,29 but not at 0,10 or 10,30.
    const row rows[] = {
        {"WM_Title", 300, 20, true},   {"WM_Title", 200, 20, false},       {"WM_Title", 390, 20, false},
        {"WM_Title", 300, 70, false},  {"WM_Frame", 5, 190, true},         {"WM_ORVIX", 480, 150, true},
        {"WM_ExchangeMover", 1, 29, true}, {"WM_ExchangeMover", 0, 10, false}, {"WM_ExchangeMover", 10, 30, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.mover) + " at " + std::to_string(r.x) + "," + std::to_string(r.y));
        fresh();
        open(mover(r.mover, ".Down = 30\n"));
        auto e = base::make<base::mousedownevent>();
        e.x = r.x;
        e.y = r.y;
        e.button = base::button_left;
        control& m = get("WindowMover", r.mover);
        // dispatch reports whether the press was taken. On a start all three flags are written;
        // otherwise none is, so they read as empty.
        EXPECT_EQ(m.dispatch(e), r.starts);
        EXPECT_EQ(m.get("Moving"), r.starts ? "true" : "");
        EXPECT_EQ(m.get("MovingStart"), r.starts ? "true" : "");
        EXPECT_EQ(m.get("MovingFinished"), r.starts ? "false" : "");
    }
}

TEST_F(window_mover_test, dragging_the_title_moves_the_window_and_reports_it) {
    open(mover("WM_Title"));
    control& m = get("WindowMover", "WM_Title");
    press_at(300, 20);  // screen 400, 100
    // The pointer at screen 400,100 moves by 30,40, so the window goes from 100,80 to 130,120.
    // MovedX, MovedY, the window's "X" and its native y all report that place. MovingStart, "true"
    // after the press, reads "false" from the first move on.
    move_to_screen(430, 140);
    EXPECT_EQ(m.get("MovingStart"), "false");
    EXPECT_EQ(m.get("MovedX"), "130");
    EXPECT_EQ(m.get("MovedY"), "120");
    EXPECT_EQ(screen_rect().left, 130);
    EXPECT_EQ(screen_rect().top, 120);
    EXPECT_EQ(test_window().get("X"), "130");
    EXPECT_EQ(test_window().native.y, 120);
    // The pointer keeps its place in the window: the next step moves by its displacement.
    move_to_screen(420, 150);
    // From 430,140 to 420,150 is -10,+10, which takes the window to 120,130.
    EXPECT_EQ(screen_rect().left, 120);
    EXPECT_EQ(screen_rect().top, 130);
    release();
    EXPECT_EQ(m.get("Moving"), "false");
    EXPECT_EQ(m.get("MovingFinished"), "true");
    // After the release a move no longer drags, so the window stays at left 120.
    move_to_screen(500, 200);
    EXPECT_EQ(screen_rect().left, 120);
}

TEST_F(window_mover_test, activate_false_moves_the_window_without_raising_it) {
    for (const char* activate : {"true", "false"}) {
        SCOPED_TRACE(activate);
        fresh();
        open(mover("WM_Frame", std::string(".Activate = ") + activate + "\n"));
        // W_Other comes from its own database at 700,500. "create" and then "true" make and show
        // it, which puts it in front, as the ASSERT checks before the drag.
        load("(Window\n(W_Other\n.Title = Other\n.X = 700\n.Y = 500\n.Width = 50\n.Height = 50\n)\n)\n", "other.db");
        Window& other = *window("W_Other");
        other.set_visible("Visible", "create");
        other.set_visible("Visible", "true");
        ASSERT_EQ(platform::top_level_windows().front(), other.native.handle);
        // Window 50,50 is screen 150,130. The move to 200,150 adds 50, so the left goes from 100
        // to 150.
        press_at(50, 50);
        move_to_screen(200, 150);
        EXPECT_EQ(screen_rect().left, 150);
        const auto front = platform::top_level_windows().front();
        // With ".Activate = false" the window moves but W_Other stays frontmost; with "true" the
        // drag raises W_Test.
        EXPECT_EQ(front, std::string(activate) == "false" ? other.native.handle : test_window().native.handle);
        release();
    }
}

TEST_F(window_mover_test, a_hidden_move_only_reports_until_move_update) {
    open(mover("WM_Frame", ".Hidden = true\n"));
    control& m = get("WindowMover", "WM_Frame");
    press_at(50, 50);  // screen 150, 130
    // With ".Hidden = true" the move from screen 150,130 to 170,100 (+20,-30) reports 120,50, but
    // the window and its "X" stay at 100.
    move_to_screen(170, 100);
    EXPECT_EQ(m.get("MovedX"), "120");
    EXPECT_EQ(m.get("MovedY"), "50");
    EXPECT_EQ(screen_rect().left, 100);
    EXPECT_EQ(test_window().get("X"), "100");
    // MoveUpdate writes the reported place into "X", "Y" and the native window.
    m.activate("MoveUpdate", "");
    EXPECT_EQ(test_window().get("X"), "120");
    EXPECT_EQ(test_window().get("Y"), "50");
    EXPECT_EQ(test_window().native.x, 120);
}

TEST_F(window_mover_test, a_move_without_a_button_ends_the_move_but_not_as_finished) {
    open(mover("WM_Frame"));
    control& m = get("WindowMover", "WM_Frame");
    press_at(50, 50);
    // The event gets no button here, so after the press the mover sees a move without a button
    // held. The move ends (Moving "false") without MovingFinished, nothing is reported, and the
    // window stays at 100.
    auto e = base::make<base::mousemoveevent>();
    e.x = 70;
    e.y = 50;
    m.dispatch(e);
    EXPECT_EQ(m.get("Moving"), "false");
    EXPECT_EQ(m.get("MovingFinished"), "false");
    EXPECT_EQ(m.get("MovedX"), "");
    EXPECT_EQ(screen_rect().left, 100);
}

TEST_F(window_mover_test, like_copies_the_place_of_another_control) {
    // ".Like" names another control whose place and size the mover takes: P_Grower's Width 400, X
    // 10 and Height 100.
    open(mover("WM_Copy", ".Like = Paint.P_Grower\n"));
    control& m = get("WindowMover", "WM_Copy");
    EXPECT_EQ(m.get("Width"), "400");
    EXPECT_EQ(m.x, 10);
    EXPECT_EQ(m.height, 100);
}

TEST_F(window_mover_test, the_sizer_frame_follows_the_pointer_and_the_release_resizes) {
    struct row {
        const char* size;
        int to_x, to_y;  // screen point of the pointer
        platform::rect frame;
        int width, height;
    };
    // Each row presses the corner at window 490,190 (screen 590,270) and moves in two steps to
    // to_x,to_y. The frame keeps the window's left and top at 100,80. With "b", right and bottom
    // are the pointer's 700,400, giving 600 by 320; "h" keeps the right at 600 and "v" keeps the
    // bottom at 280. At 120,90 the frame is raised to the 150 by 100 minimum, and at 1300 the
    // width is held to 1024.
    const row rows[] = {
        {"b", 700, 400, {100, 80, 700, 400}, 600, 320},
        {"h", 700, 400, {100, 80, 600, 400}, 500, 320},
        {"v", 700, 400, {100, 80, 700, 280}, 600, 200},
        {"b", 120, 90, {100, 80, 250, 180}, 150, 100},     // raised to the minimum size
        {"any", 700, 400, {100, 80, 700, 400}, 600, 320},  // another "Size" follows both, as "b"
        {"b", 1300, 300, {100, 80, 1124, 300}, 1024, 220},  // no wider than the screen
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.size) + " to " + std::to_string(r.to_x) + "," + std::to_string(r.to_y));
        fresh();
        open(sizer(r.size));
        press_at(490, 190);
        move_to_screen(r.to_x - 20, r.to_y - 20);
        move_to_screen(r.to_x, r.to_y);
        platform::rect shown;
        ASSERT_TRUE(band(shown));
        EXPECT_EQ(shown.left, r.frame.left);
        EXPECT_EQ(shown.top, r.frame.top);
        EXPECT_EQ(shown.right, r.frame.right);
        EXPECT_EQ(shown.bottom, r.frame.bottom);
        // The frame is on the screen, over everything.
        EXPECT_EQ(screen_pixel(r.frame.left, r.frame.top), 0xFFFFFFu);
        // Standard output written during the release is captured and dropped to keep it out of the
        // test log. Only the release applies the size and removes the frame.
        testing::internal::CaptureStdout();
        release();
        testing::internal::GetCapturedStdout();
        EXPECT_FALSE(band(shown));
        EXPECT_EQ(test_window().native.width, r.width);
        EXPECT_EQ(test_window().native.height, r.height);
        EXPECT_EQ(screen_rect().width(), r.width);
    }
    // The window's controls were re-arranged by the resize.
    fresh();
    open(sizer("b"));
    press_at(490, 190);
    move_to_screen(700, 300);
    testing::internal::CaptureStdout();
    release();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(get("Paint", "P_Grower").get("Width"), "500");
}

TEST_F(window_mover_test, a_click_or_a_reset_frame_leaves_the_size) {
    open(sizer("b"));
    // "sizing" turns true on a taken press; both the release and ResetFrame clear it.
    auto& s = dynamic_cast<WindowSizer&>(get("WindowSizer", "WS_Corner"));
    press_at(490, 190);
    // A press and release without a move shows no frame and leaves the width at 500.
    EXPECT_TRUE(s.sizing);
    release();
    EXPECT_FALSE(s.sizing);
    platform::rect shown;
    EXPECT_FALSE(band(shown));
    EXPECT_EQ(test_window().native.width, 500);

    press_at(490, 190);  // soon after the click: a double click, which sizes as well
    move_to_screen(700, 400);
    EXPECT_TRUE(band(shown));
    // ResetFrame removes the frame and ends the sizing before the release, so that release changes
    // nothing.
    s.activate("ResetFrame", "");
    EXPECT_FALSE(band(shown));
    EXPECT_FALSE(s.sizing);
    release();
    EXPECT_EQ(test_window().native.width, 500);
    // The capture is free again: the next press elsewhere starts nothing, one on the sizer does.
    press_at(10, 10);
    EXPECT_FALSE(s.sizing);
    release();
    // 485,185 lies inside the corner's 480 to 500 by 180 to 200.
    press_at(485, 185);
    EXPECT_TRUE(s.sizing);
}

TEST_F(window_mover_test, a_sizer_does_not_start_while_another_control_holds_the_capture) {
    open(sizer("b"));
    control& other = get("Probe", "P_Other");
    // P_Other takes the capture first, so the sizer does not take its press and sizing stays
    // false.
    ASSERT_TRUE(test_window().native.capture_mouse(&other));
    auto e = base::make<base::mousedownevent>();
    e.x = 490;
    e.y = 190;
    auto& s = dynamic_cast<WindowSizer&>(get("WindowSizer", "WS_Corner"));
    EXPECT_FALSE(s.dispatch(e));
    EXPECT_FALSE(s.sizing);
}

}  // namespace
}  // namespace orvix::test

// The "MultiBitmap" control class: frame strips and sliders, in a scene of the headless
// window system.
#include "graphics/multi_bitmap_control.h"

#include "core/play_state.h"
#include "gfx/image_cache.h"
#include "tests/graphics/graphics_fixture.h"

namespace orvix::test {
namespace {

// The strip: 101 frames, 101 pixels wide and 2 high; the red of every pixel of frame f is f.
unsigned strip_pixel(int, int y) { return unsigned(y / 2) << 16 | 0x50u; }

// A slider of the strip at (20, 30) of a 200 x 240 window; `more` adds to its entry.
std::string slider_skin(const std::string& name, const std::string& more, const std::string& style) {
    // The control sits at (20, 30) in a 200 x 240 window and is shown through the scene's
    // Visible_Execute list. Its frame height is 2, so the 202-pixel-high strip gives 101 frames.
    // Seek, Update, CenterUpdate and Function all go to a probe's Show, so calls() records each of
    // them as "P_x:Show=value". `more` is appended last, inside the control's entry.
    return "(Window\n(W_Test\n.Title = Test\n.Width = 200\n.Height = 240\n)\n)\n"
           "(Szene\n(S_Test\n.Window = W_Test\n(Visible_Execute\n: MultiBitmap." +
           name +
           "\n)\n)\n)\n"
           "(Probe\n(P_Seek\n.X = 0\n)\n(P_Update\n.X = 0\n)\n(P_Center\n.X = 0\n)\n(P_Function\n.X = 0\n)\n)\n"
           "(MultiBitmap\n(" +
           name +
           "\n.X = 20\n.Y = 30\n.Style = " + style + "\n(Bitmap\n.File = strip.bmp\n.Height = 2\n)\n"
           ".Seek = P_Seek.Show\n.Update = P_Update.Show\n.CenterUpdate = P_Center.Show\n"
           ".Function = P_Function.Show\n"
           "(Events\n: MouseDown\n: MouseUp\n: MouseMove\n: MouseWheel\n)\n" +
           more + ")\n)\n";
}

// now_playing holds the player state that the position slider shares. It is reset both before and
// after each test, so a drag left open by one test cannot lock the next.
class multi_bitmap_test : public window_fixture {
protected:
    void SetUp() override {
        scene_fixture::SetUp();
        now_playing() = {};
        folder.write("strip.bmp", bmp_of(101, 202, strip_pixel));
        pictures.push_back("strip.bmp");
    }
    void TearDown() override {
        now_playing() = {};
        scene_fixture::TearDown();
    }
    // The probes are made before the scene is shown, so the control's calls find them. run_pending
    // lets the headless window system handle the pending show and draw. The calls are then
    // cleared, so a test sees only what its own actions send.
    MultiBitmap& open(const std::string& more = ".Range = 100\n", const std::string& name = "MBM_POSITION",
                      const std::string& style = "Slider") {
        load(slider_skin(name, more, style));
        for (const char* probe : {"P_Seek", "P_Update", "P_Center", "P_Function"})
            manager().get_control("Probe", probe);
        scene("S_Test")->activate("Visible", "true");
        platform::headless::run_pending();
        calls().clear();
        return *dynamic_cast<MultiBitmap*>(manager().get_control("MultiBitmap", name));
    }
    // The frame shown in the back buffer at the control's place.
    unsigned shown_frame() {
        // The strip's red at the control's top-left pixel equals the frame index. After a black
        // fill, 0 also means nothing was drawn.
        return pixel_of(window("W_Test")->native.gc.back_buffer, 20, 30) >> 16;
    }
};

TEST_F(multi_bitmap_test, the_strip_sizes_the_control_and_step_to_shows_the_frame_of_a_value) {
    struct row {
        const char* more;
        const char* to;
        int frame;
        int value;
    };
    // The strip has 101 frames, so range 100 gives one value per frame and range 200 gives two. A
    // request of 37 at range 200 lands on frame 18, and Value reads back 18 x 2 = 36, so Value
    // comes from the frame and not from the request. Range 0 steps like 100. Requests past either
    // end, and the non-number "x", clamp to frames 100 and 0.
    const row rows[] = {
        {".Range = 100\n", "37", 37, 37},
        {".Range = 100\n.Reverse = true\n", "37", 37, 62},
        {".Range = 0\n", "37", 37, 37},
        {".Range = 200\n", "37", 18, 36},
        {".Range = 100\n", "500", 100, 100},
        {".Range = 100\n", "-5", 0, 0},
        {".Range = 100\n", "x", 0, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.more) + r.to);
        fresh();
        MultiBitmap& m = open(r.more);
        EXPECT_EQ(m.get("Width"), "101");
        EXPECT_EQ(m.get("Height"), "2");
        EXPECT_EQ(m.frame_count, 101);
        EXPECT_TRUE(m.StepTo("StepTo", r.to));
        EXPECT_EQ(m.position, r.frame);
        EXPECT_EQ(m.get("Value"), std::to_string(r.value));
        EXPECT_EQ(shown_frame(), unsigned(r.frame));
        EXPECT_EQ(calls(), (std::vector<std::string>{"P_Update:Show=" + std::to_string(r.value)}));
    }
    // "CallUpdate" "false" keeps the value to itself.
    fresh();
    // With CallUpdate false the position still moves, but no Update call is sent.
    MultiBitmap& m = open(".Range = 100\n.CallUpdate = false\n");
    m.activate("StepTo", "12");
    EXPECT_EQ(m.position, 12);
    EXPECT_TRUE(calls().empty());
}

// The player steps the position slider on every tick its song moves: a value within the frame
// shown draws nothing again, one of another frame (or another value of it) draws.
TEST_F(multi_bitmap_test, a_step_within_the_frame_shown_draws_nothing_again) {
    // Range 200: two values share each frame.
    MultiBitmap& m = open(".Range = 200\n");
    bitmap& back = window("W_Test")->native.gc.back_buffer;
    struct row {
        const char* to;
        unsigned shown;  // the frame in the back buffer after the step; 0 where nothing drew
        const char* value;
    };
    // 74 draws frame 37. 75 also falls on frame 37, so nothing is drawn and Value stays 74. 76
    // draws frame 38, and the same 76 again draws nothing.
    const row rows[] = {{"74", 37, "74"}, {"75", 0, "74"}, {"76", 38, "76"}, {"76", 0, "76"}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.to);
        // The black fill before each step makes a nonzero frame prove that this step drew.
        back.fill(0, 0, 0);
        m.activate("StepTo", r.to);
        EXPECT_EQ(shown_frame(), r.shown);
        EXPECT_EQ(m.get("Value"), r.value);
    }
    // A new range gives the same frame another value: it is drawn and published again.
    m.activate("Range", "100");
    back.fill(0, 0, 0);
    // At range 100, frame 38 now stands for value 38 instead of 76, so it is drawn again.
    m.activate("StepTo", "38");
    EXPECT_EQ(shown_frame(), 38u);
    EXPECT_EQ(m.get("Value"), "38");
}

TEST_F(multi_bitmap_test, next_and_prev_step_frames_and_send_seek_then_update) {
    struct row {
        const char* action;
        const char* count;
        int frame;
    };
    // From First 50: "true" steps one frame, a number steps that many, and an empty count leaves
    // the position at 50. Steps past either end clamp to 0 and 100. Every row still sends Seek and
    // then Update with the resulting frame.
    const row rows[] = {
        {"Next", "true", 51}, {"Next", "3", 53}, {"Next", "", 50}, {"Prev", "3", 47}, {"Prev", "70", 0},
        {"Next", "70", 100},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.action) + " " + r.count);
        fresh();
        MultiBitmap& m = open(".Range = 100\n.First = 50\n");
        EXPECT_EQ(m.position, 50);
        m.activate(r.action, r.count);
        EXPECT_EQ(m.position, r.frame);
        EXPECT_EQ(shown_frame(), unsigned(r.frame));
        const std::string v = std::to_string(r.frame);
        EXPECT_EQ(calls(), (std::vector<std::string>{"P_Seek:Show=" + v, "P_Update:Show=" + v}));
        EXPECT_FALSE(now_playing().position_dragging);
    }
}

TEST_F(multi_bitmap_test, add_keeps_the_accumulated_value_between_start_and_range) {
    struct row {
        const char* more;
        std::vector<const char*> adds;
        int frame;
    };
    // Start 10 is the lowest position Add may reach. Two adds of 30 land on 60, and 160 clamps to
    // 100 unless WrapEnd sends it back to the start, 10. A negative sum clamps up to 10, and a
    // non-numeric Start counts as 0.
    const row rows[] = {
        {".Start = 10\n", {"30", "30"}, 60},
        {".Start = 10\n", {"80", "80"}, 100},
        {".Start = 10\n.WrapEnd = true\n", {"80", "80"}, 10},
        {".Start = 10\n", {"-20"}, 10},
        {".Start = x\n", {"-20"}, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.more);
        fresh();
        MultiBitmap& m = open(std::string(".Range = 100\n") + r.more);
        for (const char* a : r.adds) m.activate("Add", a);
        EXPECT_EQ(m.position, r.frame);
        EXPECT_EQ(calls().back(), "P_Update:Show=" + std::to_string(r.frame));
    }
}

// Start sets start_frame, End moves to the last frame and Rewind returns to start_frame.
TEST_F(multi_bitmap_test, rewind_end_start_and_range_move_the_position) {
    MultiBitmap& m = open(".Range = 100\n.First = 40\n");
    m.activate("Start", "30");
    EXPECT_EQ(m.start_frame, 30);
    m.activate("End", "true");
    EXPECT_EQ(m.position, 100);
    EXPECT_EQ(shown_frame(), 100u);
    m.activate("Rewind", "true");
    EXPECT_EQ(m.position, 30);
    EXPECT_EQ(shown_frame(), 30u);
    // A new range: half a value per frame, the position from "First", the start at 0.
    m.activate("Range", "50");
    // Range 50 gives half a value per frame. First 40 becomes frame 40 / 0.5 = 80, start_frame is
    // reset to 0, and StepTo 10 lands on frame 20.
    EXPECT_FLOAT_EQ(m.step, 0.5f);
    EXPECT_EQ(m.position, 80);
    EXPECT_EQ(m.start_frame, 0);
    m.activate("StepTo", "10");
    EXPECT_EQ(m.position, 20);
    EXPECT_EQ(m.get("Value"), "10");
}

TEST_F(multi_bitmap_test, the_wheel_steps_two_frames_a_notch_at_most_twenty) {
    struct row {
        int delta;
        int frame;
    };
    // Each full notch of 120 moves two frames, a positive delta downward: 120 gives 50 - 2 = 48
    // and -360 gives 50 + 6 = 56. The move is capped at 20 frames, so 2400 and 4800 both give 30.
    // Half a notch (60) does not move.
    const row rows[] = {{120, 48}, {-360, 56}, {2400, 30}, {4800, 30}, {60, 50}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.delta);
        fresh();
        MultiBitmap& m = open(".Range = 100\n.First = 50\n");
        auto e = base::make<base::mousewheelevent>();
        // (25, 31) lies inside the 101 x 2 control at (20, 30), while x = 5 lies to its left.
        e.x = 25;
        e.y = 31;
        e.delta = r.delta;
        m.dispatch(e);
        EXPECT_EQ(m.position, r.frame);
        // Off the control the wheel does nothing.
        e.x = 5;
        m.dispatch(e);
        EXPECT_EQ(m.position, r.frame);
    }
    // A spring-back slider ignores the wheel.
    fresh();
    MultiBitmap& m = open(".Range = 100\n.AutoCenter = 50\n");
    auto e = base::make<base::mousewheelevent>();
    e.x = 25;
    e.y = 31;
    e.delta = 120;
    m.dispatch(e);
    EXPECT_EQ(m.position, 50);
}

TEST_F(multi_bitmap_test, while_the_user_drags_the_position_slider_the_player_cannot_move_it) {
    MultiBitmap& m = open();
    // Pressing 37 pixels into the control picks frame 37, sends Seek then Update, and sets the
    // player's position_dragging flag.
    const platform::point down = on_screen(20 + 37, 31);
    platform::headless::move_mouse(down.x, down.y);
    platform::headless::press_button(platform::vk::left_button);
    platform::headless::run_pending();
    EXPECT_EQ(m.position, 37);
    EXPECT_TRUE(m.dragging);
    EXPECT_TRUE(now_playing().position_dragging);
    EXPECT_EQ(calls(), (std::vector<std::string>{"P_Seek:Show=37", "P_Update:Show=37"}));
    // The player's timer is refused.
    EXPECT_FALSE(m.StepTo("StepTo", "5"));
    EXPECT_FALSE(m.Next("Next", "true"));
    EXPECT_EQ(m.position, 37);
    // Dragging past the end (outside the control: the capture keeps the mouse) clamps.
    calls().clear();
    // The capture keeps delivering moves outside the control. A move sends Update before Seek, the
    // reverse of the press, and clamps to frame 100.
    const platform::point far = on_screen(190, 100);
    platform::headless::move_mouse(far.x, far.y);
    platform::headless::run_pending();
    EXPECT_EQ(m.position, 100);
    EXPECT_EQ(calls(), (std::vector<std::string>{"P_Update:Show=100", "P_Seek:Show=100"}));
    calls().clear();
    platform::headless::release_button(platform::vk::left_button);
    platform::headless::run_pending();
    EXPECT_FALSE(m.dragging);
    EXPECT_FALSE(now_playing().position_dragging);
    // Releasing ends the drag, clears the player flag and sends Function with the value followed
    // by a newline. After that, StepTo is accepted again.
    EXPECT_EQ(calls(), (std::vector<std::string>{"P_Function:Show=100\n"}));
    EXPECT_TRUE(m.StepTo("StepTo", "5"));
    EXPECT_EQ(m.position, 5);
}

TEST_F(multi_bitmap_test, a_drag_ends_when_a_move_comes_without_a_button) {
    MultiBitmap& m = open();
    // A press dispatched straight to the control at x = 30 lands on frame 10.
    auto down = base::make<base::mousedownevent>();
    down.x = 30;
    down.y = 31;
    down.button = base::button_left;
    m.dispatch(down);
    EXPECT_TRUE(now_playing().position_dragging);
    auto move = base::make<base::mousemoveevent>();
    move.x = 60;
    move.y = 31;
    // A move that comes without a held button ends the drag instead of moving, so the position
    // stays 10 and the player flag is cleared.
    m.dispatch(move);
    EXPECT_FALSE(m.dragging);
    EXPECT_EQ(m.position, 10);
    // The player may move the slider again.
    EXPECT_FALSE(now_playing().position_dragging);
    EXPECT_TRUE(m.StepTo("StepTo", "70"));
}

TEST_F(multi_bitmap_test, a_spring_back_slider_returns_to_its_centre_on_release) {
    // The slider starts at its AutoCenter value of 50. Because it is not named MBM_POSITION, its
    // drag never sets the player flag.
    MultiBitmap& m = open(".Range = 100\n.AutoCenter = 50\n", "MBM_Jog");
    EXPECT_EQ(m.position, 50);
    auto down = base::make<base::mousedownevent>();
    down.x = 30;
    down.y = 31;
    m.dispatch(down);
    EXPECT_EQ(m.position, 10);
    EXPECT_FALSE(now_playing().position_dragging);  // only the position slider holds the player
    calls().clear();
    auto up = base::make<base::mouseupevent>();
    m.dispatch(up);
    // Release springs back to 50 and sends CenterUpdate and then Function, again with a trailing
    // newline.
    EXPECT_EQ(m.position, 50);
    EXPECT_EQ(calls(), (std::vector<std::string>{"P_Center:Show=50", "P_Function:Show=50\n"}));
}

TEST_F(multi_bitmap_test, the_mouse_acts_only_on_a_slider_and_never_on_a_playing_stream) {
    struct row {
        const char* name;
        const char* style;
        bool stream;
        bool moves;
    };
    // Only the style "Slider", in that case, takes the mouse. The MBM_POSITION slider ignores a
    // press while a stream plays, and only that refusal marks the event consumed. The volume
    // slider still moves during a stream.
    const row rows[] = {
        {"MBM_POSITION", "Slider", false, true},
        {"MBM_POSITION", "Slider", true, false},
        {"MBM_Volume", "Slider", true, true},
        {"MBM_Anim", "slider", false, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.name) + " " + r.style);
        fresh();
        MultiBitmap& m = open(".Range = 100\n", r.name, r.style);
        now_playing().current_song_is_stream = r.stream;
        auto down = base::make<base::mousedownevent>();
        down.x = 40;
        down.y = 31;
        m.dispatch(down);
        EXPECT_EQ(m.position, r.moves ? 20 : 0);
        EXPECT_EQ(m.dragging, r.moves);
        EXPECT_EQ(down.consumed, r.stream && !r.moves);
        // The release ends any drag before the next row starts a fresh scene.
        auto up = base::make<base::mouseupevent>();
        m.dispatch(up);
    }
}

TEST_F(multi_bitmap_test, a_map_names_the_frame_under_the_pointer) {
    // Map pixel (x, y) has red 10 x + y.
    folder.write("map.bmp", bmp_of(4, 3, [](int x, int y) { return unsigned(10 * x + y) << 16; }));
    pictures.push_back("map.bmp");
    MultiBitmap& m = open(".Range = 100\n.Map = map.bmp\n");
    // Giving a Map clears linear, so frame_at reads the map's red instead of the x offset.
    EXPECT_FALSE(m.linear);
    struct row {
        int x, y, frame;
    };
    const row rows[] = {{1, 2, 12}, {5, 1, 11}, {-1, 0, 0}, {101, 0, 101}, {100, 0, 0}, {2, -1, 20}};
    for (const row& r : rows) {
        SCOPED_TRACE(std::to_string(r.x) + "," + std::to_string(r.y));
        EXPECT_EQ(m.frame_at(r.x, r.y), r.frame);
    }
}

TEST_F(multi_bitmap_test, frames_can_come_from_numbered_files) {
    // File "frame", Fill 2 and Start 1 with Count 3 name frame01.bmp to frame03.bmp. Each file is
    // 8 x 4 with red n, so one file is one frame. At range 2, StepTo 2 shows the last file, red 3.
    for (int n = 1; n <= 3; ++n) picture("frame0" + std::to_string(n) + ".bmp", 8, 4, unsigned(n) << 16);
    MultiBitmap& m =
        open(".Range = 2\n(Sequence\n.File = frame\n.Fill = 2\n.Start = 1\n.Count = 3\n.Extension = bmp\n)\n");
    EXPECT_EQ(m.frame_count, 3);
    EXPECT_EQ(m.frame_height, 4);
    EXPECT_EQ(m.get("Width"), "8");
    m.activate("StepTo", "2");
    EXPECT_EQ(shown_frame(), 3u);
}

// The rows are a control with no Bitmap, a bitmap only one frame high, and a file that does not
// exist. In each, stepping, Next and a press all leave position and Value at 0. Standard output is
// captured only to keep the control's messages out of the test log.
TEST_F(multi_bitmap_test, a_missing_strip_or_a_single_frame_draws_safely) {
    struct row {
        const char* more;
    };
    picture("one.bmp", 6, 2, 0x400000);
    const row rows[] = {{".Range = 100\n"}, {".Range = 100\n(Bitmap\n.File = one.bmp\n.Height = 2\n)\n"},
                        {".Range = 100\n(Bitmap\n.File = nowhere.bmp\n)\n"}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.more);
        fresh();
        load("(Window\n(W_Test\n.Title = Test\n.Width = 60\n.Height = 60\n)\n)\n"
             "(MultiBitmap\n(MBM_Odd\n.Window = W_Test\n.Style = Slider\n" +
             std::string(r.more) + ")\n)\n");
        testing::internal::CaptureStdout();
        auto* m = dynamic_cast<MultiBitmap*>(manager().get_control("MultiBitmap", "MBM_Odd"));
        ASSERT_NE(m, nullptr);
        m->activate("StepTo", "40");
        m->activate("Next", "true");
        auto down = base::make<base::mousedownevent>();
        down.x = 2;
        down.y = 1;
        m->dispatch(down);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(m->position, 0);
        EXPECT_EQ(m->get("Value"), "0");
    }
}

TEST_F(multi_bitmap_test, only_a_final_resize_of_an_active_control_redraws) {
    MultiBitmap& m = open(".Range = 100\n.First = 70\n");
    bitmap& back = window("W_Test")->native.gc.back_buffer;
    // Each resize first blacks the back buffer, so a nonzero result shows that this resize redrew.
    // flag_b carries the kind of resize.
    auto resize = [&](int kind) {
        back.fill(0, 0, 0);
        auto e = base::make<base::resizeevent>();
        e.flag_b = kind;
        m.dispatch(e);
        return shown_frame();
    };
    // Kinds 0 and 3 draw nothing. Kind 1 redraws frame 70, but not once Visible is "disable".
    EXPECT_EQ(resize(0), 0u);
    EXPECT_EQ(resize(3), 0u);
    EXPECT_EQ(resize(1), 70u);
    m.activate("Visible", "disable");
    EXPECT_EQ(resize(1), 0u);
}

}  // namespace
}  // namespace orvix::test

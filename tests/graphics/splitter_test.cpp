// The "Splitter" control class between two growing controls of a window of the headless
// window system: dragged by the user and moved by "Move".
#include "graphics/splitter_control.h"

#include "framework/control_manager.h"
#include "tests/framework/scene_skin.h"

namespace orvix::test {
namespace {

constexpr unsigned bar_colour = 0xC08020, left_colour = 0x102030, right_colour = 0x203010;

// A window 400 wide; the bar at 100 (6 wide) between P_Left (0..100) and P_Right (106..400),
// both growing with the width; P_Fixed below the bar's reach.
const char* const skin =
    "(Window\n(W_Test\n.Title = Test\n.Width = 400\n.Height = 240\n)\n)\n"
    "(Szene\n(S_Test\n.Window = W_Test\n(Visible_Execute\n: Paint.P_Left\n: Paint.P_Right\n: Paint.P_Fixed\n"
    ": Splitter.SPV_Test\n)\n)\n)\n"
    "(Bitmap\n(BM_Split\n.File = split.bmp\n)\n)\n"
    "(Paint\n(P_Left\n.File = left.bmp\n.X = 0\n.Y = 0\n.Width = 100\n.Height = 200\n.Scale = x\n)\n"
    "(P_Right\n.File = right.bmp\n.X = 106\n.Y = 0\n.Width = 294\n.Height = 200\n.Scale = x\n)\n"
    "(P_Fixed\n.File = left.bmp\n.X = 0\n.Y = 210\n.Width = 400\n.Height = 20\n.Scale = x\n)\n"
    "(P_Min\n.X = 10\n.Width = 30\n)\n(P_Max\n.X = 250\n.Width = 100\n)\n)\n";

std::string splitter(const std::string& limits) {
    return "(Splitter\n(SPV_Test\n.X = 100\n.Y = 0\n.Background = BM_Split\n" + limits +
           "(Events\n: MouseDown\n: MouseMove\n: MouseUp\n)\n)\n)\n";
}

const char* const value_limits = ".MinValue = 80\n.MaxValue = 300\n.ScaleMinValue = 0\n.ScaleMaxValue = 400\n";

class splitter_test : public scene_fixture {
protected:
    void SetUp() override {
        scene_fixture::SetUp();
        picture("split.bmp", 6, 200, bar_colour);
        picture("left.bmp", 100, 200, left_colour);
        picture("right.bmp", 294, 200, right_colour);
    }
    void open(const std::string& limits = value_limits) {
        load(std::string(skin) + splitter(limits));
        scene("S_Test")->activate("Visible", "true");
        platform::headless::run_pending();
        calls().clear();
    }
    Splitter& bar() { return *dynamic_cast<Splitter*>(manager().get_control("Splitter", "SPV_Test")); }
    control& paint(const std::string& name) { return *manager().get_control("Paint", name); }
    std::string place(const std::string& name) {
        control& c = paint(name);
        return c.get("X") + "+" + c.get("Width");
    }
    void input(int x, int y, int what) {  // 0 move, 1 press, 2 release
        const platform::rect r = window_rect(*window("W_Test"));
        platform::headless::move_mouse(r.left + x, r.top + y);
        if (what == 1) platform::headless::press_button(platform::vk::left_button);
        if (what == 2) platform::headless::release_button(platform::vk::left_button);
        testing::internal::CaptureStdout();
        platform::headless::run_pending();
        testing::internal::GetCapturedStdout();
    }
    unsigned back_buffer(int x, int y) {
        const bitmap& b = window("W_Test")->native.gc.back_buffer;
        const std::uint8_t* p = b.row(y) + 3 * x;
        return unsigned(p[2]) << 16 | unsigned(p[1]) << 8 | p[0];
    }
};

TEST_F(splitter_test, the_bar_takes_the_size_of_its_picture_and_draws_it) {
    open();
    Splitter& s = bar();
    EXPECT_EQ(s.get("Width"), "6");
    EXPECT_EQ(s.get("Height"), "200");
    EXPECT_EQ(back_buffer(100, 50), bar_colour);
    EXPECT_EQ(back_buffer(105, 199), bar_colour);
    EXPECT_EQ(back_buffer(99, 50), left_colour);
}

TEST_F(splitter_test, a_drag_moves_the_bar_and_the_release_shares_out_the_width) {
    open();
    input(103, 50, 1);  // 3 pixels into the bar
    EXPECT_TRUE(bar().dragging);
    input(143, 50, 0);
    // During the drag the bar's left edge is at the pointer and its copy is drawn there;
    // the neighbours stay.
    EXPECT_EQ(bar().get("X"), "143");
    EXPECT_NE(back_buffer(144, 50), right_colour);
    EXPECT_EQ(place("P_Right"), "106+294");
    input(143, 50, 2);
    EXPECT_FALSE(bar().dragging);
    EXPECT_EQ(bar().get("X"), "140");
    EXPECT_EQ(place("P_Left"), "0+140");
    EXPECT_EQ(place("P_Right"), "146+254");
    EXPECT_EQ(place("P_Fixed"), "0+400");  // below the bar's reach
    EXPECT_EQ(bar().get("Width"), "6");    // the bar itself is not scaled
    EXPECT_EQ(bar().get("Scale"), "");
    EXPECT_EQ(back_buffer(141, 50), bar_colour);
}

TEST_F(splitter_test, steps_beyond_the_drag_range_are_ignored_and_the_release_clamped) {
    open();
    input(103, 50, 1);
    input(290, 50, 0);
    input(350, 50, 0);  // beyond the maximum of 300
    EXPECT_EQ(bar().get("X"), "290");
    input(350, 50, 2);
    EXPECT_EQ(bar().get("X"), "297");  // the maximum minus the grab offset
    EXPECT_EQ(place("P_Left"), "0+297");
    EXPECT_EQ(place("P_Right"), "303+97");
}

TEST_F(splitter_test, a_move_without_a_button_drops_the_drag) {
    open();
    input(103, 50, 1);
    input(150, 50, 0);
    auto e = base::make<base::mousemoveevent>();
    e.x = 160;
    e.y = 50;
    bar().dispatch(e);
    EXPECT_FALSE(bar().dragging);
    EXPECT_EQ(bar().get("X"), "100");  // back where it was laid out
    EXPECT_EQ(place("P_Left"), "0+100");
    EXPECT_EQ(place("P_Right"), "106+294");
    // The capture is free: the next release goes to the window's controls as usual.
    EXPECT_EQ(window("W_Test")->native.capture_owner, nullptr);
}

TEST_F(splitter_test, move_moves_by_the_amount_within_the_range) {
    struct row {
        const char* value;
        const char* x;
        const char* left;
        const char* right;
    };
    const row rows[] = {
        {"-30", "80", "0+80", "86+314"},   // clamped to the minimum of 80: both sides by -20
        {"25", "125", "0+125", "131+269"},
        {"0", "100", "0+100", "106+294"},  // redraws, re-arranges nothing
        {"many", "100", "0+100", "106+294"},
        {"500", "300", "0+300", "306+94"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.value);
        fresh();
        open();
        calls().clear();
        testing::internal::CaptureStdout();
        bar().activate("Move", r.value);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(bar().get("X"), r.x);
        EXPECT_EQ(place("P_Left"), r.left);
        EXPECT_EQ(place("P_Right"), r.right);
        EXPECT_EQ(back_buffer(bar().x + 1, 50), bar_colour);
    }
}

TEST_F(splitter_test, limits_follow_the_controls_they_name) {
    open(".MinLike = Paint.P_Min\n.MaxLike = Paint.P_Max\n.Border = 5\n.ScaleMinLike = Paint.P_Left\n"
         ".ScaleMaxLike = Paint.P_Right\n");
    Splitter& s = bar();
    s.drag_limits();
    s.scale_limits();
    EXPECT_EQ(s.min_drag, 15);
    EXPECT_EQ(s.max_drag, 345);  // 250 + 100 - 5
    EXPECT_EQ(s.scale_left, 0);
    EXPECT_EQ(s.scale_right, 400);
    // A limit that names no control of the database reads as 0 and ends nothing.
    manager().set_value("Splitter.SPV_Test.MaxLike", "Paint.P_Nowhere");
    s.drag_limits();
    EXPECT_EQ(s.max_drag, -5);
}

TEST_F(splitter_test, a_resize_remakes_the_face_at_the_new_size) {
    open();
    Splitter& s = bar();
    s.set_int("Height", 120);
    s.layout();
    auto e = base::make<base::resizeevent>();
    e.flag_b = 3;
    s.dispatch(e);
    EXPECT_EQ(s.face.height(), 200);
    e.flag_b = 0;
    s.dispatch(e);
    EXPECT_EQ(s.face.height(), 120);
    EXPECT_EQ(s.face.width(), 6);
}

}  // namespace
}  // namespace orvix::test

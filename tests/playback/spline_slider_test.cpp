// The "SplineSlider" control class in a scene of the headless window system: the curve's
// picture, dragging with the mouse, the reports, and the animated "Set".
#include "playback/spline_slider_control.h"

#include <algorithm>

#include "companion/zun_kom.h"
#include "framework/native_window.h"
#include "tests/framework/scene_skin.h"
#include "tests/platform/kernel_scope.h"

namespace orvix::test {
namespace {

// The slider sits at (20, 10), 240 x 140, with margins of 20: the plot is 200 x 100 from
// window pixel (40, 30). Point i stands at x = 40 + i * 200 / 9; a value v at
// y = 40 + (1 - v) * 80.
constexpr int plot_left = 40, plot_top = 30;
// Rounds i * 200 / 9 with an added 4 before the division; for point 3, (600 + 4) / 9 = 67, so x =
// 107, and point 9 lands on 240, the plot's right edge.
int point_x(int i) { return plot_left + (i * 200 + 4) / 9; }
// Truncates toward zero: 1 maps to row 40 (plot_top + 10), 0.5 to 80, 0.75 to 60 and 0 to 120, so
// the curve spans the middle 80 of the plot's 100 rows.
int value_y(double v) { return static_cast<int>(40 + (1 - v) * 80); }

// One value per slider item of the skin, which lists ten.
const std::string flat = "0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5";

// The caller's properties are appended just before the slider's closing parenthesis, so lines such
// as ".Default" land inside SS_Equalizer; `function` names the target of the release report, and
// the three probes log each report they receive.
std::string skin(const std::string& slider_properties, const std::string& function = "Probe.P_Function.Show") {
    return "(Window\n(W_Test\n.Title = Test\n.Width = 300\n.Height = 200\n)\n)\n"
           "(Szene\n(S_Test\n.Window = W_Test\n(Visible_Execute\n: SplineSlider.SS_Equalizer\n)\n)\n)\n"
           "(Probe\n(P_Update\n.X = 0\n)\n(P_Slider\n.X = 0\n)\n(P_Function\n.X = 0\n)\n)\n"
           "(SplineSlider\n(SS_Equalizer\n.Window = W_Test\n.X = 20\n.Y = 10\n.Width = 240\n.Height = 140\n"
           ".FrameX = 20\n.FrameY = 20\n"
           "(Slider\n: 40Hz\n: 80Hz\n: 160Hz\n: 320Hz\n: 640Hz\n: 1.3KHz\n: 2.5KHz\n: 5KHz\n: 10KHz\n: 20KHz\n)\n"
           "(Events\n: MouseDown\n: MouseMove\n: MouseUp\n: Command\n)\n"
           ".Update = Probe.P_Update.Show\n.SliderUpdate = Probe.P_Slider.Show\n"
           ".Function = " + function + "\n" +
           slider_properties + ")\n)\n";
}

class spline_slider_test : public scene_fixture {
protected:
    void SetUp() override {
        scene_fixture::SetUp();
        // The shared spline state outlives a control, so it is reset here to keep points of an
        // earlier test out of this one.
        shared_spline_state() = spline_state{};
    }
    // Activating the scene and running pending messages lets the slider draw once; clearing the
    // calls afterwards keeps those start-up reports out of the counts the tests check.
    void open(const std::string& properties = ".Default = " + flat + "\n", const std::string& more = "",
              const std::string& function = "Probe.P_Function.Show") {
        load(skin(properties, function) + more);
        scene("S_Test")->activate("Visible", "true");
        platform::headless::run_pending();
        calls().clear();
    }
    SplineSlider& slider() { return *dynamic_cast<SplineSlider*>(manager().get_control("SplineSlider", "SS_Equalizer")); }
    bool set(const std::string& curve) { return slider().Set("Set", curve); }
    // Positions are window pixels, turned into screen pixels through the window's rectangle; with
    // `press` false only a move is delivered.
    void input(int x, int y, bool press) {
        const platform::rect r = window_rect(*window("W_Test"));
        platform::headless::move_mouse(r.left + x, r.top + y);
        if (press) platform::headless::press_button(platform::vk::left_button);
        platform::headless::run_pending();
    }
    // Releases the button where the pointer is.
    void release() {
        platform::headless::release_button(platform::vk::left_button);
        platform::headless::run_pending();
    }
    // Sends the "timer" command straight to the slider, so each call is exactly one animation
    // step, independent of the window's real timer.
    void tick() {
        auto e = base::make<base::commandevent>();
        e.command = "timer";
        slider().on_command(e);
    }
    const bitmap& back_buffer() { return window("W_Test")->native.gc.back_buffer; }
    // The back buffer holds three bytes per pixel in blue, green, red order; they are packed here
    // as 0xRRGGBB.
    unsigned pixel(int x, int y) {
        const std::uint8_t* p = back_buffer().row(y) + 3 * x;
        return unsigned(p[2]) << 16 | unsigned(p[1]) << 8 | p[0];
    }
    // The slider's rectangle of the back buffer up to the plot's right edge: the steps of an
    // animation copy no further (the ribbon's last fringe column keeps the old picture).
    std::vector<std::uint8_t> picture() {
        std::vector<std::uint8_t> out;
        // Rows 10 to 149 are the slider's 140 rows; bytes 60 up to 3 * 241 cover columns 20 to
        // 240.
        for (int y = 10; y < 150; ++y) out.insert(out.end(), back_buffer().row(y) + 60, back_buffer().row(y) + 3 * 241);
        return out;
    }
    // The row of column x where the ribbon's centre lies (the reddest pixel of the plot).
    int ribbon_row(int x) {
        // Scans the plot's 100 rows; the strict comparison keeps the topmost row when two are
        // equally red.
        int best = -1, red = -1;
        for (int y = plot_top; y < plot_top + 100; ++y)
            if (int r = int(pixel(x, y) >> 16); r > red) red = r, best = y;
        return best;
    }
    std::vector<std::string> reports(const std::string& probe_name) {
        std::vector<std::string> out;
        for (const std::string& line : calls())
            if (line.rfind(probe_name + ":Show=", 0) == 0) out.push_back(line.substr(probe_name.size() + 6));
        return out;
    }
};

TEST_F(spline_slider_test, the_curve_lies_on_the_middle_line_and_spans_80_percent_of_the_plot) {
    open();
    // Outside the plot only the background shows; the flat curve covers the middle grid line.
    EXPECT_EQ(pixel(22, 12), 0x0060C6u);
    EXPECT_EQ(ribbon_row(51), plot_top + 50);
    const struct {
        const char* curve;
        int row;
    } rows[] = {
        {"1,1,1,1,1,1,1,1,1,1", plot_top + 10},
        {"0,0,0,0,0,0,0,0,0,0", plot_top + 90},
        {"0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5", plot_top + 50},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.curve);
        EXPECT_TRUE(set(row.curve));
        // Checked near the first point, in the middle and near the right edge; a row either way is
        // accepted.
        for (int x : {51, 150, 230}) EXPECT_NEAR(ribbon_row(x), row.row, 1) << x;
        // "Set" without animation also shows the picture on the screen.
        const platform::rect r = window_rect(*window("W_Test"));
        // The window's screen pixel must match the back buffer, so the picture was copied out, not
        // only drawn.
        EXPECT_EQ(screen_pixel(r.left + 150, r.top + row.row), pixel(150, row.row));
    }
}

// In the fill rows the points between the pressed and the current one are set on a straight line:
// from 0.75 at point 3 to 0.25 at point 7, each step is -0.125, giving 0.625, 0.5, 0.375.
TEST_F(spline_slider_test, a_drag_sets_the_points_on_the_pointer_path_and_reports_them) {
    const struct {
        const char* name;
        bool solo;
        std::vector<std::pair<int, int>> path;  // pressed at, then moved to (window pixels)
        const char* curve;
        const char* last_slider_update;
    } rows[] = {
        {"a press sets the point under the pointer", false, {{point_x(3), value_y(0.75)}},
         "0.5,0.5,0.5,0.75,0.5,0.5,0.5,0.5,0.5,0.5", "3.0.75"},
        {"a quick move right fills the points passed over", false,
         {{point_x(3), value_y(0.75)}, {point_x(7), value_y(0.25)}}, "0.5,0.5,0.5,0.75,0.625,0.5,0.375,0.25,0.5,0.5",
         "7.0.25"},
        {"a quick move left fills them too", false, {{point_x(7), value_y(0.25)}, {point_x(3), value_y(0.75)}},
         "0.5,0.5,0.5,0.75,0.625,0.5,0.375,0.25,0.5,0.5", "7.0.25"},
        {"a neighbour sets only the point now under the pointer", false,
         {{point_x(3), value_y(0.75)}, {point_x(4), value_y(0.25)}, {point_x(3), value_y(0.375)}},
         "0.5,0.5,0.5,0.375,0.25,0.5,0.5,0.5,0.5,0.5", "3.0.375"},
        {"solo moves only the pressed point", true, {{point_x(3), value_y(0.75)}, {point_x(7), value_y(0.25)}},
         "0.5,0.5,0.5,0.25,0.5,0.5,0.5,0.5,0.5,0.5", "3.0.25"},
        {"the right margin takes the last point", false, {{255, value_y(0.25)}},
         "0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.25", "9.0.25"},
        {"the pointer is limited to the control: values stay in 0..1", false,
         {{point_x(9), value_y(0.5)}, {295, 2}, {1, 199}}, "0,0,0.1,0.2625,0.4125,0.575,0.725,0.8875,1,1", "9.1"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fresh();
        // SetUp runs only once per test, so each row clears the shared state itself.
        shared_spline_state() = spline_state{};
        open(".Default = " + flat + "\n.Solo = " + (row.solo ? "true" : "false") + "\n");
        input(row.path[0].first, row.path[0].second, true);
        // The press alone must start the drag, before any move.
        EXPECT_TRUE(slider().dragging);
        for (std::size_t i = 1; i < row.path.size(); ++i) input(row.path[i].first, row.path[i].second, false);
        EXPECT_EQ(reports("P_Update").back(), row.curve);
        EXPECT_EQ(reports("P_Slider").back(), row.last_slider_update);
        // One P_Update report per entry of the path: the press and each later move.
        EXPECT_EQ(reports("P_Update").size(), row.path.size());
        // The function report is kept back until the button is released.
        EXPECT_TRUE(reports("P_Function").empty());
        // A "Set" during the drag is refused and changes nothing.
        EXPECT_FALSE(set(flat));
        EXPECT_EQ(slider().format_curve(), row.curve);
        // Released away from the slider, the drag still ends there.
        release();
        // The release sends the final curve once, even with the pointer outside the slider.
        EXPECT_EQ(reports("P_Function"), std::vector<std::string>{row.curve});
        EXPECT_FALSE(slider().dragging);
        EXPECT_TRUE(set(flat));
    }
}

// (5, 5) lies outside the slider, which starts at (20, 10), so the press starts no drag and the
// following move sets nothing.
TEST_F(spline_slider_test, a_press_off_the_control_and_moves_without_a_drag_change_nothing) {
    open();
    input(5, 5, true);
    input(point_x(3), value_y(1), false);
    release();
    EXPECT_TRUE(calls().empty());
    EXPECT_FALSE(slider().dragging);
    EXPECT_EQ(slider().format_curve(), flat);
}

// Each row starts from the curve the previous row left, which is why unreadable items show the
// earlier values.
TEST_F(spline_slider_test, a_set_curve_is_read_item_by_item_for_the_count_of_slider_items) {
    open(".Default = " + flat + "\n");
    const struct {
        const char* text;
        const char* curve;
    } rows[] = {
        {"0.1,0.2,0.3,0.4,0.5,0.6,0.7,0.8,0.9,1", "0.1,0.2,0.3,0.4,0.5,0.6,0.7,0.8,0.9,1"},
        {"0.5,x,0.5,0.5,.25,0.5abc,0.5,0.5,0.5,0.75,0.9", "0.5,0.2,0.5,0.5,0.25,0.5,0.5,0.5,0.5,0.75"},
        {"0.125,0.25", "0.125,0.25,0.5,0.5,0.25,0.5,0.5,0.5,0.5,0.75"},
        {"0,,1,1", "0,0.25,0.5,0.5,0.25,0.5,0.5,0.5,0.5,0.75"},
        {"0.00001,nan,inf,1e3,-0.5,0.5,0.5,0.5,0.5,0.5", "1e-05,0.25,0.5,1000,-0.5,0.5,0.5,0.5,0.5,0.5"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_TRUE(set(row.text));
        EXPECT_EQ(slider().format_curve(), row.curve);
    }
    // Three slider items: three values read and written; without "Default" they start at
    // 0.5 and the other drawn points stay 0.
    fresh();
    shared_spline_state() = spline_state{};
    load("(Window\n(W_Test\n.Width = 300\n.Height = 200\n)\n)\n"
         "(SplineSlider\n(SS_Three\n.Window = W_Test\n.X = 0\n.Y = 0\n.Width = 240\n.Height = 140\n"
         "(Slider\n: a\n: b\n: c\n)\n)\n)\n");
    auto& three = *dynamic_cast<SplineSlider*>(manager().get_control("SplineSlider", "SS_Three"));
    EXPECT_EQ(three.format_curve(), "0.5,0.5,0.5");
    // Point 3 is past the three items, so the state's zero start value stays.
    EXPECT_EQ(shared_spline_state().points[3], 0.0f);
    // Four values are given; only the first three are read.
    EXPECT_TRUE(three.Set("Set", "0.1,0.2,0.3,0.4"));
    EXPECT_EQ(three.format_curve(), "0.1,0.2,0.3");
}

TEST_F(spline_slider_test, an_animated_set_ends_on_the_picture_of_an_immediate_one) {
    open(".Default = " + flat + "\n.AnimationSteps = 4\n");
    const std::string target = "0.1,0.9,0.1,0.9,0.1,0.9,0.1,0.9,0.1,0.9";
    const std::string other = "0.9,0.8,0.7,0.6,0.5,0.4,0.3,0.2,0.1,0";
    // The picture of each curve shown at once ("block" holds for one "Set").
    slider().SetAnimate("SetAnimate", "block");
    set(target);
    EXPECT_FALSE(slider().animating);
    const auto target_picture = picture();
    slider().SetAnimate("SetAnimate", "block");
    set(other);
    const auto other_picture = picture();
    slider().SetAnimate("SetAnimate", "block");
    set(flat);
    const auto flat_picture = picture();

    // Four timer steps from flat to the target; a press meanwhile is refused.
    EXPECT_TRUE(set(target));
    EXPECT_TRUE(slider().animating);
    EXPECT_EQ(picture(), flat_picture);
    for (int step = 0; step < 3; ++step) tick();
    EXPECT_TRUE(slider().animating);
    EXPECT_NE(picture(), flat_picture);
    EXPECT_NE(picture(), target_picture);
    // A press while animating must not start a drag.
    input(point_x(3), value_y(0.5), true);
    EXPECT_FALSE(slider().dragging);
    release();
    tick();
    EXPECT_FALSE(slider().animating);
    EXPECT_EQ(picture(), target_picture);
    // A tick after the end must leave the picture as it is.
    tick();
    EXPECT_EQ(picture(), target_picture);

    // A new target during the run: the steps go on from the old start and end on time.
    set(flat);
    tick();
    tick();
    // Two ticks have already run; the new target still ends after two more, four in all from the
    // first "Set".
    EXPECT_TRUE(set(other));
    tick();
    EXPECT_TRUE(slider().animating);
    tick();
    EXPECT_FALSE(slider().animating);
    EXPECT_EQ(picture(), other_picture);

    // The window's own timer drives the steps too.
    set(target);
    // 400 ms of the window's own timer must be enough for all four steps.
    platform::headless::run_for(400);
    EXPECT_FALSE(slider().animating);
    EXPECT_EQ(picture(), target_picture);
}

TEST_F(spline_slider_test, one_animation_step_draws_the_full_ribbon) {
    open(".Default = " + flat + "\n.AnimationSteps = 1\n");
    const std::string target = "0.2,0.8,0.2,0.8,0.2,0.8,0.2,0.8,0.2,0.8";
    slider().SetAnimate("SetAnimate", "block");
    set(target);
    const auto shown_at_once = picture();
    set(flat);
    // The tick after "Set" of flat finishes that one-step animation, so the next "Set" starts from
    // the flat picture.
    tick();
    set(target);
    EXPECT_TRUE(slider().animating);
    // With one step, the single tick ends the animation on the full picture that "block" draws at
    // once.
    tick();
    EXPECT_FALSE(slider().animating);
    EXPECT_EQ(picture(), shown_at_once);
}

TEST_F(spline_slider_test, a_resize_lays_out_anew_and_redraws_only_when_switched_on_and_final) {
    const struct {
        const char* name;
        bool active;
        int kind;
        int ribbon;  // row of the flat curve afterwards
    } rows[] = {
        {"final resize of an active slider", true, 1, 60},
        {"resize of kind 0", true, 0, 80},
        {"inactive slider", false, 1, 80},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fresh();
        shared_spline_state() = spline_state{};
        open();
        // The flat curve starts on row 80, the middle of the plot at rows 30 to 129.
        ASSERT_EQ(ribbon_row(51), 80);
        // Shorter, with smaller margins: the plot runs from row 20 to 100.
        SplineSlider& s = slider();
        // Height 100 minus two margins of 10 leaves 80 plot rows from row 20; 0.5 then lies at 20
        // + 8 + 32 = 60.
        s.set("FrameY", "10");
        s.height = 100;
        s.enabled = row.active;
        auto e = base::make<base::resizeevent>();
        e.flag_b = row.kind;
        EXPECT_TRUE(s.on_resize(e));
        // The layout is recomputed in every row, but only an enabled slider with a resize of kind
        // 1 redraws; the other rows keep the old ribbon at 80.
        EXPECT_EQ(shared_spline_state().ih, 80);
        EXPECT_EQ(ribbon_row(51), row.ribbon);
    }
}

TEST(spline_slider_drawing, lines_are_shaded_and_shared_between_two_pixels) {
    const struct {
        const char* name;
        int x0, y0, x1, y1, brightness;
        std::vector<std::pair<std::pair<int, int>, unsigned>> pixels;  // (x, y) -> 0xRRGGBB
    } rows[] = {
        {"x-major: the middle takes the centre colour, the ends the edge colour, the row below nothing", 2, 5,
         12, 5, 0, {{{7, 5}, 0xCFFEFE}, {{7, 6}, 0x000000}, {{2, 5}, 0x0060C6}, {{12, 5}, 0x005FC5}}},
        {"drawn from either end alike", 12, 5, 2, 5, 0, {{{7, 5}, 0xCFFEFE}, {{2, 5}, 0x0060C6}}},
        {"y-major: the column right of it stays", 4, 1, 4, 11, 0, {{{4, 6}, 0xCFFEFE}, {{5, 6}, 0x000000}}},
        {"half way between two rows both get half", 0, 0, 10, 5, 0,
         {{{1, 0}, 0x143F68}, {{1, 1}, 0x154069}, {{5, 2}, 0x677F7F}, {{5, 3}, 0x687F7F}, {{5, 4}, 0x000000}}},
        {"brightness lightens up to white", 2, 5, 12, 5, 255, {{{7, 5}, 0xFEFEFE}}},
        {"a line of one point is one pixel", 3, 3, 3, 3, 0, {{{3, 3}, 0xCFFEFE}, {{4, 3}, 0x000000}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        bitmap work;
        work.create(16, 14);
        // Drawn on a fresh 16 x 14 bitmap, so untouched pixels read 0.
        SplineSlider::draw_line(work, row.x0, row.y0, row.x1, row.y1, row.brightness);
        for (const auto& [at, rgb] : row.pixels) {
            const std::uint8_t* p = work.row(at.second) + 3 * at.first;
            EXPECT_EQ(unsigned(p[2]) << 16 | unsigned(p[1]) << 8 | p[0], rgb) << at.first << "," << at.second;
        }
    }
}

TEST_F(spline_slider_test, extreme_values_are_drawn_inside_the_control_only) {
    open();
    // (10, 80) is left of the slider, (150, 160) below it and (270, 80) right of it; none may
    // change when values far outside 0..1 are drawn.
    const unsigned left = pixel(10, 80), below = pixel(150, 160), right = pixel(270, 80);
    EXPECT_TRUE(set("1e30,-1e30,1e30,-1e30,1e30,-1e30,1e30,-1e30,1e30,-1e30"));
    EXPECT_EQ(pixel(10, 80), left);
    EXPECT_EQ(pixel(150, 160), below);
    EXPECT_EQ(pixel(270, 80), right);
    // Setting flat again must restore the usual ribbon, so the extreme curve left nothing behind.
    EXPECT_TRUE(set(flat));
    EXPECT_EQ(ribbon_row(51), plot_top + 50);
}

// Released over another part of the window, the drag ends through the sound control's
// "AdjustEqualizer": the curve is stored and sent, the slider refuses the echo of its own
// curve, and the "block" written with it holds for the next "Set".
class equalizer_test : public spline_slider_test {
protected:
    void TearDown() override {
        spline_slider_test::TearDown();
        // Closed after the base teardown, once the controls are gone.
        KomClose();
    }
    std::vector<std::string> jobs() {
        std::vector<std::string> out;
        std::vector<char> buffer(65536);
        while (KomGetString(buffer.data(), static_cast<int>(buffer.size()), 0)) out.push_back(buffer.data());
        return out;
    }
    kernel_scope kernel;
    class_override button_class{"Button", &make_control<probe>};
};

TEST_F(equalizer_test, the_release_report_adjusts_the_preset_and_the_block_holds_for_one_set) {
    const std::string user = "0.1,0.2,0.3,0.4,0.5,0.6,0.7,0.8,0.9,1";
    const std::string dragged = "0.1,0.2,0.3,0.75,0.5,0.6,0.7,0.8,0.9,1";
    open(".AnimationSteps = 4\n.Default = " + flat + "\n",
         "(SoundControl\n(SC_Sound\n(Individual\n.User1 = B_User1\n)\n)\n)\n(Button\n(B_User1\n.X = 0\n)\n)\n"
         "(Options\n(O_SoundControl\n.File = sound.txt\n(Option\n(User1\n.Typ = Curve\n.Value = " +
             user + "\n)\n)\n)\n)\n",
         "SoundControl.SC_Sound.AdjustEqualizer");
    manager().set("SoundControl", "SC_Sound", "Engine", "delete");
    // Choosing the User1 preset sends one job and starts an animated "Set" of its curve on the
    // slider.
    manager().set("SoundControl", "SC_Sound", "SetEqualizer", "User1");
    EXPECT_EQ(jobs().size(), 1u);
    EXPECT_TRUE(slider().animating);
    // Four ticks for the four animation steps, after which the slider holds the preset's curve.
    for (int step = 0; step < 4; ++step) tick();
    EXPECT_EQ(slider().format_curve(), user);

    // Pressing at point 3 and releasing there changes the fourth value from 0.4 to 0.75 and sends
    // the curve to AdjustEqualizer.
    input(point_x(3), value_y(0.75), true);
    release();
    EXPECT_FALSE(slider().dragging);
    EXPECT_EQ(get_property("Options", "O_SoundControl", "Option.User1.Value"), dragged);
    const auto sent = jobs();
    ASSERT_EQ(sent.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_NE(sent[i].find("equalizer_parameter\r100,200,300,750,500,600,700,800,900,1000\r"), std::string::npos);
    // The slider refused the echo; the "block" stays for the next "Set" only.
    EXPECT_FALSE(slider().animating);
    // The first "Set" after the release is shown without animation; the one after it animates
    // again.
    EXPECT_TRUE(set(user));
    EXPECT_FALSE(slider().animating);
    EXPECT_TRUE(set(dragged));
    EXPECT_TRUE(slider().animating);
}

}  // namespace
}  // namespace orvix::test

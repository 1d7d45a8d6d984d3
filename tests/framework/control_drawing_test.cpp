// A switched-off control is drawn through its "Visible" handler and then dimmed to half
// brightness in its window's back buffer; "screenupdate" also copies it to the screen.
#include <gtest/gtest.h>

#include "framework/control_drawing.h"
#include "gfx/gc.h"
#include "tests/framework/framework_fixture.h"
#include "tests/gfx/screen_double.h"

namespace orvix::test {
namespace {

// DrawProbe uses the probe control class under its own name, so the drawing hooks can be tested on
// it.
ORVIX_REGISTER_CONTROL_CLASS("DrawProbe", probe);

class control_drawing_test : public framework_test {
protected:
    // The drawing hooks are installed before anything is loaded. The window's 20x20 back buffer is
    // filled with blue 200, green 100 and red 51, and only W_Main resolves to it. D1 covers x 2..5
    // and y 3..7.
    void SetUp() override {
        framework_test::SetUp();
        install_control_drawing();
        window.window = 7;
        window.back_buffer.create(20, 20);
        window.back_buffer.fill(200, 100, 51);
        // Any window other than W_Main resolves to no back buffer.
        window_links().window_gc = [this](control& w) { return w.name == "W_Main" ? &window : nullptr; };
        screen_calls().clear();
        load("(DrawProbe\n(W_Main\n.X = 0\n)\n(D1\n.Window = W_Main\n.X = 2\n.Y = 3\n.Width = 4\n.Height = 5\n)\n)\n");
        manager().get_control("DrawProbe", "W_Main");  // the window lives: found by its Name
    }
    // Pixels are 3 bytes, red at offset 2 and blue at offset 0, so these read the red and blue
    // bytes of pixel (x, y).
    std::uint8_t red_at(int x, int y) const { return window.back_buffer.row(y)[3 * x + 2]; }
    std::uint8_t blue_at(int x, int y) const { return window.back_buffer.row(y)[3 * x]; }

    gc window;
};

TEST_F(control_drawing_test, a_switched_off_control_is_dimmed_inside_its_rectangle_only) {
    control* d = manager().get_control("DrawProbe", "D1");
    d->activate("Visible", "off");
    d->activate("Visible", "true");
    // Dimming halves each byte: 200 becomes 100 here and 51 becomes 25 below. The points at x 6, x
    // 1 and y 8 lie just outside the rectangle and keep 200.
    EXPECT_EQ(red_at(2, 3), 100);
    EXPECT_EQ(blue_at(5, 7), 25);  // 51 * 0.5, truncated
    EXPECT_EQ(red_at(6, 3), 200);
    EXPECT_EQ(red_at(2, 8), 200);
    EXPECT_EQ(red_at(1, 3), 200);
    EXPECT_TRUE(screen_calls().empty());
    d->activate("Visible", "screenupdate");
    // "screenupdate" dims the back buffer again, so 100 becomes 50, and then copies the rectangle
    // to the screen.
    EXPECT_EQ(red_at(2, 3), 50);
    ASSERT_FALSE(screen_calls().empty());
    EXPECT_EQ(screen_calls()[0].what, screen_call::blit);
    EXPECT_EQ(screen_calls()[0].area.left, 2);
    // Switched on again: no dimming.
    d->activate("Visible", "on");
    d->activate("Visible", "true");
    // Once switched on, drawing no longer dims, so the value stays at 50.
    EXPECT_EQ(red_at(2, 3), 50);
}

TEST_F(control_drawing_test, a_control_partly_outside_the_back_buffer_dims_what_is_inside) {
    // D2 reaches from 18 to 27 on both axes in a 20x20 buffer, so only pixels 18 and 19 are
    // dimmed.
    load("(DrawProbe\n(D2\n.Window = W_Main\n.X = 18\n.Y = 18\n.Width = 10\n.Height = 10\n)\n)\n", "more.db");
    control* d = manager().get_control("DrawProbe", "D2");
    d->activate("Visible", "off");
    d->activate("Visible", "true");
    EXPECT_EQ(red_at(19, 19), 100);
    EXPECT_EQ(red_at(17, 19), 200);
}

TEST_F(control_drawing_test, invalidate_asks_for_a_repaint_of_the_rectangle) {
    // Invalidating sends exactly one repaint request to the screen and draws nothing itself.
    manager().get_control("DrawProbe", "D1")->invalidate();
    ASSERT_EQ(screen_calls().size(), 1u);
    EXPECT_EQ(screen_calls()[0].what, screen_call::invalidate_rect);
}

}  // namespace
}  // namespace orvix::test

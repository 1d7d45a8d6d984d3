// The Window control on the headless window system: creation, visibility steps, commands,
// focus, display change and the layout's resize steps.
#include "framework/window_control.h"

#include "core/process_values.h"
#include "framework/window_map.h"
#include "platform/message_box.h"
#include "tests/framework/scene_skin.h"

namespace orvix::test {
namespace {

// Records the focus events it receives.
class focus_probe : public probe {
public:
    // Registers on_focus for focus events, so each gain or loss is logged with the event's cause.
    focus_probe() { set_handler(base::type_of<base::fokusevent>(), &focus_probe::on_focus); }
    bool on_focus(base::event& e) {
        auto& f = base::as<base::fokusevent>(e);
        log().push_back(name + (f.gained ? ":gains" : ":loses") + " by " + std::to_string(f.cause));
        return true;
    }
};

class window_control_test : public scene_fixture {
protected:
    // Visible=create makes the window without showing it.
    Window& created(const std::string& name) {
        Window* w = window(name);
        EXPECT_NE(w, nullptr);
        w->set_visible("Visible", "create");
        return *w;
    }
    // Controls of class Button are made as probes and those of class Focus as focus_probe, so the
    // tests can read what they are told.
    class_override buttons{"Button", &make_control<probe>};
    class_override focus{"Focus", &make_control<focus_probe>};
};

TEST_F(window_control_test, a_top_level_window_without_position_is_centred) {
    struct row {
        const char* position;
        int x, y;
    } rows[] = {{"", 312, 234}, {".X = -5\n.Y = -1\n", 312, 234}, {".X = 10\n.Y = 20\n", 10, 20}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.position);
        fresh();
        load(std::string("(Window\n(W_Top\n.Width = 400\n.Height = 300\n.Title = Top\n") + r.position + ")\n)\n");
        Window& w = created("W_Top");
        EXPECT_TRUE(w.created());
        EXPECT_EQ(w.get("X"), std::to_string(r.x));
        EXPECT_EQ(w.get("Y"), std::to_string(r.y));
        EXPECT_EQ(w.native.x, r.x);
        platform::rect rect = window_rect(w);
        EXPECT_EQ(rect.left, r.x);
        EXPECT_EQ(rect.top, r.y);
        EXPECT_EQ(rect.width(), 400);
        // The first top-level window becomes the main window, and its back buffer matches its 400
        // width. Creation leaves it hidden until Visible=true.
        EXPECT_EQ(main_window_handle, w.native.handle);  // the first top-level window
        EXPECT_EQ(w.native.gc.back_buffer.width(), 400);
        EXPECT_FALSE(platform::is_window_visible(w.native.handle));
        w.set_visible("Visible", "true");
        EXPECT_TRUE(platform::is_window_visible(w.native.handle));
    }
}

TEST_F(window_control_test, child_windows_centre_in_their_parent_and_prepare_moves_only) {
    load("(Window\n(W_Top\n.X = 100\n.Y = 50\n.Width = 500\n.Height = 300\n)\n"
         "(W_Child\n.Parent = W_Top\n.Center = true\n.Width = 200\n.Height = 101\n)\n"
         "(W_Free\n.Parent = W_Top\n.X = 7\n.Y = 8\n.Width = 20\n.Height = 10\n)\n"
         "(W_Pop\n.Parent = W_Top\n.Style = Popup\n.X = 1\n.Y = 2\n.Width = 30\n.Height = 40\n)\n)\n");
    created("W_Top").set_visible("Visible", "true");
    Window& child = created("W_Child");  // the parent is created first
    // Center places the 200 x 101 child in the 500 x 300 parent at (500 - 200) / 2 = 150 across
    // and 100 down. Its screen left adds the parent's 100.
    EXPECT_EQ(child.get("X"), "150");
    EXPECT_EQ(child.get("Y"), "100");
    child.set_visible("Visible", "true");
    EXPECT_EQ(window_rect(child).left, 250);  // screen position: parent at 100

    Window& free = created("W_Free");
    free.set("X", "60");
    free.set("Width", "90");
    // prepare moves the window to the new X, 100 + 60 = 160 on the screen, but does not apply the
    // new Width of 90.
    free.set_visible("Visible", "prepare");
    EXPECT_EQ(window_rect(free).left, 160);
    EXPECT_EQ(window_rect(free).width(), 20);  // size kept

    Window& pop = created("W_Pop");
    pop.set("Width", "60");
    // adjust applies the new width of 60 to both the back buffer and the window.
    pop.set_visible("Visible", "adjust");
    EXPECT_EQ(pop.native.gc.back_buffer.width(), 60);
    EXPECT_EQ(window_rect(pop).width(), 60);
}

TEST_F(window_control_test, values_that_do_not_apply_change_nothing) {
    load("(Window\n(W_Top\n.Width = 50\n.Height = 40\n)\n)\n");
    Window* w = window("W_Top");
    // Before the window exists, each of these values leaves it uncreated.
    for (const char* value : {"false", "prepare", "true", "destroy"}) w->set_visible("Visible", value);
    EXPECT_FALSE(w->created());
    EXPECT_EQ(w->native.handle, 0u);
    w->set_visible("Visible", "create");
    const platform::window_handle first = w->native.handle;
    // A second create keeps the first handle, destroy leaves the window in place, and an attribute
    // other than Visible is ignored.
    w->set_visible("Visible", "create");
    w->set_visible("Visible", "destroy");
    w->set_visible("Other", "false");
    EXPECT_EQ(w->native.handle, first);
    EXPECT_TRUE(platform::is_window(first));
}

TEST_F(window_control_test, maximize_twice_restores_position_and_size) {
    load("(Window\n(W_Top\n.X = 30\n.Y = 40\n.Width = 300\n.Height = 200\n)\n)\n"
         "(Button\n(B_Maximize\n.X = 0\n)\n)\n");
    Window& w = created("W_Top");
    w.set_visible("Visible", "true");
    // Maximize toggles. The first fills the 1024 x 768 screen and updates Width; the second
    // restores 30, 40 and a width of 300.
    manager().set("Window", "W_Top", "Command", "Maximize");
    EXPECT_TRUE(w.native.maximized);
    EXPECT_EQ(window_rect(w).left, 0);
    EXPECT_EQ(window_rect(w).width(), 1024);
    EXPECT_EQ(window_rect(w).height(), 768);
    EXPECT_EQ(w.get("Width"), "1024");
    // Each toggle sets B_Maximize's State to Passiv, even after it was set to x between them.
    EXPECT_EQ(get_property("Button", "B_Maximize", "State"), "Passiv");
    manager().set("Button", "B_Maximize", "State", "x");
    manager().set("Window", "W_Top", "Command", "Maximize");
    EXPECT_FALSE(w.native.maximized);
    EXPECT_EQ(window_rect(w).left, 30);
    EXPECT_EQ(window_rect(w).top, 40);
    EXPECT_EQ(window_rect(w).width(), 300);
    EXPECT_EQ(w.get("X"), "30");
    EXPECT_EQ(get_property("Button", "B_Maximize", "State"), "Passiv");
}

TEST_F(window_control_test, maximize_without_show_then_show) {
    load("(Window\n(W_Top\n.Width = 300\n.Height = 200\n)\n)\n");
    Window& w = created("W_Top");
    // After MaximizeNoShow, Maximize sizes the window without showing it. MaximizeShow then shows
    // it and sets maximize_shows.
    manager().set("Window", "W_Top", "Command", "MaximizeNoShow");
    manager().set("Window", "W_Top", "Command", "Maximize");
    EXPECT_EQ(window_rect(w).width(), 1024);
    EXPECT_FALSE(platform::is_window_visible(w.native.handle));
    manager().set("Window", "W_Top", "Command", "MaximizeShow");
    EXPECT_TRUE(platform::is_window_visible(w.native.handle));
    EXPECT_TRUE(maximize_shows);
}

TEST_F(window_control_test, set_fokus_moves_the_focus_with_events) {
    load("(Window\n(W_Top\n.Width = 50\n.Height = 40\n)\n)\n"
         "(Focus\n(F_A\n.X = 0\n)\n(F_B\n.X = 0\n)\n)\n");
    Window& w = created("W_Top");
    manager().get_control("Focus", "F_A");
    manager().get_control("Focus", "F_B");
    // F_C has no control. SetFokus fails for F_Gone, which is neither live nor in the order.
    w.native.focus_order = {"F_A", "F_B", "F_C"};
    calls().clear();
    EXPECT_FALSE(w.SetFokus("SetFokus", "F_Gone"));
    EXPECT_TRUE(w.SetFokus("SetFokus", "F_A"));
    EXPECT_TRUE(w.SetFokus("SetFokus", "F_B"));
    EXPECT_TRUE(w.SetFokus("SetFokus", "F_B"));  // already focused: no events
    EXPECT_EQ(calls(), (std::vector<std::string>{"F_A:gains by 0", "F_A:loses by 0", "F_B:gains by 0"}));
    EXPECT_EQ(focused_control_name, "F_B");
    // Focus moves from F_A to F_B with one loss and one gain event, each with cause 0. The order
    // is rotated to start at the focused control.
    EXPECT_EQ(w.native.focus_order, (std::vector<std::string>{"F_B", "F_C", "F_A"}));
}

TEST_F(window_control_test, display_change_fits_the_main_window_unless_full_screen) {
    load("(Window\n(W_MainScreen\n.Width = 300\n.Height = 200\n.X = 10\n.Y = 10\n)\n)\n"
         "(Animation\n(A_WaveVisual\n(Mode\n.Fullscreen = true\n)\n)\n)\n");
    Window& w = created("W_MainScreen");
    w.set_visible("Visible", "true");
    // While A_WaveVisual's Mode.Fullscreen is true, a display change leaves the main window's size
    // alone.
    w.display_changed("Visible", "");
    EXPECT_EQ(window_rect(w).width(), 300);
    manager().set_value("Animation.A_WaveVisual.Mode.Fullscreen", "false");
    manager().set("Window", "W_MainScreen", "Command", "Maximize");
    // Once it is false, a display change undoes the maximize and puts W_MainScreen at 0, 0 with a
    // size of 800 x 600, in its X and Width properties too.
    w.display_changed("Visible", "");
    EXPECT_FALSE(w.native.maximized);
    EXPECT_EQ(window_rect(w).left, 0);
    EXPECT_EQ(window_rect(w).top, 0);
    EXPECT_EQ(window_rect(w).width(), 800);
    EXPECT_EQ(window_rect(w).height(), 600);
    EXPECT_EQ(w.get("Width"), "800");
    EXPECT_EQ(w.get("X"), "0");
}

TEST_F(window_control_test, layout_enlarges_the_parent_to_its_minimum) {
    struct row {
        const char* minimum;
        int width, height;
    } rows[] = {{".Width = 400\n.Height = 100\n", 400, 200}, {".Width = 300\n.Height = 200\n", 300, 200}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.minimum);
        fresh();
        load(std::string("(Window\n(W_Top\n.Width = 300\n.Height = 200\n)\n"
                         "(W_In\n.Parent = W_Top\n.Width = 50\n.Height = 50\n.UseLayout = true\n"
                         "(Layout\n(Scale\n.UseParent = true\n(Parent\n") +
             r.minimum + ")\n)\n)\n)\n)\n");
        Window& top = created("W_Top");
        Window& in = created("W_In");
        // Showing the child applies its layout to the parent's size.
        in.set_visible("Visible", "true");
        EXPECT_EQ(top.native.width, r.width);
        EXPECT_EQ(top.native.height, r.height);
        EXPECT_EQ(window_rect(top).width(), r.width);
    }
}

TEST_F(window_control_test, layout_gives_the_window_its_new_size) {
    // X1 = W_Top.w together with X 10 gives the child a width of 300 - 10 = 290. It lands in the
    // property, the native size, the back buffer and the on-screen rect, with the child sitting 10
    // right of the parent.
    load("(Window\n(W_Top\n.Width = 300\n.Height = 200\n)\n"
         "(W_In\n.Parent = W_Top\n.Width = 50\n.Height = 50\n.UseLayout = x\n"
         "(Layout\n.X1 = W_Top.w\n.X = 10\n.Y = 5\n(Scale\n.Window = true\n)\n)\n)\n)\n");
    created("W_Top").set_visible("Visible", "true");
    Window& in = created("W_In");
    in.set_visible("Visible", "true");
    EXPECT_EQ(in.get("Width"), "290");
    EXPECT_EQ(in.native.width, 290);
    EXPECT_EQ(in.native.gc.back_buffer.width(), 290);
    EXPECT_EQ(window_rect(in).width(), 290);
    EXPECT_EQ(window_rect(in).left - window_rect(*window("W_Top")).left, 10);
}

TEST_F(window_control_test, border_masks_shape_the_window) {
    std::string mask;
    // The mask file holds six 4-byte ints in the host's byte order.
    for (int v : {0, 0, 40, 0, 0, 30}) mask += std::string(reinterpret_cast<const char*>(&v), 4);
    folder.write("shape.msk", mask);
    load("(Window\n(W_Top\n.Width = 50\n.Height = 40\n.Other = shape.msk\n)\n)\n");
    Window& w = created("W_Top");
    EXPECT_TRUE(platform::get_window_region(w.native.handle).empty());
    // A missing mask attribute still returns true but sets no region. The Other file gives a
    // region of three entries.
    EXPECT_TRUE(w.ChangeBorderMask("ChangeBorderMask", "Missing"));
    EXPECT_TRUE(platform::get_window_region(w.native.handle).empty());
    EXPECT_TRUE(w.ChangeBorderMask("ChangeBorderMask", "Other"));
    EXPECT_EQ(platform::get_window_region(w.native.handle).size(), 3u);
}

TEST_F(window_control_test, the_critical_error_box) {
    platform::take_shown_message_boxes();
    testing::internal::CaptureStdout();
    // Only a true condition shows a box: one with the fixed caption, the given text and no owner
    // window.
    show_critical_error_if(false, "quiet");
    show_critical_error_if(true, "broken");
    testing::internal::GetCapturedStdout();
    auto boxes = platform::take_shown_message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Critical Runtime Error");
    EXPECT_EQ(boxes[0].text, "broken");
    EXPECT_EQ(boxes[0].owner, 0u);
}

}  // namespace
}  // namespace orvix::test

// The "Dialog" control class over the headless window system: opening, switching and closing
// content scenes, placement on the parent window, the fade through a plug-in and dragging.
#include "graphics/dialog_control.h"

#include <dlfcn.h>

#include "tests/graphics/dialog_skin.h"

namespace orvix::test {
namespace {

constexpr unsigned content_colour = 0x2040F0, other_colour = 0xE02010;

// Two content scenes: "S_Content" (120 x 60, faded in by the probe plug-in) and "S_Other"
// (80 x 40, no plug-in), both at (15, 15) of the dialog window.
const char* const content_skin =
    "(Window\n"
    "(W_Content\n.Title = Progress\n.Parent = W_Dialog\n.Style = Popup\n.X = 15\n.Y = 15\n.Width = 120\n"
    ".Height = 60\n)\n"
    "(W_Other\n.Title = Other\n.Parent = W_Dialog\n.X = 15\n.Y = 15\n.Width = 80\n.Height = 40\n)\n)\n"
    "(Paint\n(P_Content\n.File = content.bmp\n.X = 0\n.Y = 0\n)\n(P_Other\n.File = other.bmp\n.X = 0\n.Y = 0\n)\n)\n"
    "(Szene\n"
    "(S_Content\n.Window = W_Content\n.Blender = probe.dll\n(Blender\n.B = -3x\n.A = 12\n)\n"
    "(Visible_Execute\n: Paint.P_Content\n)\n)\n"
    "(S_Other\n.Window = W_Other\n(Visible_Execute\n: Paint.P_Other\n)\n)\n)\n";

class dialog_test : public dialog_fixture {
protected:
    void SetUp() override {
        dialog_fixture::SetUp();
        picture("content.bmp", 1100, 800, content_colour);
        picture("other.bmp", 80, 40, other_colour);
        install_plugin(ORVIX_DIALOG_BLEND_PROBE, "probe.so");
    }
    // The Dialog's "Visible" with a scene; its result, and stdout in `output`.
    bool show(const std::string& scene) {
        testing::internal::CaptureStdout();
        const bool result = dialog().Visible("Visible", scene);
        platform::headless::run_pending();
        output = testing::internal::GetCapturedStdout();
        return result;
    }
    void* probe() { return dlopen((folder.path() / "probe.so").c_str(), RTLD_NOW | RTLD_NOLOAD); }
    std::string probe_calls() {
        void* p = probe();
        return p ? reinterpret_cast<const char* (*)()>(dlsym(p, "ProbeCalls"))() : "(not loaded)";
    }
    unsigned probe_pixel(int which, int x, int y) {
        return reinterpret_cast<std::uint32_t (*)(int, int, int)>(dlsym(probe(), "ProbePixel"))(which, x, y);
    }
    platform::rect dialog_rect() { return window_rect(*window("W_Dialog")); }

    std::string output;
};

TEST_F(dialog_test, visible_sizes_centres_and_fades_in_the_scene) {
    open_main(content_skin);
    ASSERT_TRUE(show("S_Content"));
    EXPECT_EQ(dialog().current_scene, "S_Content");
    EXPECT_EQ(dialog().get("Current"), "S_Content");
    EXPECT_EQ(manager().get("Szene", "S_Content", "Status"), "show");
    // The content with a border of 15, centred on the main window.
    const platform::rect r = dialog_rect();
    EXPECT_EQ(r.width(), 150);
    EXPECT_EQ(r.height(), 90);
    EXPECT_EQ(r.left, 100 + 200 - 75);
    EXPECT_EQ(r.top, 50 + 150 - 45);
    Window& w = *window("W_Dialog");
    EXPECT_EQ(w.get("X"), "225");
    EXPECT_EQ(w.get("Y"), "155");
    // The fade: parameters in name order, both pictures of the frame's size.
    EXPECT_NE(output.find("blend with blender probe.dll\n"), std::string::npos) << output;
    EXPECT_EQ(probe_calls(),
              "SetParam A=12\nSetParam B=-3\nSetSource0 150x90\nSetSource1 150x90\nSetDestination 150x90\n"
              "Begin\nBlend\nEnd\n");
    // The old picture is what the screen showed there; the new one the frame with the
    // content pasted at its place.
    EXPECT_EQ(probe_pixel(0, 5, 5), main_colour);
    EXPECT_EQ(probe_pixel(0, 149, 89), main_colour);
    EXPECT_EQ(probe_pixel(1, 5, 5), frame_colour);
    EXPECT_EQ(probe_pixel(1, 15, 15), content_colour);
    EXPECT_EQ(probe_pixel(1, 134, 74), content_colour);
    EXPECT_EQ(probe_pixel(1, 135, 75), frame_colour);
    // A plug-in that stops at once still leaves both windows shown, on the new picture.
    EXPECT_TRUE(visible("W_Dialog"));
    EXPECT_TRUE(visible("W_Content"));
    EXPECT_EQ(seen("W_Dialog", 5, 5), frame_colour);
    EXPECT_EQ(seen("W_Dialog", 20, 20), content_colour);
    EXPECT_EQ(seen("W_Dialog", 140, 80), frame_colour);
}

TEST_F(dialog_test, visible_switches_scenes_and_close_hides_only_the_shown_one) {
    open_main(content_skin);
    ASSERT_TRUE(show("S_Content"));
    // Another scene: the shown one is hidden first.
    EXPECT_TRUE(show("S_Other"));
    EXPECT_FALSE(visible("W_Content"));
    EXPECT_TRUE(visible("W_Other"));
    EXPECT_EQ(dialog().get("Current"), "S_Other");
    EXPECT_EQ(dialog_rect().width(), 110);
    EXPECT_EQ(seen("W_Dialog", 20, 20), other_colour);
    // "Close" of a scene not shown changes nothing.
    EXPECT_FALSE(dialog().Close("Close", "S_Content"));
    EXPECT_TRUE(visible("W_Dialog"));
    EXPECT_TRUE(visible("W_Other"));
    // The shown scene again is a switch: the dialog closes.
    EXPECT_FALSE(show("S_Other"));
    EXPECT_FALSE(visible("W_Dialog"));
    EXPECT_FALSE(visible("W_Other"));
    EXPECT_EQ(dialog().current_scene, "");
    EXPECT_EQ(dialog().get("Current"), "false");
    EXPECT_FALSE(dialog().Close("Close", "S_Other"));
    // Opened again through the control manager, closed by name.
    testing::internal::CaptureStdout();
    manager().set("Dialog", "D_Dialog", "Visible", "S_Content");
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(visible("W_Content"));
    EXPECT_TRUE(dialog().Close("Close", "S_Content"));
    EXPECT_FALSE(visible("W_Dialog"));
    EXPECT_FALSE(visible("W_Content"));
    EXPECT_EQ(dialog().get("Current"), "false");
}

TEST_F(dialog_test, a_scene_offset_places_the_dialog_only_when_both_parts_are_given) {
    struct row {
        const char* name;
        const char* offset_x;
        const char* offset_y;
        int left, top;
    };
    const row rows[] = {
        {"both", "10", "20", 110, 70},
        {"negative", "-30", "5", 70, 55},
        {"x only", "10", "", 225, 155},
        {"y only", "", "20", 225, 155},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        fresh();
        open_main(content_skin);
        if (*r.offset_x) manager().set_value("Szene.S_Content.Dialog.X", r.offset_x);
        if (*r.offset_y) manager().set_value("Szene.S_Content.Dialog.Y", r.offset_y);
        ASSERT_TRUE(show("S_Content"));
        EXPECT_EQ(dialog_rect().left, r.left);
        EXPECT_EQ(dialog_rect().top, r.top);
        EXPECT_EQ(window("W_Dialog")->get("X"), std::to_string(r.left));
    }
}

TEST_F(dialog_test, a_fade_that_cannot_run_shows_both_windows_at_once) {
    struct row {
        const char* name;
        const char* blender;
        int content_width, content_height;
        bool fades;
    };
    const row rows[] = {
        {"no plug-in named", "", 120, 60, false},
        {"a plug-in that cannot be loaded", "nowhere.dll", 120, 60, false},
        {"a frame wider than 1000", "probe.dll", 971, 60, false},
        {"a frame higher than 700", "probe.dll", 120, 671, false},
        {"a frame of 1000 x 700", "probe.dll", 970, 670, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        fresh();
        open_main(content_skin);
        manager().set_value("Szene.S_Content.Blender", r.blender);
        manager().set_value("Window.W_Content.Width", std::to_string(r.content_width));
        manager().set_value("Window.W_Content.Height", std::to_string(r.content_height));
        EXPECT_TRUE(show("S_Content"));
        EXPECT_EQ(output.find("szene blender crashed \n") != std::string::npos, !r.fades) << output;
        EXPECT_EQ(output.find("blend with blender") != std::string::npos, r.fades) << output;
        EXPECT_TRUE(visible("W_Dialog"));
        EXPECT_TRUE(visible("W_Content"));
        EXPECT_EQ(seen("W_Dialog", 20, 20), content_colour);
    }
}

TEST_F(dialog_test, missing_windows_open_nothing) {
    open_main(content_skin +
              std::string("(Dialog\n(D_Lost\n.X = 0\n)\n)\n(Szene\n(S_Bare\n.X = 0\n)\n)\n"));
    Dialog& lost = *dynamic_cast<Dialog*>(manager().get_control("Dialog", "D_Lost"));
    EXPECT_FALSE(lost.Visible("Visible", "S_Content"));
    EXPECT_EQ(lost.current_scene, "");
    EXPECT_FALSE(lost.Blend("Blend", "S_Bare"));
    // A content scene without a window: the scene is taken, nothing is shown.
    EXPECT_FALSE(show("S_Bare"));
    EXPECT_EQ(dialog().current_scene, "S_Bare");
    EXPECT_FALSE(visible("W_Dialog"));
}

TEST_F(dialog_test, dragging_moves_the_dialog_with_the_pointer) {
    open_main(content_skin);
    ASSERT_TRUE(show("S_Content"));
    const platform::rect start = dialog_rect();
    // Grabbed in the border, outside the content window.
    platform::headless::move_mouse(start.left + 5, start.top + 5);
    platform::headless::press_button(platform::vk::left_button);
    platform::headless::run_pending();  // the press takes the capture
    platform::headless::move_mouse(start.left + 35, start.top + 25);
    platform::headless::run_pending();
    EXPECT_EQ(dialog_rect().left, start.left + 30);
    EXPECT_EQ(dialog_rect().top, start.top + 20);
    EXPECT_EQ(window("W_Dialog")->get("X"), std::to_string(start.left + 30));
    platform::headless::move_mouse(start.left + 30, start.top + 30);
    platform::headless::release_button(platform::vk::left_button);
    platform::headless::run_pending();
    EXPECT_EQ(dialog_rect().left, start.left + 25);
    EXPECT_EQ(dialog_rect().top, start.top + 25);
    EXPECT_FALSE(dialog().dragging);
    // After the button is let go the pointer moves alone.
    platform::headless::move_mouse(start.left + 60, start.top + 40);
    platform::headless::run_pending();
    EXPECT_EQ(dialog_rect().left, start.left + 25);

    // A move without a button held ends a drag and moves nothing.
    auto down = base::make<base::mousedownevent>();
    down.x = 5;
    down.y = 5;
    dialog().dispatch(down);
    ASSERT_TRUE(dialog().dragging);
    auto move = base::make<base::mousemoveevent>();
    move.x = 40;
    move.y = 40;
    move.button = base::button_none;
    dialog().dispatch(move);
    EXPECT_FALSE(dialog().dragging);
    EXPECT_EQ(dialog_rect().left, start.left + 25);
}

}  // namespace
}  // namespace orvix::test

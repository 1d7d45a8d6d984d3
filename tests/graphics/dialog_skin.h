#pragma once
// The skin shared by the Dialog and Progress tests: a main window at (100, 50) of 400 x 300
// in the scene "S_Main", the dialog window "W_Dialog" (an owned popup of it) in the frame
// scene "S_Dialog", and the Dialog control "D_Dialog" dragging it. Each test adds its content
// scenes. Pictures: the main window is green, the frame grey.
#include <string>

#include "framework/control_manager.h"
#include "graphics/dialog_control.h"
#include "tests/framework/scene_skin.h"

namespace orvix::test {

inline constexpr unsigned main_colour = 0x00A000, frame_colour = 0x808080;

inline const char* const dialog_skin =
    "(Window\n"
    "(W_Main\n.Title = Main\n.X = 100\n.Y = 50\n.Width = 400\n.Height = 300\n)\n"
    "(W_Dialog\n.Title = Dialog\n.Parent = W_Main\n.Style = Popup\n.Width = 40\n.Height = 40\n)\n)\n"
    "(Dialog\n(D_Dialog\n.Window = W_Dialog\n(Events\n: MouseDown\n: MouseMove\n: MouseUp\n)\n)\n)\n"
    "(Paint\n(P_Main\n.File = main.bmp\n.X = 0\n.Y = 0\n)\n(P_Frame\n.File = frame.bmp\n.X = 0\n.Y = 0\n)\n)\n"
    "(Szene\n(S_Main\n.Window = W_Main\n(Visible_Execute\n: Paint.P_Main\n)\n)\n"
    "(S_Dialog\n.Window = W_Dialog\n(Visible_Execute\n: Paint.P_Frame\n)\n)\n)\n";

class dialog_fixture : public scene_fixture {
protected:
    void SetUp() override {
        scene_fixture::SetUp();
        picture("main.bmp", 400, 300, main_colour);
        picture("frame.bmp", 1100, 800, frame_colour);
    }
    // Loads the shared skin and `more`, and opens the main scene.
    void open_main(const std::string& more) {
        load(std::string(dialog_skin) + more);
        testing::internal::CaptureStdout();
        scene("S_Main")->activate("Visible", "true");
        platform::headless::run_pending();
        testing::internal::GetCapturedStdout();
        calls().clear();
    }
    Dialog& dialog() { return *dynamic_cast<Dialog*>(manager().get_control("Dialog", "D_Dialog")); }
    bool visible(const std::string& w) { return platform::is_window_visible(window(w)->native.handle); }
    // 0xRRGGBB of a point of a window's client area as the screen shows it.
    unsigned seen(const std::string& w, int x, int y) {
        platform::point p{x, y};
        platform::client_to_screen(window(w)->native.handle, p);
        return screen_pixel(p.x, p.y);
    }
};

}  // namespace orvix::test

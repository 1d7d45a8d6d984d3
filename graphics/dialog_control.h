#pragma once
// The control class "Dialog": shows one content scene at a time inside the frame window of
// the scene "S_Dialog". "Prepare" readies both scenes, "Visible" sizes the frame to the
// content, centres it on its parent window (or puts it at the content scene's
// "Dialog.X", "Dialog.Y"), and fades it in through the content scene's blend plug-in;
// "Visible" with the scene already shown, or "Close", hides it again. Mouse-down, move and
// up drag the dialog window. Main thread only; the fade holds the thread for a second.
#include <cstdint>
#include <string>

#include "framework/control.h"

namespace orvix {

class Window;

class Dialog : public control {
public:
    Dialog();

    // Actions.
    bool Visible(const std::string& property, const std::string& value);
    bool Prepare(const std::string& property, const std::string& value);
    bool Close(const std::string& property, const std::string& value);
    bool Blend(const std::string& property, const std::string& value);

    // Events.
    bool on_mousedown(base::event& e);
    bool on_mousemove(base::event& e);
    bool on_mouseup(base::event& e);

    // Centres the dialog window on its parent window, or places it at the offset the shown
    // scene asks for, and brings it to the top.
    void place();

    std::int32_t grab_x = 0;
    std::int32_t grab_y = 0;
    bool dragging = false;
    std::string current_scene;

private:
    // The Window control named by the own "Window" property, or null.
    Window* dialog_window();
    // Hides the dialog window and the window of the shown scene; false when that scene has
    // no window.
    bool hide_current(Window& dialog);
    // Moves the dialog window to the screen point (x, y), on top, and records the place.
    void move_dialog(Window& dialog, int to_x, int to_y);
    // Both windows shown at once, without a fade.
    void show_unblended(Window& content, Window& frame);
};

}  // namespace orvix

#pragma once
// A drawn modal window of our window system (message box, file dialog): a topmost dialog the
// size of its picture, centred on its owner and whole on the screen, which the desktop's window
// manager may close (its close and Alt+F4 answer as Escape does). It has no frame of the
// manager's: a left-button drag on its drawn title moves it, and the title stays on the screen.
// While it is open it keeps serving the program's messages (paints, timers, requests of other
// threads) but drops the input meant for other windows.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "gfx/gc.h"
#include "platform/types.h"
#include "platform/window.h"

namespace orvix {

class modal_window {
public:
    virtual ~modal_window() = default;

    // The window's messages but paint, which shows the picture.
    virtual platform::lresult handle(unsigned id, platform::wparam w, platform::lparam l) = 0;
    // Puts the back buffer on the window.
    void show();

    platform::window_handle window = 0;
    gc g;  // the picture: g.back_buffer, drawn by the window itself
    bool done = false;
    // A dialog the window manager moves and closes; else one of ours alone, as a menu is.
    bool managed = true;
    // The height of the title strip drawn at the top, by which the user drags the window.
    int title_height = 0;
    // While the title is dragged: the point of the window the pointer holds.
    std::optional<platform::point> title_grab;
};

// Registers a window class whose windows hand their messages to their modal_window.
bool register_modal_class(const char* name, std::uint32_t style = 0);

// Opens `modal` as a window of `class_name`, calls `shown` with it, and serves messages until
// it is done or its window is gone; a quit message ends the loop and is posted again. The
// owner gets the foreground back. False when the window could not be made.
bool run_modal(modal_window& modal, const char* class_name, const std::string& caption,
               platform::window_handle owner, const std::function<void(platform::window_handle)>& shown);

// Where a window of this size dragged by its title goes when the pointer, at `pointer` on the
// screen, holds the window's point `grab`: under the pointer, yet with its title on the screen,
// at least `title_height` high and a good piece of it wide, so that it can be taken again.
platform::point title_drag_place(platform::point pointer, platform::point grab, platform::point size, int title_height);

// Whether a modal window is open now (the windows under it take no input meanwhile).
bool modal_window_open();

}  // namespace orvix

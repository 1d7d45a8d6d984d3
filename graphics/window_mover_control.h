#pragma once
// The control classes "WindowMover" and "WindowSizer". A mover is an area (a title strip)
// that moves its window while the left button is held; it reports the move in its own
// properties, so that triggers can make other windows follow. A sizer is an area (a corner
// or an edge) that shows a rubber-band frame on the screen while the user drags and resizes
// the window to it at the release, through the native window's resize handling, which
// re-arranges the window's controls. Main thread only.
#include <cstdint>
#include <string>

#include "framework/control.h"
#include "platform/types.h"

namespace orvix {

class Window;

class WindowMover : public control {
public:
    WindowMover();

    // Actions.
    bool Engine(const std::string& property, const std::string& value);
    bool MoveUpdate(const std::string& property, const std::string& value);

    // Events. A press outside the start zone returns false.
    bool on_mousedown(base::event& e);
    bool on_mousemove(base::event& e);
    bool on_mouseup(base::event& e);

    bool moving = false;
    std::int32_t grab_x = 0;
    std::int32_t grab_y = 0;

private:
    bool starts_at(std::int32_t px, std::int32_t py);
};

class WindowSizer : public control {
public:
    WindowSizer();

    // Actions.
    bool ResetFrame(const std::string& property, const std::string& value);

    // Events. A press whose capture is refused returns false.
    bool on_mousedown(base::event& e);
    bool on_mousemove(base::event& e);
    bool on_mouseup(base::event& e);

    bool sizing = false;
    std::int32_t new_width = 0;
    std::int32_t new_height = 0;
    platform::rect frame;  // screen coordinates
    bool frame_on_screen = false;
    bool frame_drawn = false;

private:
    // Toggles the frame on the screen (drawing the shown frame again erases it).
    void draw_frame();
    // Ends the sizing: the frame off the screen, the mouse released, the size kept.
    void stop();
};

// The rubber-band frame that is on the screen now, if any (for the sizer's users and tests).
bool rubber_band_on_screen(platform::rect& area);

}  // namespace orvix

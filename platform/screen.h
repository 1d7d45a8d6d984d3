#pragma once
// Screen output of a window's back buffer: what the drawing layer needs of the window system.
#include <vector>

#include "platform/types.h"

namespace platform {

// Copies the w x h rectangle at (sx, sy) of `pixels` to (dx, dy) of the window's client
// area, clipped to both. Nothing happens for handle 0 or a destroyed window.
void blit_to_window(window_handle window, const pixel_view& pixels, int dx, int dy, int w, int h,
                    int sx, int sy);
// Marks a client rectangle as needing a repaint (a paint message follows) or as painted.
void invalidate_rect(window_handle window, const rect& area, bool erase);
void invalidate_window(window_handle window, bool erase);
void validate_rect(window_handle window, const rect& area);
// Gives the window the outline of one closed polygon, filled with the winding rule;
// false when no region can be made (fewer than 3 points).
bool set_window_region(window_handle window, const std::vector<point>& polygon, bool redraw);

}  // namespace platform

#pragma once
// The start-up and about windows: small plain windows outside the skin that show one
// prepared picture (with the version line) from `splash_bitmap`. The start-up window stays
// until `destroy_startup_window`; the about window until a press after the opening one.
// Main thread only.
#include <functional>
#include <string>

#include "gfx/bitmap.h"
#include "platform/window.h"

namespace orvix {

class control;

// The open start-up or about window, and the picture it shows.
inline platform::window_handle splash_window = 0;
bitmap& splash_bitmap();
inline int splash_class_counter = 0;

// The label, a blank and "Database.Database.Version" ("Startup.Label" "-" or empty: the
// version alone).
std::string version_line(const control& window);

void destroy_startup_window();
void create_splash_window(int x, int y, int width, int height);
platform::lresult splash_window_proc(platform::window_handle window, unsigned message, platform::wparam w,
                                     platform::lparam l);
// Waits until the left button is up, then until a press of the left or right button, Alt,
// Esc, Ctrl or Shift, polling every 100 ms without taking messages.
void wait_for_dismiss();
// The pause between two polls of wait_for_dismiss (tests put their input in here).
std::function<void(unsigned milliseconds)>& dismiss_pause();

}  // namespace orvix

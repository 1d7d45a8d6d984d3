#pragma once
// Native window classes and creation: every skinned window gets a class "window N" of its
// own whose procedure is window_proc, styles chosen by its title and popup flag, and (but
// for quick-tip and popup-menu windows) the 40 ms timer that drives all periodic work.
// Main thread only.
#include <cstdint>
#include <map>

#include "platform/types.h"

namespace orvix {

class native_window;

// Window handle to native window, in ascending handle order (creation order): the order in
// which the window procedure walks "every native window". Not owning.
std::map<platform::window_handle, native_window*>& window_map();
// The native window of a handle, or null (no entry is made).
native_window* find_native_window(platform::window_handle handle);

// Takes a number for each class name; starts at 0, never reused.
inline std::uint32_t window_class_counter = 0;
// The first top-level window made: owner of message boxes and system dialogs.
inline platform::window_handle main_window_handle = 0;

// Both throw the failure text: a std::string "cannot register window", "cannot create
// window", "cannot create child window", or the bare text "cannot register child window".
void create_top_window(int x, int y, int width, int height, native_window& window);
void create_child_window(int x, int y, int width, int height, native_window& window,
                         native_window& parent);

}  // namespace orvix

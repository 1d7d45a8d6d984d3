#pragma once
// Native window classes and creation: every skinned window gets a class "window N" of its
// own whose procedure is window_proc, styles chosen by its title and popup flag, and (but
// for quick-tip and popup-menu windows) the 40 ms timer that drives all periodic work.
// Ticks that would find no work rest until the loop has work again. Main thread only.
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

// The timers of a native window: its tick, and while the ticks rest, the engine watchdog's
// own, as long as the watchdog's countdown of ticks.
constexpr unsigned tick_timer = 0;
constexpr unsigned watchdog_timer = 1;
constexpr unsigned tick_period = 40;  // ms
constexpr unsigned watchdog_period = 52 * tick_period;

// Whether a "timer" subscriber of any native window wants later ticks (control::wants_ticks).
bool subscribers_want_ticks();
// After a tick of `window`: while later ticks have work (`wanted`), every window ticks on;
// else this window's tick rests until the loop next has work (platform::rest_timer), so that
// each window ticks once more after that work before it rests. A resting `watch` window runs
// the watchdog's timer meanwhile.
void settle_ticks(native_window& window, bool wanted, bool watch);
// A tick of `window` came: if it ran the watchdog's timer, that has ended, its ticks count
// for the watchdog again.
void ticks_resumed(native_window& window);
// The watchdog's timer ran out on `window` and its look-up is done. With the engines
// `guarded` (an engine's end wakes the loop) the timer rests too, until the loop next has
// work: it then keeps its period from there.
void watchdog_checked(native_window& window, bool guarded);

// Both throw the failure text: a std::string "cannot register window", "cannot create
// window", "cannot create child window", or the bare text "cannot register child window".
void create_top_window(int x, int y, int width, int height, native_window& window);
void create_child_window(int x, int y, int width, int height, native_window& window,
                         native_window& parent);

}  // namespace orvix

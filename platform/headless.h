#pragma once
// Test access to the headless backend: injected input, the virtual clock and the pixels
// that a user would see. Input goes through the same neutral code as X11 input does.
#include <string>
#include <vector>

#include "platform/types.h"
#include "platform/window.h"

namespace platform::headless {

// True when the headless backend is the one in use.
bool active();

// Destroys every window, empties the queue and all input state, restores the default screen
// (1024 x 768) and the clock (0); class registrations and registered messages stay.
void reset();

// Input, in screen coordinates. Each call queues the messages that a user's action makes.
void move_mouse(int x, int y);
void press_button(int virtual_button);    // vk::left_button, vk::right_button, vk::middle_button
void release_button(int virtual_button);
void click(int x, int y, int virtual_button = vk::left_button);  // move, press, release
void turn_wheel(int delta);               // 120 a notch away from the user
// A key down / up. `character` is the character the key types (0: none); -1 derives it
// from the key and the Shift state (letters, digits, space, Return, Tab, Backspace, Escape).
void press_key(int virtual_key, int character = -1);
void release_key(int virtual_key);
void type_key(int virtual_key, int character = -1);  // press and release
// Files dropped at a screen point (paths in native form).
void drop_files(int x, int y, const std::vector<std::string>& paths);
void device_change(unsigned code);  // dbt::device_arrival, dbt::device_remove_complete
void display_change(int width, int height);  // new screen size and msg::display_change to all
// The bytes another program leaves on the clipboard as text (UTF-8 or not); reset() empties it.
void set_clipboard_text(const std::string& text);
// A SIGTERM as the process would receive it.
void terminate_request();

// The virtual clock.
void advance_clock(unsigned milliseconds);
void set_clock(std::uint32_t ticks);

// Dispatches queued messages (translate included) until the queue is empty; timers fire
// only when the clock has been advanced. Returns the number dispatched; stops at quit
// (left in the queue) and after `limit` messages.
int run_pending(int limit = 100000);
// Advances the clock in steps of `step` ms up to `milliseconds`, running pending messages
// after each step.
void run_for(unsigned milliseconds, unsigned step = 10);

// Pixels: the screen as composed (all visible top-level windows in z-order, desktop black),
// and one window's area of it. 24-bit blue-green-red, top row first, row_bytes stride.
struct pixels {
    int width = 0, height = 0;
    std::vector<unsigned char> data;
    unsigned pixel(int x, int y) const;  // 0xRRGGBB
};
pixels read_screen(const rect& area);
pixels read_window(window_handle window);  // its screen area (children and region included)

// How often the window system presented a top-level window (present does nothing here).
int present_count(window_handle top_level);
// The cursor shown last: its shape (none for a cursor of pictures) and the pictures of a
// cursor made by create_cursor (empty for a shape).
cursor_shape shown_cursor();
const std::vector<cursor_frame>& shown_cursor_frames();

}  // namespace platform::headless

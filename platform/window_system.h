#pragma once
// Internal state of the window system, shared by its files (window tree, queue, input,
// compositor). Main thread only, except the queue, which has its own lock
// (message_queue.cpp).
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/large_buffer.h"
#include "platform/window.h"

namespace platform::detail {

struct timer_record {
    unsigned period = 0;
    std::uint32_t due = 0;
    bool resting = false;  // not due until the loop next has work (rest_timer)
};

struct window_record {
    window_handle handle = 0;
    std::string class_name;
    window_class cls;
    std::string title;
    std::uint32_t style = 0, ex_style = 0;
    window_handle parent = 0;  // ws::child windows
    window_handle owner = 0;   // other windows
    rect area;                 // child: in parent client coordinates; else screen
    bool visible = false, minimized = false, accept_files = false, destroyed = false;
    std::vector<window_handle> children;  // back to front
    large_buffer surface;                 // client pixels, row_bytes stride
    rect invalid;                         // awaiting repaint (empty: none)
    bool erase = false;
    bool in_paint = false;
    std::vector<point> region;            // outline, empty: none
    std::vector<unsigned char> mask;      // region coverage per pixel, empty: none
    // The covered pixels of each row of the mask as [begin, end) runs, for composing.
    std::vector<std::vector<std::pair<int, int>>> mask_runs;
    std::map<unsigned, timer_record> timers;
    cursor_handle class_cursor = 0;
    // Top-level only.
    std::vector<unsigned char> frame;     // composed pixels
    std::vector<rect> damage;             // frame rectangles to present
    int presents = 0;

    bool top_level() const { return (style & ws::child) == 0; }
    int width() const { return area.width(); }
    int height() const { return area.height(); }
    pixel_view surface_view() {
        return {surface.data(), width(), height(), row_bytes(width())};
    }
};

struct click_record {
    window_handle window = 0;
    int button = 0;
    std::uint32_t time = 0;
    point at;
};

struct drop_record {
    std::vector<std::string> paths;
    point client;
};

struct state {
    std::unique_ptr<backend> display;
    std::map<std::string, window_class> classes;
    std::map<window_handle, std::unique_ptr<window_record>> windows;
    std::vector<window_handle> z_order;  // top-level windows, front first
    window_handle next_handle = 0x1000;
    window_handle capture = 0, focus = 0, active = 0, main_window = 0;
    point cursor;
    cursor_handle cursor_shown = 0;
    std::map<cursor_handle, std::vector<cursor_frame>> image_cursors;
    cursor_handle next_image_cursor = 0x100;  // above every shape's number
    std::array<bool, 256> keys{};
    click_record last_click;
    std::map<wparam, drop_record> drops;
    wparam next_drop = 1;
    point screen{1024, 768};
    bool screen_overridden = false;
};

// The state; opens the backend on first use.
state& sys();
// Null for 0, unknown or destroyed windows.
window_record* find(window_handle window);
window_record& top_level_of(window_record& w);
// Top-left of the window's client area on the screen.
point screen_origin(const window_record& w);
bool shown_on_screen(const window_record& w);
bool has_backend_surface(const window_record& w);

// Queue (message_queue.cpp).
void queue_input(const message& m);
void queue_clear();
void wake_main_loop();
std::uint32_t now();
// Timer messages due now, for the loop; returns true when one was made.
bool make_due_timer(message& out, window_handle filter);
// The earliest timer due, or false.
bool next_timer_due(std::uint32_t& due);
// Work came for the loop: every resting timer runs again, its next tick a full period away.
void wake_resting_timers();
void kill_window_timers(window_handle window);

// Compositor (compositor.cpp).
void resize_surface(window_record& w);
void damage_window(window_record& w, const rect& client_area);
void damage_whole(window_record& w);
void present_damage();
void compose_frame(window_record& top);
bool frame_is_surface(const window_record& w);
void apply_shape(window_record& w);
// Whether a window-relative point lies in the window's region (true without a region).
bool in_region(const window_record& w, int x, int y);
window_handle hit_test(point screen);
// Paint messages: a visible window with an invalid area, for the loop.
bool make_paint_message(message& out, window_handle filter);

// Input sink (input.cpp): what backends report. Screen coordinates.
namespace input {
void mouse_move(point screen);
void button(int virtual_button, bool down);
void wheel(int delta);
void key(int virtual_key, bool down, unsigned character);
// The modifiers held as of an input event, from the event itself.
void modifiers(bool shift, bool control, bool alt);
// The keyboard went to another program or a grab: no key is held for us any more.
void keyboard_lost();
void drop(point screen, const std::vector<std::string>& paths);
void close_request(window_handle window);
void expose(window_handle window, const rect& area);
void moved(window_handle window, point screen);
void focus_in(window_handle window);
void display_changed(int width, int height);
void device_changed(unsigned code);
void forget_window(window_handle window);
void reset();
}  // namespace input

// Signals (message_queue.cpp).
void install_signal_handlers();
void queue_reset();

}  // namespace platform::detail

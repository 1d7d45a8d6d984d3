#pragma once
// The window system: window classes, windows, the message queue, timers, input state.
//
// Everything here is backend-neutral; a backend (headless for tests, x11 for a real display)
// only presents pixels and delivers input. ORVIX_DISPLAY=headless picks the headless backend,
// anything else x11; without a display the program stops at once with a clear message.
//
// Thread rules: every function runs on the main thread, except post_message,
// post_thread_quit and register_window_message, which any thread may call (other threads
// post; the main loop wakes up).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/types.h"

namespace platform {

using wparam = std::uintptr_t;
using lparam = std::intptr_t;
using lresult = std::intptr_t;
using window_procedure = lresult (*)(window_handle, unsigned message, wparam, lparam);

// Message numbers. Registered messages lie from msg::first_registered up.
namespace msg {
constexpr unsigned null = 0x0000;
constexpr unsigned create = 0x0001;
constexpr unsigned destroy = 0x0002;
constexpr unsigned move = 0x0003;
constexpr unsigned size = 0x0005;
constexpr unsigned activate = 0x0006;
constexpr unsigned set_focus = 0x0007;
constexpr unsigned kill_focus = 0x0008;
constexpr unsigned paint = 0x000F;
constexpr unsigned close = 0x0010;
constexpr unsigned quit = 0x0012;
constexpr unsigned erase_background = 0x0014;
constexpr unsigned show_window = 0x0018;
constexpr unsigned cancel_mode = 0x001F;
constexpr unsigned set_cursor = 0x0020;
constexpr unsigned display_change = 0x007E;  // lparam: width in the low, height in the high word
constexpr unsigned key_down = 0x0100;        // wparam: virtual key
constexpr unsigned key_up = 0x0101;
constexpr unsigned character = 0x0102;       // wparam: one byte of the typed text (UTF-8)
constexpr unsigned sys_key_down = 0x0104;    // a key pressed with Alt held (or F10)
constexpr unsigned sys_key_up = 0x0105;
constexpr unsigned sys_character = 0x0106;
constexpr unsigned command = 0x0111;
constexpr unsigned timer = 0x0113;           // wparam: timer id
// Mouse: wparam holds the mk:: button and key flags, lparam the client point
// (point_param / param_x / param_y).
constexpr unsigned mouse_move = 0x0200;
constexpr unsigned left_down = 0x0201;
constexpr unsigned left_up = 0x0202;
constexpr unsigned left_double = 0x0203;
constexpr unsigned right_down = 0x0204;
constexpr unsigned right_up = 0x0205;
constexpr unsigned right_double = 0x0206;
constexpr unsigned middle_down = 0x0207;
constexpr unsigned middle_up = 0x0208;
constexpr unsigned middle_double = 0x0209;
// wparam: the mk:: flags in the low word, the signed delta (120 a notch, positive away from
// the user) in the high word; lparam: the screen point.
constexpr unsigned mouse_wheel = 0x020A;
constexpr unsigned device_change = 0x0219;   // wparam: dbt:: code
constexpr unsigned drop_files = 0x0233;      // wparam: drop handle (drop_file_count ...)
constexpr unsigned user = 0x0400;
constexpr unsigned first_registered = 0xC000;
}  // namespace msg

// Name of a message for traces and test failures ("key_down", "registered 0xC001", ...).
std::string message_name(unsigned message);

// Mouse-message wparam flags.
namespace mk {
constexpr unsigned left = 0x0001;
constexpr unsigned right = 0x0002;
constexpr unsigned shift = 0x0004;
constexpr unsigned control = 0x0008;
constexpr unsigned middle = 0x0010;
}  // namespace mk

// Device-change codes.
namespace dbt {
constexpr unsigned device_arrival = 0x8000;
constexpr unsigned device_remove_complete = 0x8004;
}  // namespace dbt

// Virtual keys. Letters and digits are their upper-case character codes ('A', '0').
namespace vk {
constexpr int left_button = 0x01, right_button = 0x02, middle_button = 0x04;
constexpr int back = 0x08, tab = 0x09, return_key = 0x0D, shift = 0x10, control = 0x11,
              alt = 0x12, pause = 0x13, escape = 0x1B, space = 0x20, prior = 0x21, next = 0x22,
              end = 0x23, home = 0x24, left = 0x25, up = 0x26, right = 0x27, down = 0x28,
              insert = 0x2D, del = 0x2E, help = 0x2F, left_windows = 0x5B,
              right_windows = 0x5C, apps = 0x5D, f1 = 0x70, f4 = 0x73, f10 = 0x79, f12 = 0x7B,
              numpad_add = 0x6B, numpad_subtract = 0x6D;
constexpr int f(int n) { return f1 + n - 1; }  // F1 .. F24
}  // namespace vk

// Window styles.
namespace ws {
constexpr std::uint32_t popup = 0x80000000u;
constexpr std::uint32_t child = 0x40000000u;
constexpr std::uint32_t minimized = 0x20000000u;
constexpr std::uint32_t visible = 0x10000000u;
constexpr std::uint32_t clip_children = 0x02000000u;
constexpr std::uint32_t border = 0x00800000u;
constexpr std::uint32_t sys_menu = 0x00080000u;
}  // namespace ws
namespace ws_ex {
// A box or dialog over its owner: the desktop's window manager may move and close it.
constexpr std::uint32_t dialog = 0x00000001u;
constexpr std::uint32_t topmost = 0x00000008u;
constexpr std::uint32_t accept_files = 0x00000010u;
constexpr std::uint32_t static_edge = 0x00020000u;
}  // namespace ws_ex
// Class styles.
namespace cs {
constexpr std::uint32_t v_redraw = 0x0001u;
constexpr std::uint32_t h_redraw = 0x0002u;
constexpr std::uint32_t double_clicks = 0x0008u;
}  // namespace cs

// show_window commands.
enum class show_command { hide = 0, normal = 1, minimize_no_activate = 7, show = 5, restore = 9,
                          show_default = 10 };

// Mouse cursors we draw or ask the display for.
enum class cursor_shape { none = 0, arrow, wait, no, hand, cross, ibeam, size_all, size_we,
                          size_ns };
using cursor_handle = std::uintptr_t;  // 0 = none; a shape's handle is its number

// One picture of a cursor made from images: `pixels` holds width x height 0xAARRGGBB values
// (straight alpha), top row first; `delay_ms` is how long an animation shows it.
struct cursor_frame {
    int width = 0, height = 0;
    point hotspot;
    std::vector<std::uint32_t> pixels;
    unsigned delay_ms = 0;
};

// A window class. `background` is a system colour index + 1 (0 = none, no erase).
struct window_class {
    std::string name;
    std::uint32_t style = 0;
    window_procedure procedure = nullptr;
    int background = 0;
    cursor_handle cursor = 0;  // 0: the arrow
};

struct message {
    window_handle window = 0;
    unsigned id = 0;
    wparam w = 0;
    lparam l = 0;
    std::uint32_t time = 0;   // tick count when it was queued
    point cursor;             // screen cursor position when it was queued
    unsigned character = 0;   // key messages: the code point the key typed (for translate)
};

// lparam of a point: signed 16-bit x in the low word, y in the high word.
constexpr lparam point_param(int x, int y) {
    return static_cast<lparam>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(y)) << 16) |
                               static_cast<std::uint16_t>(x));
}
constexpr int param_x(lparam l) { return static_cast<std::int16_t>(l & 0xFFFF); }
constexpr int param_y(lparam l) { return static_cast<std::int16_t>((l >> 16) & 0xFFFF); }
constexpr unsigned low_word(std::uintptr_t v) { return static_cast<unsigned>(v & 0xFFFF); }
constexpr unsigned high_word(std::uintptr_t v) { return static_cast<unsigned>((v >> 16) & 0xFFFF); }

// --- Start-up -------------------------------------------------------------------------------
// Opens the backend (also done by the first call that needs it). Without a usable display
// and without ORVIX_DISPLAY=headless it prints why and ends the process (exit code 1).
void open_window_system();
// Starts connecting to the display on a thread of its own, so that the connection is made
// beside the rest of the start; the window system's opening takes it over (and reports a
// display that could not be opened, as without it). Nothing for the headless backend.
void begin_opening_window_system();
// "headless" or "x11".
std::string backend_name();
// Rectangles of pixels sent to the display so far: a redraw that changes no pixel sends none.
std::size_t display_image_puts();
// SIGINT and SIGTERM call `hook` on the main thread, from the message loop (default: a close
// message to the main window, see set_main_window).
void set_termination_hook(std::function<void()> hook);
// The window that SIGINT/SIGTERM close when no hook is set.
void set_main_window(window_handle window);

// --- Classes and windows --------------------------------------------------------------------
// False when the name is taken or empty, or no procedure is given.
bool register_class(const window_class& cls);
bool class_registered(const std::string& name);
// Makes a window (hidden unless ws::visible). `parent` is the parent of a ws::child window,
// the owner of any other. Sends msg::create, then msg::size. 0 on failure (unknown class, a
// child without a live parent).
window_handle create_window(std::uint32_t ex_style, const std::string& class_name,
                            const std::string& title, std::uint32_t style, int x, int y,
                            int width, int height, window_handle parent);
// Destroys the window, its children and owned popups (msg::destroy to each, children
// first seen after their parent), kills its timers, drops capture and focus.
bool destroy_window(window_handle window);
bool is_window(window_handle window);
bool is_window_visible(window_handle window);  // itself and every ancestor shown
bool is_minimized(window_handle window);
bool show_window(window_handle window, show_command command);
// Repaints at once: when the window has an invalid area, sends msg::paint.
bool update_window(window_handle window);
// Moves and/or sizes (child positions are in parent client coordinates).
namespace swp {
constexpr unsigned no_size = 0x0001, no_move = 0x0002, no_zorder = 0x0004, no_activate = 0x0010;
}
bool set_window_pos(window_handle window, int x, int y, int width, int height, unsigned flags);
bool move_window(window_handle window, int x, int y, int width, int height);
bool set_window_text(window_handle window, const std::string& text);
std::string get_window_text(window_handle window);
std::string get_class_name(window_handle window);
std::uint32_t get_window_style(window_handle window);
std::uint32_t get_window_ex_style(window_handle window);
window_handle get_parent(window_handle window);  // parent of a child, owner of a popup
// Screen rectangle of the window; client rectangle (0, 0, width, height).
bool get_window_rect(window_handle window, rect& out);
bool get_client_rect(window_handle window, rect& out);
bool client_to_screen(window_handle window, point& p);
bool screen_to_client(window_handle window, point& p);
// The deepest visible window under a screen point (regions respected), or 0.
window_handle window_from_point(point screen);
// A top-level window of this process by class and title (empty = any), or 0. (Windows of
// other processes: platform/window_registry.h.)
window_handle find_own_window(const std::string& class_name, const std::string& title);
// Top-level windows from front to back.
std::vector<window_handle> top_level_windows();
bool bring_window_to_top(window_handle window);
// Always on top, for top-level windows: topmost windows stay in front of all others. On
// brings the window to the very front; off puts it behind the topmost windows, in front of
// the rest. The window's ws_ex::topmost style follows.
bool set_window_topmost(window_handle window, bool on);
// The picture the desktop shows for every top-level window of the program (task bar,
// switcher); our 24-bit BGR rows. Windows made later get it too.
void set_program_icon(const pixel_view& icon);
bool set_foreground_window(window_handle window);
window_handle get_foreground_window();
window_handle set_active_window(window_handle window);  // returns the previous one
// The window that receives key messages (0: the foreground window gets them).
window_handle set_focus(window_handle window);
window_handle get_focus();
// Accept files dropped from the desktop.
void drag_accept_files(window_handle window, bool accept);

// --- Painting -------------------------------------------------------------------------------
// Inside msg::paint: the area to paint (then validated); end_paint presents.
rect begin_paint(window_handle window);
void end_paint(window_handle window);
// True when the window has an area awaiting repaint.
bool has_invalid_area(window_handle window);
// (blit_to_window, invalidate_rect, invalidate_window, validate_rect and set_window_region
// are in platform/screen.h.)
// The window's region outline, empty when it has none.
std::vector<point> get_window_region(window_handle window);

// --- Messages -------------------------------------------------------------------------------
// Waits for a message of `filter` (0: any window of this thread) and removes it. Serves the
// main-thread requests and termination signals while waiting. Returns false for msg::quit.
bool get_message(message& out, window_handle filter = 0);
// Takes (remove) or looks at the next message without waiting; false when there is none.
bool peek_message(message& out, window_handle filter = 0, bool remove = true);
// Queues a message; thread-safe. False for a window that does not exist (0 posts to the
// thread, seen only by get/peek with filter 0).
bool post_message(window_handle window, unsigned id, wparam w, lparam l);
// Calls the window's procedure at once and returns its result (0 for a dead window).
lresult send_message(window_handle window, unsigned id, wparam w, lparam l);
lresult dispatch_message(const message& m);
// A key-down that typed a character posts msg::character (sys keys: msg::sys_character).
bool translate_message(const message& m);
void post_quit_message(int exit_code);
int quit_code();  // the code of the last quit message
// True while a quit message waits in the queue: a modal loop that holds the thread ends its
// work so the outer loop can take it.
bool quit_posted();
// What a window procedure passes on for messages it does not handle: msg::close destroys the
// window, msg::paint validates, msg::erase_background fills with the class background.
lresult default_window_proc(window_handle window, unsigned id, wparam w, lparam l);
// The same number for the same name (case-insensitive), from msg::first_registered up.
unsigned register_window_message(const std::string& name);
// One message taken from the queue and dispatched, without waiting. A modal step that sees
// the quit message posts it again (so the outer loop ends too) and returns false.
bool pump_one_message();
// A nested message loop: runs until `done()` is true (checked after each message) or the
// quit message arrives; the quit message is posted again for the outer loop. Returns false
// when it ended by quit.
bool run_nested_loop(const std::function<bool()>& done);

// --- Timers and time ------------------------------------------------------------------------
// msg::timer (wparam = id) every `milliseconds` while the queue is otherwise empty; setting
// an existing id restarts it.
bool set_timer(window_handle window, unsigned id, unsigned milliseconds);
bool kill_timer(window_handle window, unsigned id);
// A resting timer falls due no more until the loop next has work: a posted or input message,
// or a request from another thread (main_thread.h). It then runs again, its next tick a full
// period from then; set_timer also ends the rest. Paints and timers are no such work.
bool rest_timer(window_handle window, unsigned id);
// Ends the rest of every resting timer, as work for the loop does.
void wake_timers();
// Milliseconds since the window system started (virtual in headless).
std::uint32_t get_tick_count();
// Sleeps without pumping messages (headless: advances the virtual clock).
void sleep_milliseconds(unsigned milliseconds);

// --- Input state ----------------------------------------------------------------------------
window_handle set_capture(window_handle window);  // returns the previous holder
bool release_capture();
window_handle get_capture();
bool get_cursor_pos(point& out);
bool set_cursor_pos(point p);
// Whether a key or button is down now (vk:: codes; vk::left_button ...).
bool key_down(int virtual_key);
cursor_handle load_cursor(cursor_shape shape);
// Sets the cursor shown now, returns the previous one.
cursor_handle set_cursor(cursor_handle cursor);
cursor_handle get_cursor();
// What a paste finds on the desktop's clipboard (X: the CLIPBOARD selection).
enum class clipboard_state {
    text,       // `text` holds it, as UTF-8
    empty,      // nothing copied, or an empty text
    unusable,   // no text: data of another kind, a refusal, or bytes that are no UTF-8
    no_answer,  // its owner did not answer in time, or has not yet answered an earlier paste
};
struct clipboard_content {
    clipboard_state state = clipboard_state::empty;
    std::string text;
};
// Waits at most once, for the limit below; while an owner keeps a paste unanswered, later
// pastes give no_answer at once.
clipboard_content clipboard_text();
// How long a paste waits for the clipboard's owner (1000 ms; tests shorten it).
void set_clipboard_wait(unsigned milliseconds);
// The cursor of the window's class (shown while the pointer is over it).
cursor_handle set_class_cursor(window_handle window, cursor_handle cursor);
// A cursor of our own pictures, animated when there are several; 0 when `frames` is empty or
// a frame's pixels do not match its size.
cursor_handle create_cursor(std::vector<cursor_frame> frames);
// Frees a cursor made by create_cursor. Windows whose class cursor it is get the arrow
// again, and the arrow is shown when it was on the screen.
void destroy_cursor(cursor_handle cursor);

// --- Screen ---------------------------------------------------------------------------------
int screen_width();
int screen_height();

// --- Device changes ----------------------------------------------------------------------
// msg::device_change with a dbt:: code to every top-level window (media arrived or went;
// the CD-drive poller reports through this, on the main thread).
void broadcast_device_change(unsigned code);

// --- Dropped files (msg::drop_files) ------------------------------------------------------
unsigned drop_file_count(wparam drop);
std::string drop_file(wparam drop, unsigned index);  // the full path, "" past the end
bool drop_point(wparam drop, point& client);          // the client point of the drop
void drop_finish(wparam drop);

}  // namespace platform

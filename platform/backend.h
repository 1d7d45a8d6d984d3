#pragma once
// What the window system needs of a display: surfaces for top-level windows, presenting
// damaged rectangles, shapes, the cursor, and input. Backends call the input sink
// (platform/window_system.h, namespace input) for everything the user does.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/types.h"
#include "platform/window.h"

namespace platform::detail {

class backend {
public:
    virtual ~backend() = default;
    virtual std::string name() const = 0;
    virtual point screen_size() = 0;

    // One surface per top-level or owned popup window; `screen` is its rectangle. A dialog (a
    // box over its owner) is the desktop's to move and close; other owned popups (menus, tips)
    // are not.
    virtual void create_surface(window_handle window, const rect& screen, const std::string& title, window_handle owner,
                                bool dialog) = 0;
    virtual void destroy_surface(window_handle window) = 0;
    virtual void move_surface(window_handle window, const rect& screen) = 0;
    virtual void show_surface(window_handle window, bool show, bool minimize) = 0;
    virtual void raise_surface(window_handle window) = 0;
    // Asks the desktop to keep the surface above other programs' windows (or no longer).
    // The stacking among our own windows is the window system's.
    virtual void set_topmost(window_handle /*window*/, bool /*on*/) {}
    // Gives a shown top-level window the display's keyboard: a box or dialog over its owner
    // takes Return and Escape without a click, and the owner takes them back after it.
    virtual void focus_surface(window_handle /*window*/) {}
    virtual void set_title(window_handle window, const std::string& title) = 0;
    // The program's icon for every surface, now and later.
    virtual void set_icon(const pixel_view& /*icon*/) {}
    // The visible part as rectangles; empty = the whole window.
    virtual void set_shape(window_handle window, const std::vector<rect>& shape) = 0;
    virtual void set_accept_drops(window_handle window, bool accept) = 0;
    // Copies the damaged rectangles of the composed frame to the screen.
    virtual void present(window_handle window, const pixel_view& frame,
                         const std::vector<rect>& damage) = 0;
    // Rectangles of pixels sent to the display so far (a present may find nothing changed).
    virtual std::size_t image_puts() const { return 0; }
    virtual void show_cursor(cursor_shape shape) = 0;
    // A cursor of our own pictures; `id` stays the same for the same pictures until
    // forget_cursor.
    virtual void show_image_cursor(cursor_handle id, const std::vector<cursor_frame>& frames) = 0;
    virtual void forget_cursor(cursor_handle /*id*/) {}
    virtual void warp_cursor(point screen) = 0;

    // The clipboard's text as UTF-8 (checked by the caller), waiting at most `wait` for
    // another program.
    virtual clipboard_content clipboard_text(std::chrono::milliseconds /*wait*/) { return {}; }

    // A descriptor that becomes readable when input is waiting (-1: none).
    virtual int input_fd() = 0;
    // True when input was already read from that descriptor into a queue of the backend's own
    // (while it waited for something else), where the descriptor no longer shows it.
    virtual bool input_read_ahead() { return false; }
    // Reads all waiting input and hands it to the input sink.
    virtual void process_input() = 0;
    virtual std::uint32_t ticks() = 0;
    virtual void sleep(unsigned milliseconds) = 0;
    // When false, get_message may move the clock to the next timer instead of waiting.
    virtual bool clock_is_real() const { return true; }
    virtual void jump_clock(std::uint32_t to) {}
};

std::unique_ptr<backend> make_headless_backend();

// The paths of a text/uri-list: local "file:" URIs, percent-decoded; comments ("#"), other
// schemes and URIs naming another host are left out.
std::vector<std::string> decode_uri_list(const std::string& text);
// Null when the display cannot be opened; `why` then says what went wrong.
std::unique_ptr<backend> make_x11_backend(std::string& why);

}  // namespace platform::detail

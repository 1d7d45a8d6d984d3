#pragma once
// The native window behind a Window control: its window, back buffer, the subscriptions of
// the window's controls, the focus order and the mouse-capture owner. Delivers each event
// record to the controls that subscribed to its class. Main thread only.
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <typeindex>
#include <vector>

#include "framework/event.h"
#include "gfx/gc.h"
#include "platform/types.h"
#include "platform/window.h"

namespace orvix {

class control;

// The control holding the keyboard focus (one for all windows) and the Cursor control set
// by the last mouse move.
inline std::string focused_control_name;
inline std::string current_cursor_name;

class native_window : public event_receiver<native_window> {
public:
    native_window();
    ~native_window();
    native_window(const native_window&) = delete;
    native_window& operator=(const native_window&) = delete;

    bool dispatch_event(base::event& e);
    bool on_dispatch(base::event& e);
    bool on_keydown(base::event& e);
    // Applies the size change of a resize record; the record then holds the differences.
    bool on_resize(base::event& e);
    bool capture_mouse(control* c);
    bool release_mouse(control* c);
    // The older names of the two capture calls.
    bool set_capture_owner(control* c) { return capture_mouse(c); }
    bool clear_capture_owner(control* c) { return release_mouse(c); }
    void reset_cursor();
    void show();
    void hide();
    void minimize();
    // Ends the run: the main loop ends, and the program shuts down in order.
    void quit();

    // The Window control that contains this native window (set on its "Engine" = "new").
    void set_owner(control* window_control);

    std::int32_t x = 0, y = 0;
    std::int32_t width = 0, height = 0;
    std::int32_t min_width = 0, min_height = 0;
    bool maximized = false;
    std::int32_t restore_x = 0, restore_y = 0, restore_width = 0, restore_height = 0;
    std::string title;
    std::string parent_name;
    native_window* parent = nullptr;
    bool startup_pending = false;
    bool popup = false;
    std::uint32_t flags = 0;  // bit 0: make the back buffer at creation
    orvix::gc gc;
    control* owner = nullptr;
    std::map<std::type_index, std::vector<control*>> subscribers;
    control* capture_owner = nullptr;
    bool created = false;
    std::vector<std::string> focus_order;
    platform::cursor_handle arrow_cursor = 0;
    platform::window_handle handle = 0;

    // The subscribers of one event class (created empty).
    std::vector<control*>& subscribers_of(base::event_type type) {
        return subscribers[std::type_index(*type)];
    }

private:
    void deliver(control& c, base::event& e, bool tick);
    void track_cursor(control& c, const base::mousemoveevent& e);
    void move_focus_by_mouse(control& c, const base::mousedownevent& e);
};

// The native window of a Window control, or null.
native_window* native_window_of(const control* window_control);
// The native window that owns a control's message boxes: its window's; 0 lets a box fall
// back to the main window.
platform::window_handle box_owner(control& c);

// Asked before a close by the user (the skin's close button, the window manager's close,
// Alt+F4) ends the run: false when the application keeps it running (the user keeps unsaved
// work). A close asked for while the question is open keeps it too. A session's end asks nothing.
bool user_lets_close();

// Fills the window side of the control framework (window_links()): subscriptions, capture,
// the menu and quick-tip handlers, the window's gc. Done by every native window's
// constructor; start-up and tests may call it first.
void install_window_links();

}  // namespace orvix

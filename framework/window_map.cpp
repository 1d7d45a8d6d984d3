// Native window classes and creation.
#include "framework/window_map.h"

#include <cstdio>

#include "framework/control.h"
#include "framework/native_window.h"
#include "framework/window_procedure.h"
#include "platform/window.h"

namespace orvix {

namespace {

// The same 40 ms as the tick period.
constexpr unsigned timer_period = tick_period;
// The window that runs the watchdog's timer while the ticks rest; 0 when none does.
platform::window_handle watching_window = 0;

// Each call takes the next counter value, giving "window 0", "window 1" and so on; 32 characters
// hold any 32-bit number.
std::string next_class_name() {
    char name[32];
    std::snprintf(name, sizeof name, "window %u", window_class_counter++);
    return name;
}

struct child_style {
    std::uint32_t style, ex_style;
};

// By title and popup flag, first match.
child_style style_of_child(const native_window& w) {
    using namespace platform;
    // A "Frame" window is a clipping popup whatever its popup flag says; a popup "Progress"
    // becomes a topmost child.
    if (w.title == "Frame") return {ws::popup | ws::clip_children, 0};
    if (w.popup) {
        if (w.title == "QuickTip") return {ws::popup | ws::border, 0};
        if (w.title == "Progress") return {ws::child, ws_ex::topmost};
        return {ws::popup, ws_ex::static_edge};
    }
    if (w.title == "Burn") return {ws::child | ws::clip_children, 0};
    return {ws::child, 0};
}

void make_back_buffer(native_window& w, int width, int height) {
    w.gc.window = w.handle;
    // The context always records the handle; only with bit 1 of flags set is a DIB of the window's
    // size made as back buffer.
    if (w.flags & 1) w.gc.back_buffer.create_dib(width, height);
}

}  // namespace

std::map<platform::window_handle, native_window*>& window_map() {
    // Function-local, so the map exists on first use, whatever order the statics start in.
    static std::map<platform::window_handle, native_window*> map;
    return map;
}

native_window* find_native_window(platform::window_handle handle) {
    auto& map = window_map();
    auto it = map.find(handle);
    return it == map.end() ? nullptr : it->second;
}

bool subscribers_want_ticks() {
    // Only subscribers filed under the command-event type are asked, since ticks go out as "timer"
    // command records; the first control that wants ticks ends the search.
    for (const auto& [handle, window] : window_map()) {
        auto found = window->subscribers.find(std::type_index(*base::type_of<base::commandevent>()));
        if (found == window->subscribers.end()) continue;
        for (const control* c : found->second)
            if (c->wants_ticks()) return true;
    }
    return false;
}

void settle_ticks(native_window& window, bool wanted, bool watch) {
    // While ticks are wanted, timers are woken and any watchdog timer is left as it is.
    if (wanted) {
        platform::wake_timers();
        return;
    }
    platform::rest_timer(window.handle, tick_timer);
    if (!watch || watching_window == window.handle) return;
    // watching_window changes only when set_timer succeeds; a record of some other window is then
    // replaced.
    if (platform::set_timer(window.handle, watchdog_timer, watchdog_period)) watching_window = window.handle;
}

void ticks_resumed(native_window& window) {
    // The check for 0 keeps a window with handle 0 from ever matching.
    if (!watching_window || watching_window != window.handle) return;
    platform::kill_timer(watching_window, watchdog_timer);
    watching_window = 0;
}

void watchdog_checked(native_window& window, bool guarded) {
    // When not guarded, the watchdog timer keeps running at its own period.
    if (guarded) platform::rest_timer(window.handle, watchdog_timer);
}

void create_top_window(int x, int y, int width, int height, native_window& window) {
    using namespace platform;
    // A class of its own.
    window_class cls;
    cls.name = next_class_name();
    cls.style = cs::h_redraw | cs::v_redraw | cs::double_clicks;
    cls.procedure = window_proc;
    cls.cursor = load_cursor(cursor_shape::arrow);
    if (!register_class(cls)) throw std::string("cannot register window");
    // Negative positions are centred on the screen.
    if (x < 0) window.x = x = platform::screen_width() / 2 - width / 2;
    if (y < 0) window.y = y = platform::screen_height() / 2 - height / 2;
    // Not visible yet: the Window control shows it.
    window.handle = create_window(0, cls.name, window.title, ws::popup | ws::sys_menu | ws::clip_children,
                                  x, y, width, height, 0);
    if (!window.handle) throw std::string("cannot create window");
    window.width = width;
    window.height = height;
    // Entered only after creation, so messages sent during create_window find no native window.
    window_map()[window.handle] = &window;
    make_back_buffer(window, width, height);
    // Id 0 is tick_timer.
    set_timer(window.handle, 0, timer_period);
    // Only the first top-level window becomes the main window; later ones leave it alone.
    if (!main_window_handle) {
        main_window_handle = window.handle;
        set_main_window(window.handle);
    }
    drag_accept_files(window.handle, true);
}

void create_child_window(int x, int y, int width, int height, native_window& window,
                         native_window& parent) {
    using namespace platform;
    // A class of its own; double clicks only for the record and explorer windows.
    window_class cls;
    cls.name = next_class_name();
    cls.style = cs::h_redraw | cs::v_redraw;
    if (window.title == "[Record]" || window.title == "Explorer") cls.style |= cs::double_clicks;
    cls.procedure = window_proc;
    cls.background = window.popup ? 7 : 0;
    if (!register_class(cls)) throw "cannot register child window";
    // "[Control]Name" is shown as "Name".
    const std::string prefix = "[Control]";
    // Only a title longer than the prefix is cut, so a title of exactly "[Control]" stays whole;
    // the style checks below see the shortened title.
    if (window.title.size() > prefix.size() && window.title.compare(0, prefix.size(), prefix) == 0)
        window.title.erase(0, prefix.size());
    // Style by title and popup flag.
    child_style s = style_of_child(window);
    window.handle = create_window(s.ex_style, cls.name, window.title, s.style, x, y, width, height,
                                  parent.handle);
    // Child windows take no dropped files.
    if (!window.handle) throw std::string("cannot create child window");
    window.width = width;
    window.height = height;
    window_map()[window.handle] = &window;
    make_back_buffer(window, width, height);
    // Quick-tip and popup-menu windows get no tick timer, so they never receive "timer" records of
    // their own.
    if (window.title != "QuickTip" && window.title != "PopUp") set_timer(window.handle, 0, timer_period);
}

}  // namespace orvix

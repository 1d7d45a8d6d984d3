// The window tree: classes, creation and destruction, z-order, geometry, visibility.
#include "platform/window_system.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <iterator>
#include <thread>

#include "platform/display_choice.h"
#include "platform/main_thread.h"
#include "platform/screen.h"
#include "platform/window_registry.h"

namespace platform::detail {

namespace {

// Created by the first call to sys() and never deleted; null until then.
state* the_state = nullptr;

// A display connection being made on a thread of its own (see begin_opening_window_system).
struct display_connection {
    // Null when the connection failed, with the reason left in why.
    std::unique_ptr<backend> made;
    std::string why;
};
// Valid only from begin_opening_window_system until open_backend takes its result; get() leaves it
// invalid, so the connection is taken over once.
std::future<display_connection> early_connection;

// Chooses the headless backend when asked for, else the X11 connection: the one begun on another
// thread if there is one, else one made here. Without a display the process ends with status 1,
// and no destructors or exit handlers run.
std::unique_ptr<backend> open_backend() {
    if (headless_display()) return make_headless_backend();
    std::string why;
    std::unique_ptr<backend> x11;
    if (early_connection.valid()) {
        // Blocks until the connecting thread has set its value.
        display_connection connection = early_connection.get();
        x11 = std::move(connection.made);
        why = std::move(connection.why);
    } else {
        x11 = make_x11_backend(why);
    }
    if (x11) return x11;
    std::fprintf(stderr,
                 "orvix: no display: %s\n"
                 "Set DISPLAY to a running X server, or ORVIX_DISPLAY=headless to run without one.\n",
                 why.c_str());
    // Flushed by hand because _Exit does not flush stdio buffers.
    std::fflush(stderr);
    std::_Exit(1);
}

// The handler for other processes' requests, installed by sys(). An empty name is a bring-to-front
// request. Requests for windows destroyed since the lookup are dropped.
void remote_message(window_handle window, const std::string& name, wparam w, lparam l) {
    if (!find(window)) return;
    if (name.empty()) {
        show_window(window, show_command::normal);
        set_foreground_window(window);
        return;
    }
    // The name is turned into this process's number for the registered message, so sender and
    // receiver agree by name, not by number.
    post_message(window, register_window_message(name), w, l);
}

// Topmost, or owned by a window that is: a menu or tip of an always-on-top window must stay
// in front of it.
bool stays_on_top(const window_record& w) {
    // Walks the owner chain until find returns null for a zero or dead owner. For example, a tip
    // owned by a menu owned by a topmost window stays on top.
    for (const window_record* c = &w; c; c = find(c->owner))
        if (c->ex_style & ws_ex::topmost) return true;
    return false;
}

// Moves a top-level window to the front of its band in z_order, which lists windows front first.
// The display surfaces are then re-raised to match, and the function recurses so that every window
// it owns ends up in front of it.
void raise_in_z_order(window_handle handle) {
    auto& s = sys();
    auto& z = s.z_order;
    z.erase(std::remove(z.begin(), z.end(), handle), z.end());
    auto* w = find(handle);
    // Topmost windows stay in front of the others; owned popups in front of their owner.
    auto pos = z.begin();
    // A window that does not stay on top goes behind the leading run of those that do. For
    // example, raising B in [T1, T2, A, B] gives [T1, T2, B, A].
    if (!stays_on_top(*w)) {
        while (pos != z.end() && find(*pos) && stays_on_top(*find(*pos))) ++pos;
    }
    pos = z.insert(pos, handle);
    if (has_backend_surface(*w)) {
        // The display puts a raised window in front of all: the ones that stay in front of
        // it are raised again, back to front, so that what shows is what takes the clicks.
        s.display->raise_surface(handle);
        // The reverse iterator starts at the window just in front of pos and walks toward the
        // front, so the frontmost one is raised last and ends on top.
        for (auto it = std::make_reverse_iterator(pos); it != z.rend(); ++it)
            if (auto* front = find(*it); front && front->visible) s.display->raise_surface(*it);
    }
    // Collected in z_order order, front first; owner == handle never matches the window itself.
    std::vector<window_handle> owned;
    for (auto h : z)
        if (find(h) && find(h)->owner == handle) owned.push_back(h);
    // Back to front, so that they keep their order among themselves.
    for (auto h = owned.rbegin(); h != owned.rend(); ++h) raise_in_z_order(*h);
}

// Destroys owned popups first, then sends destroy while the children still exist, then destroys
// the children and clears every reference in state. The record stays in the windows map, marked
// destroyed, so find treats it as gone.
void destroy_tree(window_record& w) {
    auto& s = sys();
    // Owned popups go with their owner.
    for (auto h : std::vector<window_handle>(s.z_order))
        if (auto* o = find(h); o && o->owner == w.handle) destroy_tree(*o);
    send_message(w.handle, msg::destroy, 0, 0);
    for (auto h : std::vector<window_handle>(w.children))
        if (auto* c = find(h)) destroy_tree(*c);
    // From here on, find returns null for this handle.
    w.destroyed = true;
    kill_window_timers(w.handle);
    input::forget_window(w.handle);
    if (s.capture == w.handle) s.capture = 0;
    if (s.focus == w.handle) s.focus = 0;
    if (s.active == w.handle) s.active = 0;
    if (s.main_window == w.handle) s.main_window = 0;
    if (w.top_level()) {
        s.z_order.erase(std::remove(s.z_order.begin(), s.z_order.end(), w.handle), s.z_order.end());
        if (s.display) s.display->destroy_surface(w.handle);
        // Only unowned top-level windows were announced in create_window, so only they are
        // withdrawn.
        if (!w.owner) unregister_window(w.handle);
    }
}

}  // namespace

// Opens the window system lazily. The backend may end the process when there is no display. Screen
// size, signal handlers and the remote handler are set once, right after the backend exists.
state& sys() {
    if (!the_state) {
        // The thread that opens the window system runs its loop (unless one was named).
        main_thread_wake_fd();
        the_state = new state;  // lives until the process ends
        the_state->display = open_backend();
        the_state->screen = the_state->display->screen_size();
        install_signal_handlers();
        set_remote_window_handler(remote_message);
    }
    return *the_state;
}

window_record* find(window_handle window) {
    if (!window) return nullptr;
    auto& s = sys();
    auto it = s.windows.find(window);
    // Destroyed records stay in the map but count as absent.
    if (it == s.windows.end() || it->second->destroyed) return nullptr;
    return it->second.get();
}

// Follows parents only, not owners, so an owned popup is its own top level. A broken chain stops
// at the highest live window.
window_record& top_level_of(window_record& w) {
    window_record* p = &w;
    while (!p->top_level()) {
        auto* parent = find(p->parent);
        if (!parent) break;
        p = parent;
    }
    return *p;
}

// Adds each ancestor's offset, since a child's area is in its parent's client coordinates. For
// example, a child at (10,5) in a top-level window at (100,200) gives (110,205).
point screen_origin(const window_record& w) {
    point p{w.area.left, w.area.top};
    const window_record* c = &w;
    while (!c->top_level()) {
        c = find(c->parent);
        if (!c) break;
        p.x += c->area.left;
        p.y += c->area.top;
    }
    return p;
}

// True only when every window up to the top level is visible and not minimized. A broken chain
// counts as not shown.
bool shown_on_screen(const window_record& w) {
    const window_record* c = &w;
    while (c) {
        if (!c->visible || c->minimized) return false;
        if (c->top_level()) return true;
        c = find(c->parent);
    }
    return false;
}

// Only top-level windows get a display surface.
bool has_backend_surface(const window_record& w) { return w.top_level(); }

}  // namespace platform::detail

namespace platform {

using namespace detail;

// Starts the X11 connection on another thread; open_backend later waits for it. Does nothing once
// the system is open, when a connection is already under way, or when headless.
void begin_opening_window_system() {
    if (the_state || early_connection.valid() || headless_display()) return;
    std::promise<display_connection> promise;
    early_connection = promise.get_future();
    // Detached: a process that ends before it is taken over does not wait for the server.
    std::thread([promise = std::move(promise)]() mutable {
        display_connection connection;
        connection.made = make_x11_backend(connection.why);
        promise.set_value(std::move(connection));
    }).detach();
}

void open_window_system() { sys(); }

std::string backend_name() { return sys().display->name(); }

std::size_t display_image_puts() { return sys().display->image_puts(); }

void set_main_window(window_handle window) { sys().main_window = window; }

// Rejects an empty name, a missing procedure or a name already used, so the first registration of
// a name wins.
bool register_class(const window_class& cls) {
    auto& s = sys();
    if (cls.name.empty() || !cls.procedure || s.classes.count(cls.name)) return false;
    s.classes[cls.name] = cls;
    return true;
}

bool class_registered(const std::string& name) { return sys().classes.count(name) != 0; }

window_handle create_window(std::uint32_t ex_style, const std::string& class_name,
                            const std::string& title, std::uint32_t style, int x, int y,
                            int width, int height, window_handle parent) {
    auto& s = sys();
    auto cls = s.classes.find(class_name);
    if (cls == s.classes.end()) return 0;
    // A child needs a live parent, and any non-zero parent or owner must be live.
    if ((style & ws::child) && !find(parent)) return 0;
    if (parent && !find(parent)) return 0;
    auto rec = std::make_unique<window_record>();
    auto& w = *rec;
    // Handles start at 0x1000 and grow by 4 and are never reused: 0x1000, 0x1004, and so on.
    w.handle = s.next_handle;
    s.next_handle += 4;
    w.class_name = class_name;
    w.cls = cls->second;
    w.class_cursor = w.cls.cursor;
    w.title = title;
    // The visible bit is left for show_window at the end, so showing goes through its painting and
    // messages.
    w.style = style & ~ws::visible;
    w.ex_style = ex_style;
    if (style & ws::child) w.parent = parent;
    else w.owner = parent;
    // A negative width or height becomes 0.
    w.area = {x, y, x + std::max(0, width), y + std::max(0, height)};
    w.accept_files = (ex_style & ws_ex::accept_files) != 0;
    resize_surface(w);
    s.windows[w.handle] = std::move(rec);
    if (w.top_level()) {
        s.display->create_surface(w.handle, w.area, title, w.owner, (ex_style & ws_ex::dialog) != 0);
        if (ex_style & ws_ex::topmost) s.display->set_topmost(w.handle, true);
        raise_in_z_order(w.handle);
        // Only unowned top-level windows are announced to other processes.
        if (!w.owner) register_window(w.handle, class_name, title);
    } else {
        find(parent)->children.push_back(w.handle);
    }
    // The create, size and show steps run handlers that may destroy the window, so each later step
    // checks with find; a window destroyed during creation returns 0.
    window_handle handle = w.handle;
    send_message(handle, msg::create, 0, 0);
    send_message(handle, msg::size, 0, point_param(width, height));
    if ((style & ws::visible) && find(handle)) show_window(handle, show_command::show);
    return find(handle) ? handle : 0;
}

// Shown state, parent and area are taken before destroy_tree, because afterwards find returns
// null. The parent then drops the handle and repaints the area the window covered.
bool destroy_window(window_handle window) {
    auto* w = find(window);
    if (!w) return false;
    bool was_shown = shown_on_screen(*w);
    auto* parent = find(w->parent);
    rect old = w->area;
    destroy_tree(*w);
    if (parent) {
        auto& c = parent->children;
        c.erase(std::remove(c.begin(), c.end(), window), c.end());
        if (was_shown) damage_window(*parent, old);
    }
    return true;
}

bool is_window(window_handle window) { return find(window) != nullptr; }

bool is_window_visible(window_handle window) {
    auto* w = find(window);
    return w && shown_on_screen(*w);
}

bool is_minimized(window_handle window) {
    auto* w = find(window);
    return w && w->minimized;
}

namespace {

// Tells the window it is shown, paints it whole and presents it; false when the window went
// away meanwhile.
bool paint_before_showing(window_handle window) {
    // Each step runs handlers that may destroy the window, so find is checked after each.
    send_message(window, msg::show_window, 1, 0);
    if (!find(window)) return false;
    invalidate_window(window, true);
    update_window(window);
    if (!find(window)) return false;
    present_damage();
    return find(window) != nullptr;
}

}  // namespace

// Returns the previous visibility. minimize_no_activate leaves the window visible but minimized,
// which shown_on_screen counts as not shown. Every other non-hide command restores it.
bool show_window(window_handle window, show_command command) {
    auto* w = find(window);
    if (!w) return false;
    bool was = w->visible;
    switch (command) {
    case show_command::hide:
        w->visible = false;
        break;
    case show_command::minimize_no_activate:
        w->visible = true;
        w->minimized = true;
        break;
    default:
        w->visible = true;
        w->minimized = false;
        break;
    }
    if (w->visible) w->style |= ws::visible;
    else w->style &= ~ws::visible;
    if (w->minimized) w->style |= ws::minimized;
    else w->style &= ~ws::minimized;
    // A top-level window that comes up is painted before the display shows it: the display
    // then shows it with its picture at once, never blank until the program's next present.
    const bool appearing = w->visible && !was && !w->minimized && w->top_level();
    if (appearing) {
        // The window went away while painting: nothing more is done.
        if (!paint_before_showing(window)) return was;
        w = find(window);
    }
    if (w->top_level()) {
        sys().display->show_surface(window, w->visible, w->minimized);
        // Raised only when it ends up shown and not minimized.
        if (w->visible && !w->minimized && command != show_command::minimize_no_activate)
            raise_in_z_order(window);
    } else if (auto* parent = find(w->parent)) {
        damage_window(*parent, w->area);
    }
    // An appearing window already got show_window from paint_before_showing, so it is not sent
    // twice. Going from visible to minimized sends nothing.
    if (w->visible && !was && !appearing) {
        send_message(window, msg::show_window, 1, 0);
        if (auto* again = find(window)) invalidate_window(again->handle, true);
    } else if (!w->visible && was) {
        send_message(window, msg::show_window, 0, 0);
    }
    return was;
}

// Paints synchronously, and only when an invalid area is pending.
bool update_window(window_handle window) {
    auto* w = find(window);
    if (!w) return false;
    if (!w->invalid.empty()) send_message(window, msg::paint, 0, 0);
    return true;
}

// Example: area {10,10,110,60} with no_size, moved to (20,30), gives {20,30,120,80}; moved is true
// and sized false, so only move is sent.
bool set_window_pos(window_handle window, int x, int y, int width, int height, unsigned flags) {
    auto* w = find(window);
    if (!w) return false;
    rect old = w->area;
    rect next = old;
    if (!(flags & swp::no_move)) next = {x, y, x + old.width(), y + old.height()};
    // The size is measured from the new left and top; a negative size becomes 0.
    if (!(flags & swp::no_size)) next.right = next.left + std::max(0, width), next.bottom = next.top + std::max(0, height);
    bool sized = next.width() != old.width() || next.height() != old.height();
    bool moved = next.left != old.left || next.top != old.top;
    w->area = next;
    if (sized) resize_surface(*w);
    if (w->top_level()) {
        if (sized || moved) sys().display->move_surface(window, next);
        if (sized) {
            // The composed frame is dropped so it is rebuilt at the new size, and a shape is
            // reapplied to fit.
            w->frame.clear();
            if (!w->region.empty()) apply_shape(*w);
            damage_whole(*w);
        }
        // Either no_zorder or no_activate keeps the z-order.
        if (!(flags & (swp::no_zorder | swp::no_activate))) raise_in_z_order(window);
    } else if (auto* parent = find(w->parent)) {
        // A child is repainted at both its old and new place in the parent.
        damage_window(*parent, old);
        damage_window(*parent, next);
    }
    if (moved) send_message(window, msg::move, 0, point_param(next.left, next.top));
    if (sized) {
        send_message(window, msg::size, 0, point_param(next.width(), next.height()));
        invalidate_window(window, true);
    }
    return true;
}

bool move_window(window_handle window, int x, int y, int width, int height) {
    // Never changes z-order or activation.
    return set_window_pos(window, x, y, width, height, swp::no_zorder | swp::no_activate);
}

bool set_window_text(window_handle window, const std::string& text) {
    auto* w = find(window);
    if (!w) return false;
    w->title = text;
    if (w->top_level()) {
        sys().display->set_title(window, text);
        // Re-announced so lookups by title see the new text.
        if (!w->owner) register_window(window, w->class_name, text);
    }
    return true;
}

std::string get_window_text(window_handle window) {
    auto* w = find(window);
    return w ? w->title : std::string();
}

std::string get_class_name(window_handle window) {
    auto* w = find(window);
    return w ? w->class_name : std::string();
}

std::uint32_t get_window_style(window_handle window) {
    auto* w = find(window);
    return w ? w->style : 0;
}

std::uint32_t get_window_ex_style(window_handle window) {
    auto* w = find(window);
    return w ? w->ex_style : 0;
}

window_handle get_parent(window_handle window) {
    auto* w = find(window);
    if (!w) return 0;
    // A child reports its parent; other windows report their owner, or 0.
    return w->parent ? w->parent : w->owner;
}

bool get_window_rect(window_handle window, rect& out) {
    auto* w = find(window);
    if (!w) return false;
    point o = screen_origin(*w);
    // Same size as the client area, placed at its screen origin.
    out = {o.x, o.y, o.x + w->width(), o.y + w->height()};
    return true;
}

bool get_client_rect(window_handle window, rect& out) {
    auto* w = find(window);
    if (!w) return false;
    out = {0, 0, w->width(), w->height()};
    return true;
}

bool client_to_screen(window_handle window, point& p) {
    auto* w = find(window);
    if (!w) return false;
    point o = screen_origin(*w);
    p.x += o.x;
    p.y += o.y;
    return true;
}

bool screen_to_client(window_handle window, point& p) {
    auto* w = find(window);
    if (!w) return false;
    point o = screen_origin(*w);
    p.x -= o.x;
    p.y -= o.y;
    return true;
}

window_handle window_from_point(point screen) { return hit_test(screen); }

// Searches only this process's top-level windows, front first, so the frontmost match wins; with
// both strings empty that is the front window. Owned windows match too.
window_handle find_own_window(const std::string& class_name, const std::string& title) {
    for (auto h : sys().z_order) {
        auto* w = find(h);
        if (!w) continue;
        if ((class_name.empty() || w->class_name == class_name) && (title.empty() || w->title == title))
            return h;
    }
    return 0;
}

std::vector<window_handle> top_level_windows() { return sys().z_order; }

bool bring_window_to_top(window_handle window) {
    auto* w = find(window);
    if (!w) return false;
    if (w->top_level()) {
        raise_in_z_order(window);
    } else if (auto* parent = find(w->parent)) {
        auto& c = parent->children;
        c.erase(std::remove(c.begin(), c.end(), window), c.end());
        c.push_back(window);
        damage_window(*parent, w->area);
    }
    return true;
}

bool set_window_topmost(window_handle window, bool on) {
    auto* w = find(window);
    if (!w || !w->top_level()) return false;
    if (on) w->ex_style |= ws_ex::topmost;
    else w->ex_style &= ~ws_ex::topmost;
    sys().display->set_topmost(window, on);
    // Raising again moves it into or out of the band of topmost windows.
    raise_in_z_order(window);
    return true;
}

void set_program_icon(const pixel_view& icon) { sys().display->set_icon(icon); }

bool set_foreground_window(window_handle window) {
    auto* w = find(window);
    if (!w) return false;
    // Acts on the top-level ancestor of a child.
    auto& top = top_level_of(*w);
    bring_window_to_top(top.handle);
    set_active_window(top.handle);
    if (sys().display) sys().display->focus_surface(top.handle);
    return true;
}

window_handle get_foreground_window() { return sys().active; }

window_handle set_active_window(window_handle window) {
    auto& s = sys();
    window_handle old = s.active;
    // An unknown window leaves the active window unchanged; the previous one is returned either
    // way.
    if (auto* w = find(window)) s.active = top_level_of(*w).handle;
    return old;
}

window_handle set_focus(window_handle window) {
    auto& s = sys();
    window_handle old = s.focus;
    // 0 clears focus, an unknown window is ignored, and the same window is a no-op.
    if (window && !find(window)) return old;
    if (old == window) return old;
    // Focus changes before the messages, so handlers already see the new focus. kill_focus carries
    // the new window and set_focus the old one.
    s.focus = window;
    if (old && find(old)) send_message(old, msg::kill_focus, window, 0);
    if (window) {
        set_active_window(window);
        send_message(window, msg::set_focus, old, 0);
    }
    return old;
}

window_handle get_focus() { return sys().focus; }

void drag_accept_files(window_handle window, bool accept) {
    auto* w = find(window);
    if (!w) return;
    w->accept_files = accept;
    // The flag and the style bit are kept in step.
    if (accept) w->ex_style |= ws_ex::accept_files;
    else w->ex_style &= ~ws_ex::accept_files;
    if (w->top_level()) sys().display->set_accept_drops(window, accept);
}

int screen_width() { return sys().screen.x; }
int screen_height() { return sys().screen.y; }

std::string message_name(unsigned message) {
    static const std::map<unsigned, const char*> names = {
        {msg::null, "null"}, {msg::create, "create"}, {msg::destroy, "destroy"},
        {msg::move, "move"}, {msg::size, "size"}, {msg::activate, "activate"},
        {msg::set_focus, "set_focus"}, {msg::kill_focus, "kill_focus"}, {msg::paint, "paint"},
        {msg::close, "close"}, {msg::quit, "quit"}, {msg::erase_background, "erase_background"},
        {msg::show_window, "show_window"}, {msg::cancel_mode, "cancel_mode"},
        {msg::set_cursor, "set_cursor"}, {msg::display_change, "display_change"},
        {msg::key_down, "key_down"}, {msg::key_up, "key_up"}, {msg::character, "character"},
        {msg::sys_key_down, "sys_key_down"}, {msg::sys_key_up, "sys_key_up"},
        {msg::sys_character, "sys_character"}, {msg::command, "command"}, {msg::timer, "timer"},
        {msg::mouse_move, "mouse_move"}, {msg::left_down, "left_down"}, {msg::left_up, "left_up"},
        {msg::left_double, "left_double"}, {msg::right_down, "right_down"},
        {msg::right_up, "right_up"}, {msg::right_double, "right_double"},
        {msg::middle_down, "middle_down"}, {msg::middle_up, "middle_up"},
        {msg::middle_double, "middle_double"}, {msg::mouse_wheel, "mouse_wheel"},
        {msg::device_change, "device_change"}, {msg::drop_files, "drop_files"}};
    auto it = names.find(message);
    if (it != names.end()) return it->second;
    char buf[32];
    // Ranges are tested from first_registered down. For example, user + 5 gives "user+5" and a low
    // unnamed number gives four hex digits; 32 bytes fits "registered 0x" with eight digits.
    if (message >= msg::first_registered) std::snprintf(buf, sizeof buf, "registered 0x%X", message);
    else if (message >= msg::user) std::snprintf(buf, sizeof buf, "user+%u", message - msg::user);
    else std::snprintf(buf, sizeof buf, "0x%04X", message);
    return buf;
}

}  // namespace platform

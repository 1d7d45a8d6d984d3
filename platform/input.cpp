// Input: what the user does becomes queued messages for the right window; capture, focus,
// cursor, key state, double clicks and dropped files.
#include <chrono>
#include <cstdlib>

#include "platform/main_thread.h"
#include "platform/text_encoding.h"
#include "platform/window_system.h"

namespace platform::detail {

namespace {

constexpr std::uint32_t double_click_time = 500;  // ms
constexpr int double_click_distance = 2;          // pixels either way

// Gathers the held mouse buttons and the Shift and Control keys from the key table into the flag
// word that mouse messages carry; Alt is never included.
wparam mouse_flags() {
    auto& k = sys().keys;
    wparam f = 0;
    if (k[vk::left_button]) f |= mk::left;
    if (k[vk::right_button]) f |= mk::right;
    if (k[vk::middle_button]) f |= mk::middle;
    if (k[vk::shift]) f |= mk::shift;
    if (k[vk::control]) f |= mk::control;
    return f;
}

// Stamps each queued message with the time of queueing and the cursor's screen position at that
// moment, so a handler that runs later still sees where the action happened.
void queue_for(window_handle window, unsigned id, wparam w, lparam l, unsigned character = 0) {
    message m;
    m.window = window;
    m.id = id;
    m.w = w;
    m.l = l;
    m.time = now();
    m.cursor = sys().cursor;
    m.character = character;
    queue_input(m);
}

lparam client_param(window_handle window, point screen) {
    screen_to_client(window, screen);
    return point_param(screen.x, screen.y);
}

// A window holding the capture gets every mouse message while it still exists; a capture handle
// whose window is gone is passed over, not cleared, and the window under the cursor is used
// instead.
window_handle mouse_target() {
    auto& s = sys();
    if (find(s.capture)) return s.capture;
    return hit_test(s.cursor);
}

// Keys go to the focus window, else the active one, else the first window in z-order that is shown
// on screen; with none of these the key is dropped (0).
window_handle key_target() {
    auto& s = sys();
    if (find(s.focus)) return s.focus;
    if (find(s.active)) return s.active;
    for (auto h : s.z_order)
        if (auto* w = find(h); w && shown_on_screen(*w)) return h;
    return 0;
}

// Relies on each button's ids coming in the order down, up, double click. A right release, for
// example, gives msg::right_down + 1. Any button other than left or right is taken as the middle
// one.
unsigned button_message(int button, bool down, bool twice) {
    unsigned base = button == vk::left_button ? msg::left_down
                    : button == vk::right_button ? msg::right_down
                                                 : msg::middle_down;
    if (!down) return base + 1;
    return twice ? base + 2 : base;
}

}  // namespace

namespace input {

// The cursor position is stored first, so a press that follows goes to the same target. The window
// is asked by message to set its cursor before the mouse_move is queued. Without a capture, the
// class cursor (or the arrow) is then shown.
void mouse_move(point screen) {
    auto& s = sys();
    s.cursor = screen;
    window_handle target = mouse_target();
    if (!target) {
        // Gone from our windows: the ticks notice it (a roll-over fades, a tip closes).
        wake_resting_timers();
        return;
    }
    send_message(target, msg::set_cursor, target, 0);
    if (auto* w = find(target); w && !find(s.capture))
        set_cursor(w->class_cursor ? w->class_cursor : load_cursor(cursor_shape::arrow));
    queue_for(target, msg::mouse_move, mouse_flags(), client_param(target, screen));
}

// The key table is updated before the message is built, so the flags of a press include the
// pressed button and those of a release no longer do.
void button(int virtual_button, bool down) {
    auto& s = sys();
    s.keys[virtual_button & 0xFF] = down;
    window_handle target = mouse_target();
    if (!target) return;
    auto* w = find(target);
    bool twice = false;
    if (down) {
        auto& last = s.last_click;
        std::uint32_t t = now();
        // A double click needs a window class that asks for them, the same window and button, at
        // most 500 ms between the presses, and at most 2 pixels of movement on each axis. A press
        // at (100,100) and another at (101,98) 300 ms later qualify.
        twice = (w->cls.style & cs::double_clicks) && last.window == target &&
                last.button == virtual_button && t - last.time <= double_click_time &&
                std::abs(last.at.x - s.cursor.x) <= double_click_distance &&
                std::abs(last.at.y - s.cursor.y) <= double_click_distance;
        // After a double click the record is emptied, so a third quick press starts a new pair
        // instead of counting as another double click.
        last = twice ? click_record{} : click_record{target, virtual_button, t, s.cursor};
        auto& top = top_level_of(*w);
        // A press anywhere in a window makes its top-level window the active one.
        if (s.active != top.handle) set_active_window(top.handle);
    }
    queue_for(target, button_message(virtual_button, down, twice), mouse_flags(),
              client_param(target, s.cursor));
}

// The wheel goes to the focus window when there is one, else to the window under the mouse.
void wheel(int delta) {
    auto& s = sys();
    window_handle target = find(s.focus) ? s.focus : mouse_target();
    if (!target) target = mouse_target();
    if (!target) return;
    // The delta is cut to 16 bits and placed above the flags, so a notch toward the user (-120) is
    // stored as 0xFF88. Unlike button messages, the point is given in screen coordinates.
    wparam w = (static_cast<wparam>(static_cast<std::uint16_t>(delta)) << 16) | mouse_flags();
    queue_for(target, msg::mouse_wheel, w, point_param(s.cursor.x, s.cursor.y));
}

void key(int virtual_key, bool down, unsigned character) {
    auto& s = sys();
    s.keys[virtual_key & 0xFF] = down;
    window_handle target = key_target();
    if (!target) return;
    // A key counts as a system key while Alt is held, and for F10 and for Alt itself; it is then
    // sent as sys_key_down or sys_key_up.
    bool sys_key = s.keys[vk::alt] || virtual_key == vk::f10 || virtual_key == vk::alt;
    unsigned id = down ? (sys_key ? msg::sys_key_down : msg::key_down)
                       : (sys_key ? msg::sys_key_up : msg::key_up);
    lparam l = down ? 1 : static_cast<lparam>(0xC0000001u);
    // Only a key down carries the typed character; a release always carries 0.
    queue_for(target, id, static_cast<wparam>(virtual_key), l, down ? character : 0);
}

// Overwrites the three modifier states in the table and queues no message.
void modifiers(bool shift, bool control, bool alt) {
    auto& k = sys().keys;
    k[vk::shift] = shift;
    k[vk::control] = control;
    k[vk::alt] = alt;
}

// Clears every key but the three mouse buttons, so a drag that is going on keeps its button state
// when the keyboard goes elsewhere.
void keyboard_lost() {
    auto& k = sys().keys;
    for (std::size_t i = 0; i < k.size(); ++i)
        if (i != vk::left_button && i != vk::right_button && i != vk::middle_button) k[i] = false;
}

// Walks up from the window under the point to the first one that accepts files; when no window on
// the way accepts them, the drop is ignored.
void drop(point screen, const std::vector<std::string>& paths) {
    auto& s = sys();
    s.cursor = screen;
    window_handle target = hit_test(screen);
    while (target && !find(target)->accept_files) target = get_parent(target);
    if (!target) return;
    // Each drop gets a new number from a counter. Its paths and client point stay in the drops
    // table, where the drop_file functions find them, until drop_finish erases them.
    wparam handle = s.next_drop++;
    point client = screen;
    screen_to_client(target, client);
    s.drops[handle] = {paths, client};
    queue_for(target, msg::drop_files, handle, 0);
}

void close_request(window_handle window) {
    if (find(window)) queue_for(window, msg::close, 0, 0);
}

// Only records the damaged area on the window; nothing is queued here.
void expose(window_handle window, const rect& area) {
    if (auto* w = find(window)) {
        rect r = area;
        w->damage.push_back(r);
    }
}

// Only a top-level window is moved, and it keeps its size: a 300 x 200 window moved to (50,40)
// gets the area {50,40,350,240}.
void moved(window_handle window, point screen) {
    auto* w = find(window);
    if (!w || !w->top_level()) return;
    w->area = {screen.x, screen.y, screen.x + w->width(), screen.y + w->height()};
}

// Makes the window active but leaves the focus as it was.
void focus_in(window_handle window) {
    if (!find(window)) return;
    sys().active = window;
    // A modal loop waiting for messages learns that the keyboard moved.
    queue_for(window, msg::activate, 1, 0);
}

void display_changed(int width, int height) {
    auto& s = sys();
    s.screen = {width, height};
    // The loop runs over a copy of the z-order, and each window is checked again before its
    // message is queued.
    for (auto h : std::vector<window_handle>(s.z_order))
        if (find(h)) queue_for(h, msg::display_change, 24, point_param(width, height));
}

void device_changed(unsigned code) {
    auto& s = sys();
    for (auto h : std::vector<window_handle>(s.z_order))
        if (find(h)) queue_for(h, msg::device_change, code, 0);
}

// Drops the click record of a destroyed window, so it cannot form the first half of a double
// click.
void forget_window(window_handle window) {
    auto& s = sys();
    if (s.last_click.window == window) s.last_click = {};
}

// Clears keys, clicks, drops, the cursor position and the shown cursor; capture, focus and the
// active window are left as they are.
void reset() {
    auto& s = sys();
    s.keys.fill(false);
    s.last_click = {};
    s.drops.clear();
    s.cursor = {};
    s.cursor_shown = 0;
}

}  // namespace input

}  // namespace platform::detail

namespace platform {

using namespace detail;

namespace {
// Long enough for a busy program to answer, short enough not to seem hung.
std::chrono::milliseconds clipboard_wait{1000};
}  // namespace

window_handle set_capture(window_handle window) {
    auto& s = sys();
    window_handle old = s.capture;
    // A window that does not exist leaves the capture unchanged, yet the earlier capture is still
    // returned.
    if (find(window)) s.capture = window;
    return old;
}

bool release_capture() {
    sys().capture = 0;
    return true;
}

window_handle get_capture() { return sys().capture; }

bool get_cursor_pos(point& out) {
    out = sys().cursor;
    return true;
}

bool set_cursor_pos(point p) {
    auto& s = sys();
    s.cursor = p;
    s.display->warp_cursor(p);
    return true;
}

// Only the main thread pulls pending display input first; other threads get the state as last
// recorded.
bool key_down(int virtual_key) {
    // The state now, not as of the last message: read what the display has waiting.
    auto& s = sys();
    if (is_main_thread()) s.display->process_input();
    return s.keys[virtual_key & 0xFF];
}

clipboard_content clipboard_text() {
    clipboard_content c = sys().display->clipboard_text(clipboard_wait);
    if (c.state != clipboard_state::text) return c;
    // A zero ends the texts of the program: such data is no text.
    if (c.text.empty()) return {};
    if (!is_utf8(c.text) || c.text.find('\0') != std::string::npos) return {clipboard_state::unusable, {}};
    return c;
}

void set_clipboard_wait(unsigned milliseconds) { clipboard_wait = std::chrono::milliseconds(milliseconds); }

// A shape's handle is simply its value, so shape handles and image cursor handles (from
// next_image_cursor) can be told apart.
cursor_handle load_cursor(cursor_shape shape) { return static_cast<cursor_handle>(shape); }

// The display is called only when the handle changes. Handles in image_cursors are shown as
// pictures, any other handle as a shape.
cursor_handle set_cursor(cursor_handle cursor) {
    auto& s = sys();
    cursor_handle old = s.cursor_shown;
    if (cursor != old) {
        auto image = s.image_cursors.find(cursor);
        if (image != s.image_cursors.end()) s.display->show_image_cursor(cursor, image->second);
        else s.display->show_cursor(static_cast<cursor_shape>(cursor));
    }
    s.cursor_shown = cursor;
    return old;
}

cursor_handle get_cursor() { return sys().cursor_shown; }

cursor_handle set_class_cursor(window_handle window, cursor_handle cursor) {
    auto* w = find(window);
    if (!w) return 0;
    cursor_handle old = w->class_cursor;
    // A handle of a cursor that is gone (or never was) shows the arrow.
    const bool known = cursor <= static_cast<cursor_handle>(cursor_shape::size_ns) ||
                       sys().image_cursors.count(cursor) != 0;
    w->class_cursor = known ? cursor : load_cursor(cursor_shape::arrow);
    return old;
}

// Every frame needs a positive size and exactly width times height pixels (a 32 x 32 frame needs
// 1024). A single bad frame, or no frames at all, gives 0 and creates nothing.
cursor_handle create_cursor(std::vector<cursor_frame> frames) {
    if (frames.empty()) return 0;
    for (const cursor_frame& f : frames)
        if (f.width <= 0 || f.height <= 0 ||
            f.pixels.size() != static_cast<std::size_t>(f.width) * static_cast<std::size_t>(f.height))
            return 0;
    auto& s = sys();
    const cursor_handle handle = s.next_image_cursor++;
    s.image_cursors[handle] = std::move(frames);
    return handle;
}

// An unknown handle is ignored. Windows and the screen are switched to the arrow before the cursor
// is erased, and only then does the display forget it.
void destroy_cursor(cursor_handle cursor) {
    auto& s = sys();
    if (!s.image_cursors.count(cursor)) return;
    // Nothing may go on showing a cursor that is gone.
    for (auto& [handle, w] : s.windows)
        if (w->class_cursor == cursor) w->class_cursor = load_cursor(cursor_shape::arrow);
    if (s.cursor_shown == cursor) set_cursor(load_cursor(cursor_shape::arrow));
    s.image_cursors.erase(cursor);
    s.display->forget_cursor(cursor);
}

// An unknown or finished drop gives 0 files, an empty path (also for an index out of range) and
// false.
unsigned drop_file_count(wparam drop) {
    auto& d = sys().drops;
    auto it = d.find(drop);
    return it == d.end() ? 0 : static_cast<unsigned>(it->second.paths.size());
}

std::string drop_file(wparam drop, unsigned index) {
    auto& d = sys().drops;
    auto it = d.find(drop);
    if (it == d.end() || index >= it->second.paths.size()) return {};
    return it->second.paths[index];
}

bool drop_point(wparam drop, point& client) {
    auto& d = sys().drops;
    auto it = d.find(drop);
    if (it == d.end()) return false;
    client = it->second.client;
    return true;
}

void drop_finish(wparam drop) { sys().drops.erase(drop); }

void broadcast_device_change(unsigned code) { input::device_changed(code); }

}  // namespace platform

namespace platform::detail {

namespace {
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

std::vector<std::string> decode_uri_list(const std::string& text) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == '\0')) line.pop_back();
        if (line.empty() || line[0] == '#' || line.compare(0, 5, "file:") != 0) continue;
        std::string rest = line.substr(5);
        if (rest.compare(0, 2, "//") == 0) {
            std::size_t slash = rest.find('/', 2);
            std::string host = rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
            if (!host.empty() && host != "localhost") continue;  // another machine's file
            rest = slash == std::string::npos ? std::string() : rest.substr(slash);
        }
        std::string path;
        bool bad = false;
        for (std::size_t i = 0; i < rest.size(); ++i) {
            if (rest[i] != '%') {
                path += rest[i];
                continue;
            }
            // An escape needs two hex digits inside the line. A bad escape, or one that decodes to
            // NUL, drops the whole line, and only absolute paths are kept.
            int hi = i + 2 < rest.size() ? hex_value(rest[i + 1]) : -1;
            int lo = i + 2 < rest.size() ? hex_value(rest[i + 2]) : -1;
            if (hi < 0 || lo < 0) {
                bad = true;
                break;
            }
            char c = static_cast<char>(hi * 16 + lo);
            if (c == '\0') {
                bad = true;
                break;
            }
            path += c;
            i += 2;
        }
        if (!bad && !path.empty() && path[0] == '/') out.push_back(path);
    }
    return out;
}

}  // namespace platform::detail

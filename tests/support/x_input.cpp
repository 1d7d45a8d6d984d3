/*
 * Drives an X display as a user would, through one Xlib connection. Pointer, button and key input
 * is faked with XTest, and each action is followed by XSync and a 30 ms pause so the program under
 * test can react. Windows are found by walking the root's viewable children front to back and
 * searching each one for the client that carries WM_STATE. The root's SubstructureNotify selection
 * queues the ClientMessages that clients send to the root. iconify_requests and state_requests
 * each drain that one queue and discard events of the other kind. Letters missing from the keymap
 * are typed by briefly binding them to an empty keycode.
 */
#include "tests/support/x_input.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <thread>

namespace orvix::test {
namespace {

// The program answers input from its own loop: give it a moment between a user's actions.
void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }

// IsViewable needs the window and all its ancestors mapped; a failed query counts as not viewable.
bool viewable(Display* d, Window w) {
    XWindowAttributes a;
    return XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
}

std::string title_of(Display* d, Window w) {
    char* name = nullptr;
    std::string title;
    // A window without WM_NAME gives an empty title, so a search for "" can match it.
    if (XFetchName(d, w, &name) && name) title = name;
    if (name) XFree(name);
    return title;
}

std::vector<Window> children_of(Display* d, Window w) {
    Window root_return, parent;
    Window* children = nullptr;
    unsigned count = 0;
    std::vector<Window> result;
    // XQueryTree's list is in stacking order, bottom first.
    if (XQueryTree(d, w, &root_return, &parent, &children, &count) && children) {
        result.assign(children, children + count);
        XFree(children);
    }
    return result;
}

// The program's window inside a window manager's frame: the one with WM_STATE, which the
// manager sets on the windows it manages (ICCCM). A window without a frame is itself.
Window client_in(Display* d, Window frame) {
    const Atom wm_state = XInternAtom(d, "WM_STATE", False);
    std::vector<Window> look{frame};
    // Breadth first, giving up after 64 windows; then the frame itself stands for the client.
    for (std::size_t i = 0; i < look.size() && i < 64; ++i) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // Zero length: only the returned type matters, and None means the window has no WM_STATE.
        XGetWindowProperty(d, look[i], wm_state, 0, 0, False, AnyPropertyType, &type, &format, &count, &after, &data);
        if (data) XFree(data);
        if (type != None) return look[i];
        for (Window c : children_of(d, look[i])) look.push_back(c);
    }
    return frame;
}

// The mapped children of the root window (a window manager's frames), front first.
std::vector<Window> shown_frames(Display* d) {
    std::vector<Window> result;
    const auto children = children_of(d, DefaultRootWindow(d));
    // XQueryTree lists bottom to top; callers want the front first.
    for (auto w = children.rbegin(); w != children.rend(); ++w)
        if (viewable(d, *w)) result.push_back(*w);
    return result;
}

std::vector<Window> top_levels(Display* d) {
    std::vector<Window> result;
    // Keeps the front-first order, with each frame replaced by its client.
    for (Window frame : shown_frames(d)) result.push_back(client_in(d, frame));
    return result;
}

// Windows come and go while we look at them; a request about one that just went is no fault.
int ignore_error(Display*, XErrorEvent*) { return 0; }

}  // namespace

x_input::x_input(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
    // Xlib's error handler is process-wide, so this silences errors on every connection in the
    // test.
    XSetErrorHandler(ignore_error);
    // A window manager hears the requests sent to the root window; so do we.
    if (display_) XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
}

x_input::~x_input() {
    if (display_) XCloseDisplay(display_);
}

void x_input::sync() const {
    if (display_) XSync(display_, False);
}

std::optional<x_input::area> x_input::window_area(const std::string& title) const {
    if (!display_) return std::nullopt;
    // The first match is the frontmost window with that title.
    for (Window w : top_levels(display_)) {
        if (title_of(display_, w) != title) continue;
        XWindowAttributes a;
        if (!XGetWindowAttributes(display_, w, &a)) continue;
        int x = 0, y = 0;
        Window child;
        // x and y are the client window's corner in root coordinates, inside any frame; width and
        // height are the client's.
        XTranslateCoordinates(display_, w, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
        return area{x, y, a.width, a.height, w};
    }
    return std::nullopt;
}

bool x_input::still_shown(const area& window) const {
    if (!display_) return false;
    const auto shown = top_levels(display_);
    // Compares the window id, so a new window with the same title does not count.
    return std::find(shown.begin(), shown.end(), window.window) != shown.end();
}

bool x_input::has_keyboard(const area& window) const {
    if (!display_) return false;
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    // Focus on a child of the window does not count as this window's.
    return focus == window.window;
}

std::optional<x_input::point> x_input::window_origin(const std::string& title) const {
    if (auto a = window_area(title)) return point{a->x, a->y};
    return std::nullopt;
}

std::vector<std::string> x_input::window_titles() const {
    std::vector<std::string> titles;
    if (!display_) return titles;
    for (Window w : top_levels(display_)) titles.push_back(title_of(display_, w));
    return titles;
}

std::string x_input::describe_windows() const {
    if (!display_) return "no display";
    std::string text;
    for (Window frame : shown_frames(display_)) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(display_, frame, &a)) continue;
        const Window client = client_in(display_, frame);
        char line[160];
        // A line reads like "0x1a00003 800x600+10+20, client 0x1c00001" followed by the quoted
        // title; snprintf cuts anything past 159 characters.
        std::snprintf(line, sizeof line, "\n  0x%lx %dx%d%+d%+d%s, client 0x%lx ", frame, a.width, a.height, a.x, a.y,
                      a.override_redirect ? " override-redirect" : "", client);
        text += line;
        text += "\"" + title_of(display_, client) + "\"";
    }
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    char line[40];
    std::snprintf(line, sizeof line, "\n  keyboard at 0x%lx", focus);
    return (text.empty() ? "none" : text) + line;
}

std::vector<std::string> x_input::iconify_requests() {
    std::vector<std::string> titles;
    if (!display_) return titles;
    const Atom change_state = XInternAtom(display_, "WM_CHANGE_STATE", False);
    // The round trip puts events that the server generated before it into the queue, so requests
    // sent earlier are seen.
    XSync(display_, False);
    while (XPending(display_)) {
        XEvent e;
        XNextEvent(display_, &e);
        // ICCCM asks for iconification with WM_CHANGE_STATE carrying IconicState in the first
        // item.
        if (e.type == ClientMessage && e.xclient.message_type == change_state && e.xclient.data.l[0] == IconicState)
            titles.push_back(title_of(display_, e.xclient.window));
    }
    return titles;
}

std::vector<x_input::state_request> x_input::state_requests() {
    std::vector<state_request> requests;
    if (!display_) return requests;
    const Atom wm_state = XInternAtom(display_, "_NET_WM_STATE", False);
    XSync(display_, False);
    while (XPending(display_)) {
        XEvent e;
        XNextEvent(display_, &e);
        if (e.type != ClientMessage || e.xclient.message_type != wm_state) continue;
        // Items 1 and 2 name up to two states; item 0 is the EWMH action, where only 1 is add, so
        // a toggle (2) is reported as add false.
        for (int i : {1, 2}) {
            if (e.xclient.data.l[i] == 0) continue;
            char* name = XGetAtomName(display_, static_cast<Atom>(e.xclient.data.l[i]));
            requests.push_back({title_of(display_, e.xclient.window), name ? name : "", e.xclient.data.l[0] == 1});
            if (name) XFree(name);
        }
    }
    return requests;
}

std::vector<std::string> x_input::window_states(const std::string& title) const {
    std::vector<std::string> states;
    if (!display_) return states;
    const Atom wm_state = XInternAtom(display_, "_NET_WM_STATE", False);
    // Only the first top-level window with the title is read.
    for (Window w : top_levels(display_)) {
        if (title_of(display_, w) != title) continue;
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // Reads at most 64 atoms of the property.
        if (XGetWindowProperty(display_, w, wm_state, 0, 64, False, XA_ATOM, &type, &format, &count, &after, &data) ==
                Success && data) {
            const Atom* atoms = reinterpret_cast<const Atom*>(data);
            for (unsigned long i = 0; i < count; ++i) {
                char* name = XGetAtomName(display_, atoms[i]);
                if (name) states.push_back(name), XFree(name);
            }
        }
        if (data) XFree(data);
        break;
    }
    return states;
}

void x_input::move(int x, int y) {
    if (!display_) return;
    // Screen -1 moves within the screen that the pointer is on.
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    sync();
    settle();
}

void x_input::press(int button) {
    if (!display_) return;
    XTestFakeButtonEvent(display_, static_cast<unsigned>(button), True, CurrentTime);
    sync();
    settle();
}

void x_input::release(int button) {
    if (!display_) return;
    XTestFakeButtonEvent(display_, static_cast<unsigned>(button), False, CurrentTime);
    sync();
    settle();
}

void x_input::click(int x, int y, int button) {
    move(x, y);
    press(button);
    release(button);
}

void x_input::click_holding(const std::vector<std::string>& held, int x, int y) {
    if (!display_) return;
    // Every name gets "_L", so only names with a left-hand key, such as Control, Shift and Alt,
    // work here.
    auto code = [&](const std::string& n) { return XKeysymToKeycode(display_, XStringToKeysym((n + "_L").c_str())); };
    for (const auto& h : held) XTestFakeKeyEvent(display_, code(h), True, CurrentTime);
    sync();
    click(x, y);
    // Modifiers go up in the reverse of the order they went down.
    for (auto h = held.rbegin(); h != held.rend(); ++h) XTestFakeKeyEvent(display_, code(*h), False, CurrentTime);
    sync();
}

void x_input::drag(point from, point to, int button) {
    move(from.x, from.y);
    press(button);
    // Integer steps: from (0,0) to (100,50), the first move lands on (12,6) and the eighth exactly
    // on (100,50).
    const int steps = 8;
    for (int i = 1; i <= steps; ++i)
        move(from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps);
    release(button);
}

void x_input::close(const area& window) {
    if (!display_) return;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window.window;
    e.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // With no event mask and no propagation, the message goes to the client that created the
    // window.
    XSendEvent(display_, window.window, False, NoEventMask, &e);
    sync();
    settle();
}

void x_input::wheel(int x, int y, int notches) {
    move(x, y);
    // X reports the wheel as buttons 4 (away) and 5 (toward); zero notches only moves the pointer.
    const int button = notches > 0 ? 4 : 5;
    for (int i = 0; i < (notches > 0 ? notches : -notches); ++i) {
        press(button);
        release(button);
    }
}

void x_input::key(const std::string& name, const std::vector<std::string>& held) {
    if (!display_) return;
    auto code = [&](const std::string& n) {
        std::string keysym = n;
        // Only the three modifier names are mapped to their left keys; any other name is passed to
        // XStringToKeysym as given.
        if (n == "Control" || n == "Shift" || n == "Alt") keysym = n + "_L";
        return XKeysymToKeycode(display_, XStringToKeysym(keysym.c_str()));
    };
    for (const auto& h : held) XTestFakeKeyEvent(display_, code(h), True, CurrentTime);
    XTestFakeKeyEvent(display_, code(name), True, CurrentTime);
    XTestFakeKeyEvent(display_, code(name), False, CurrentTime);
    for (auto h = held.rbegin(); h != held.rend(); ++h) XTestFakeKeyEvent(display_, code(*h), False, CurrentTime);
    // All events for one chord go out together, then a single round trip and pause.
    sync();
    settle();
}

namespace {

// The code point of the UTF-8 sequence at `at`, which moves past it; 0 for a broken one.
char32_t next_code_point(const std::string& text, std::size_t& at) {
    // "ä" is C3 A4: extra is 1, C3 masked with 0x1F gives 0x03, and (0x03 << 6) | 0x24 gives 0xE4.
    // A lone continuation byte or a cut-off sequence yields 0 after skipping only its first byte.
    const auto c = static_cast<unsigned char>(text[at++]);
    const int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || at + static_cast<std::size_t>(extra) > text.size()) return 0;
    char32_t code = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) code = code << 6 | (static_cast<unsigned char>(text[at++]) & 0x3F);
    return code;
}

}  // namespace

void x_input::type_letter(char32_t code) {
    // A key of a national keyboard: a spare key gets the letter's two cases on its two levels,
    // and the capital comes with Shift, as a user types it.
    const KeySym sym = code < 0x100 ? code : 0x1000000 + code;
    KeySym lower = sym, upper = sym;
    // For ä (0xE4) this gives lower 0xE4 and upper 0xC4; a letter without cases gets the same
    // keysym for both.
    XConvertCase(sym, &lower, &upper);
    int first = 0, last = 0, per_key = 0;
    XDisplayKeycodes(display_, &first, &last);
    KeySym* map = XGetKeyboardMapping(display_, static_cast<KeyCode>(first), last - first + 1, &per_key);
    int spare = 0;
    // Searches from the highest keycode down for one with no keysym on any level.
    for (int k = last; k >= first && !spare; --k) {
        bool empty = true;
        for (int i = 0; i < per_key; ++i) empty = empty && map[(k - first) * per_key + i] == NoSymbol;
        if (empty) spare = k;
    }
    if (map) XFree(map);
    // With no spare key, the letter is silently left out.
    if (!spare) return;
    KeySym levels[2] = {lower, upper};
    // Level 1 gets the lower case and level 2 the upper, which the Shift level selects.
    XChangeKeyboardMapping(display_, spare, 2, levels, 1);
    XSync(display_, False);
    settle();
    // Ä is sent as the spare key with Shift; ä and letters without cases go without it.
    const bool capital = sym == upper && upper != lower;
    const KeyCode shift = XKeysymToKeycode(display_, XK_Shift_L);
    if (capital) XTestFakeKeyEvent(display_, shift, True, CurrentTime);
    XTestFakeKeyEvent(display_, static_cast<KeyCode>(spare), True, CurrentTime);
    XTestFakeKeyEvent(display_, static_cast<KeyCode>(spare), False, CurrentTime);
    if (capital) XTestFakeKeyEvent(display_, shift, False, CurrentTime);
    sync();
    settle();
    // The key goes back to none, so that the next letter finds it spare.
    KeySym none[2] = {NoSymbol, NoSymbol};
    // Emptying the key also keeps later scans from reusing a letter left on it.
    XChangeKeyboardMapping(display_, spare, 2, none, 1);
    XSync(display_, False);
}

void x_input::type(const std::string& text) {
    // Characters of a US keyboard that have a key name of their own, and whether Shift is held.
    static const std::map<char, std::pair<const char*, bool>> keys = {
        {' ', {"space", false}}, {'.', {"period", false}}, {'/', {"slash", false}}, {'-', {"minus", false}},
        {'_', {"minus", true}},  {':', {"semicolon", true}}, {',', {"comma", false}}, {'?', {"slash", true}}};
    // Bytes below 0x80 are one character each; longer sequences go through next_code_point, and a
    // broken one is dropped.
    for (std::size_t at = 0; at < text.size();) {
        if (static_cast<unsigned char>(text[at]) >= 0x80) {
            if (const char32_t code = next_code_point(text, at)) type_letter(code);
            continue;
        }
        const char c = text[at++];
        const std::vector<std::string> shift{"Shift"};
        if (auto k = keys.find(c); k != keys.end())
            key(k->second.first, k->second.second ? shift : std::vector<std::string>{});
        else if (c >= 'A' && c <= 'Z')
            key(std::string(1, char(c - 'A' + 'a')), shift);
        else
            key(std::string(1, c));
    }
}

std::vector<unsigned> x_input::pixels(int x, int y, int width, int height) const {
    std::vector<unsigned> result;
    // An empty vector stands for no display, an empty rectangle, or an image that could not be
    // read.
    if (!display_ || width <= 0 || height <= 0) return result;
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image) return result;
    result.reserve(std::size_t(width) * std::size_t(height));
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col) result.push_back(XGetPixel(image, col, row) & 0xFFFFFFu);
    XDestroyImage(image);
    return result;
}

unsigned x_input::pixel(int x, int y) const {
    auto one = pixels(x, y, 1, 1);
    // A failed read gives 0, the same as black.
    return one.empty() ? 0 : one[0];
}

bool x_input::save_ppm(const std::string& path) const {
    if (!display_) return false;
    const int w = DisplayWidth(display_, DefaultScreen(display_));
    const int h = DisplayHeight(display_, DefaultScreen(display_));
    // The whole default screen, read in one XGetImage.
    const auto all = pixels(0, 0, w, h);
    if (all.empty()) return false;
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << w << ' ' << h << "\n255\n";
    // Three bytes per pixel, R then G then B, taken from bits 16-23, 8-15 and 0-7.
    for (unsigned p : all) out.put(char(p >> 16)).put(char(p >> 8)).put(char(p));
    return bool(out);
}

}  // namespace orvix::test

// The X11 backend: each top-level or owned popup window is an X window (XShape for regions),
// the composed 24-bit frame is converted to the X image format over damaged rectangles only
// and put through MIT-SHM when the display is local; only pixels that differ from the ones
// last put go to the server, and no present waits for it; X events become input through the
// tables below; files dropped by file managers arrive through XDND as text/uri-list. Cursors
// of our own pictures go through libXcursor, animated ones frame by frame with their delays.
#include <X11/Xatom.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <optional>
#include <thread>
#include <vector>

#include "platform/pixel_rows.h"
#include "platform/text_encoding.h"
#include "platform/window_system.h"

namespace platform::detail {

namespace {

// X keysym -> our virtual key.
const std::map<KeySym, int> key_table = {
    {XK_Left, vk::left}, {XK_Right, vk::right}, {XK_Up, vk::up}, {XK_Down, vk::down},
    {XK_Home, vk::home}, {XK_End, vk::end}, {XK_Insert, vk::insert}, {XK_Prior, vk::prior},
    {XK_Next, vk::next}, {XK_Super_R, vk::right_windows}, {XK_Super_L, vk::left_windows},
    {XK_Delete, vk::del}, {XK_BackSpace, vk::back}, {XK_space, vk::space},
    {XK_Escape, vk::escape}, {XK_Tab, vk::tab}, {XK_ISO_Left_Tab, vk::tab},
    {XK_Return, vk::return_key}, {XK_KP_Enter, vk::return_key}, {XK_Menu, vk::apps},
    {XK_Help, vk::help}, {XK_Shift_L, vk::shift}, {XK_Shift_R, vk::shift},
    {XK_Control_L, vk::control}, {XK_Control_R, vk::control}, {XK_Alt_L, vk::alt},
    {XK_Alt_R, vk::alt}, {XK_Pause, vk::pause}, {XK_KP_Add, vk::numpad_add},
    {XK_KP_Subtract, vk::numpad_subtract},
};

// X button -> our virtual button (wheel buttons 4 and 5 are handled apart).
const std::map<unsigned, int> button_table = {
    {Button1, vk::left_button}, {Button2, vk::middle_button}, {Button3, vk::right_button}};

const std::map<cursor_shape, unsigned> cursor_table = {
    {cursor_shape::arrow, XC_left_ptr}, {cursor_shape::wait, XC_watch},
    {cursor_shape::no, XC_X_cursor}, {cursor_shape::hand, XC_hand2},
    {cursor_shape::cross, XC_crosshair}, {cursor_shape::ibeam, XC_xterm},
    {cursor_shape::size_all, XC_fleur}, {cursor_shape::size_we, XC_sb_h_double_arrow},
    {cursor_shape::size_ns, XC_sb_v_double_arrow}};

int virtual_key_of(KeySym sym) {
    if (sym >= XK_a && sym <= XK_z) return static_cast<int>('A' + (sym - XK_a));
    if (sym >= XK_A && sym <= XK_Z) return static_cast<int>(sym);
    if (sym >= XK_0 && sym <= XK_9) return static_cast<int>(sym);
    if (sym >= XK_F1 && sym <= XK_F24) return vk::f(static_cast<int>(sym - XK_F1) + 1);
    auto it = key_table.find(sym);
    return it == key_table.end() ? 0 : it->second;
}

// The code point a key typed, as the keyboard's layout and the held Shift give it: Latin-1
// keysyms are their code points, keysyms from 0x1000100 carry theirs; control characters
// (Ctrl+A is 1) come as the text of the look-up. 0: none.
unsigned code_point_of(KeySym sym, const char* text, int n) {
    if (sym >= 0x1000100 && sym <= 0x110FFFF) return static_cast<unsigned>(sym - 0x1000000);
    if ((sym >= 0x20 && sym <= 0x7E) || (sym >= 0xA0 && sym <= 0xFF)) {
        // A held Control turns a letter into its control character.
        const auto c = n == 1 ? static_cast<unsigned char>(text[0]) : 0u;
        return c && c < 0x20 ? c : static_cast<unsigned>(sym);
    }
    if (sym == XK_EuroSign) return 0x20AC;
    return n == 1 ? static_cast<unsigned char>(text[0]) : 0u;
}

bool x_error = false;
int trap_errors(Display*, XErrorEvent*) {
    x_error = true;
    return 0;
}

// A broken connection (the X server went away). Xlib must not be used again after it: its
// request buffer is no longer flushed, so further requests could overrun it.
std::atomic<bool> display_lost{false};

void mark_display_lost() {
    if (display_lost.exchange(true)) return;
    std::fputs("the connection to the X display was lost; ending\n", stderr);
    // The message loop ends, so the program shuts down in order (engines included).
    post_quit_message(0);
}

int on_io_error(Display*) {
    mark_display_lost();
    return 0;
}

// Called after the handler above; returning (instead of exiting) leaves the connection
// marked broken and lets the call that failed return to us.
void on_io_error_exit(Display*, void*) { mark_display_lost(); }

bool gone() { return display_lost.load(); }

struct surface {
    Window xid = 0;
    XImage* image = nullptr;
    XShmSegmentInfo shm{};
    bool shared = false;
    bool mapped = false;
    bool backdrop = false;  // the window's background is a picture of it, not black
    bool above = false;     // always on top
    int width = 0, height = 0;
    // The server's copy may differ from the image here (exposed, or never put): put whole.
    rect stale;
    // Shared puts the server has not finished reading; the image is not written meanwhile.
    int pending = 0;
    // The background picture last put from the shared image (its note names it, not the window).
    Drawable backdrop_put = 0;
};

// The server's note that it has read a shared image put to a surface's window or background.
struct completion_wanted {
    int type;
    Drawable window, backdrop;
};

Bool is_completion_for(Display*, XEvent* e, XPointer arg) {
    const auto& want = *reinterpret_cast<completion_wanted*>(arg);
    if (e->type != want.type) return False;
    const Drawable d = reinterpret_cast<XShmCompletionEvent*>(e)->drawable;
    return d == want.window || (want.backdrop != 0 && d == want.backdrop);
}

class x11_backend : public backend {
public:
    explicit x11_backend(Display* d) : d_(d), start_(std::chrono::steady_clock::now()) {
        screen_ = DefaultScreen(d_);
        root_ = RootWindow(d_, screen_);
        visual_ = DefaultVisual(d_, screen_);
        depth_ = DefaultDepth(d_, screen_);
        const char* name = DisplayString(d_);
        bool local = name && (name[0] == ':' || std::strncmp(name, "unix:", 5) == 0);
        use_shm_ = local && XShmQueryExtension(d_);
        if (use_shm_) shm_completion_ = XShmGetEventBase(d_) + ShmCompletion;
        int event_base = 0, error_base = 0;
        has_shape_ = XShapeQueryExtension(d_, &event_base, &error_base);
        intern_atoms();
        XSelectInput(d_, root_, StructureNotifyMask);
        XSetIOErrorHandler(on_io_error);
        XSetIOErrorExitHandler(d_, on_io_error_exit, nullptr);
    }
    ~x11_backend() override {
        if (!gone()) XCloseDisplay(d_);
    }

    // All the atoms in one round trip to the server.
    void intern_atoms() {
        std::vector<const char*> names = {"WM_DELETE_WINDOW", "WM_PROTOCOLS", "_MOTIF_WM_HINTS"};
        const std::size_t own = names.size();
        for (auto n :
             {"XdndAware",     "XdndEnter",           "XdndPosition",   "XdndStatus",   "XdndDrop",      "XdndFinished",
              "XdndLeave",     "XdndSelection",       "XdndActionCopy", "XdndTypeList", "text/uri-list", "ORVIX_DROP",
              "_NET_WM_STATE", "_NET_WM_STATE_ABOVE", "_NET_WM_NAME",   "UTF8_STRING",  "_NET_WM_PID",   "_NET_WM_ICON",
              "CLIPBOARD",     "ORVIX_CLIP0",         "ORVIX_CLIP1",    "ORVIX_CLIP2",  "ORVIX_CLIP3",   "INCR",
              "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DIALOG"})
            names.push_back(n);
        std::vector<Atom> atoms(names.size(), None);
        XInternAtoms(d_, const_cast<char**>(names.data()), static_cast<int>(names.size()), False, atoms.data());
        wm_delete_ = atoms[0];
        wm_protocols_ = atoms[1];
        motif_hints_ = atoms[2];
        for (std::size_t i = own; i < names.size(); ++i) atoms_[names[i]] = atoms[i];
    }

    std::string name() const override { return "x11"; }
    point screen_size() override {
        return {DisplayWidth(d_, screen_), DisplayHeight(d_, screen_)};
    }

    void create_surface(window_handle window, const rect& r, const std::string& title, window_handle owner,
                        bool dialog) override {
        if (gone()) return;
        XSetWindowAttributes a{};
        a.background_pixel = BlackPixel(d_, screen_);
        // Menus and tips are ours alone; a box or dialog the window manager moves and closes.
        a.override_redirect = owner && !dialog ? True : False;
        // Crossings too: a pointer that leaves our windows sends no motion to them, and a tip
        // waits for it to leave.
        a.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                       ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask |
                       StructureNotifyMask | FocusChangeMask;
        Window xid = XCreateWindow(d_, root_, r.left, r.top, std::max(1, r.width()),
                                   std::max(1, r.height()), 0, CopyFromParent, InputOutput,
                                   CopyFromParent, CWBackPixel | CWOverrideRedirect | CWEventMask, &a);
        XSetWMProtocols(d_, xid, &wm_delete_, 1);
        // Skinned windows draw their own frame.
        long hints[5] = {2, 0, 0, 0, 0};
        XChangeProperty(d_, xid, motif_hints_, motif_hints_, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(hints), 5);
        if (owner && surfaces_.count(owner)) XSetTransientForHint(d_, xid, surfaces_[owner].xid);
        if (dialog) mark_dialog(xid);
        XSizeHints size{};
        size.flags = PPosition | USPosition;
        size.x = r.left, size.y = r.top;
        XSetWMNormalHints(d_, xid, &size);
        set_identity(xid);
        set_title_properties(xid, title);
        auto& s = surfaces_[window];
        s.xid = xid;
        by_xid_[xid] = window;
        if (cursor_ != None) XDefineCursor(d_, xid, cursor_);
    }

    void destroy_surface(window_handle window) override {
        auto it = surfaces_.find(window);
        if (it == surfaces_.end()) return;
        drop_image(it->second);
        by_xid_.erase(it->second.xid);
        if (focus_on_map_ == it->second.xid) focus_on_map_ = 0;
        if (gone()) {
            surfaces_.erase(it);
            return;
        }
        XDestroyWindow(d_, it->second.xid);
        surfaces_.erase(it);
        XFlush(d_);
    }

    void move_surface(window_handle window, const rect& r) override {
        auto* s = get(window);
        if (!s || gone()) return;
        // The picture would be tiled over another size.
        if (s->backdrop && (r.width() != s->width || r.height() != s->height)) {
            XSetWindowBackground(d_, s->xid, BlackPixel(d_, screen_));
            s->backdrop = false;
        }
        XMoveResizeWindow(d_, s->xid, r.left, r.top, std::max(1, r.width()), std::max(1, r.height()));
    }

    // The window's last picture becomes its background: the server paints it the moment it
    // maps the window, before any put of ours can reach it, so a window is never seen blank.
    void show_backdrop(surface& s) {
        if (!s.image) return;
        const Pixmap picture = XCreatePixmap(d_, s.xid, s.width, s.height, depth_);
        if (s.shared) {
            // Read by the server from the shared image like a present, with a note when done:
            // the image is not written before it.
            XShmPutImage(d_, picture, DefaultGC(d_, screen_), s.image, 0, 0, 0, 0, s.width, s.height, True);
            s.backdrop_put = picture;
            ++s.pending;
        } else {
            // Sent whole: the put is done before the image is written again.
            XPutImage(d_, picture, DefaultGC(d_, screen_), s.image, 0, 0, 0, 0, s.width, s.height);
        }
        XSetWindowBackgroundPixmap(d_, s.xid, picture);
        XFreePixmap(d_, picture);  // the window keeps it
        s.backdrop = true;
    }

    void show_surface(window_handle window, bool show, bool minimize) override {
        auto* s = get(window);
        if (!s || gone()) return;
        // The window manager forgets the state of a window it no longer shows; it reads it
        // again when the window comes back.
        if (show && !s->mapped) set_state_property(*s);
        const bool was_mapped = s->mapped;
        s->mapped = show;
        if (!show) {
            XUnmapWindow(d_, s->xid);
        } else if (minimize) {
            XIconifyWindow(d_, s->xid, screen_);
        } else {
            if (!was_mapped) show_backdrop(*s);
            XMapRaised(d_, s->xid);
        }
        XFlush(d_);
    }

    // The "above" state: a property before the window is shown, a request to the window
    // manager (the root window's client message) while it is.
    void set_topmost(window_handle window, bool on) override {
        auto* s = get(window);
        if (!s || gone()) return;
        s->above = on;
        if (!s->mapped) {
            set_state_property(*s);
        } else {
            XClientMessageEvent c{};
            c.type = ClientMessage;
            c.window = s->xid;
            c.message_type = atoms_["_NET_WM_STATE"];
            c.format = 32;
            c.data.l[0] = on ? 1 : 0;  // add or remove
            c.data.l[1] = static_cast<long>(atoms_["_NET_WM_STATE_ABOVE"]);
            c.data.l[3] = 1;  // asked by an application
            XSendEvent(d_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask,
                       reinterpret_cast<XEvent*>(&c));
        }
        XFlush(d_);
    }

    // Popups take the focus themselves. A window not viewable refuses it (the error is
    // trapped): one the window manager has yet to map (a dialog) takes it once mapped.
    void focus_surface(window_handle window) override {
        auto* s = get(window);
        focus_on_map_ = 0;
        if (!s || !s->mapped || gone()) return;
        if (!set_input_focus(s->xid)) focus_on_map_ = s->xid;
    }

    bool set_input_focus(Window xid) {
        XSync(d_, False);
        x_error = false;
        auto old = XSetErrorHandler(trap_errors);
        XSetInputFocus(d_, xid, RevertToParent, CurrentTime);
        XSync(d_, False);
        XSetErrorHandler(old);
        return !x_error;
    }

    void raise_surface(window_handle window) override {
        if (auto* s = get(window); s && !gone()) {
            XRaiseWindow(d_, s->xid);
            XFlush(d_);  // a loop that sleeps must not keep the wrong window in front
        }
    }

    void set_title(window_handle window, const std::string& title) override {
        if (auto* s = get(window); s && !gone()) set_title_properties(s->xid, title);
    }

    void set_shape(window_handle window, const std::vector<rect>& shape) override {
        auto* s = get(window);
        if (!s || !has_shape_ || gone()) return;
        if (shape.empty()) {
            XShapeCombineMask(d_, s->xid, ShapeBounding, 0, 0, None, ShapeSet);
            return;
        }
        std::vector<XRectangle> rects;
        for (auto& r : shape)
            rects.push_back({static_cast<short>(r.left), static_cast<short>(r.top),
                             static_cast<unsigned short>(r.width()), static_cast<unsigned short>(r.height())});
        XShapeCombineRectangles(d_, s->xid, ShapeBounding, 0, 0, rects.data(),
                                static_cast<int>(rects.size()), ShapeSet, Unsorted);
    }

    void set_accept_drops(window_handle window, bool accept) override {
        auto* s = get(window);
        if (!s || gone()) return;
        if (!accept) {
            XDeleteProperty(d_, s->xid, atoms_["XdndAware"]);
            return;
        }
        long version = 5;
        XChangeProperty(d_, s->xid, atoms_["XdndAware"], XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&version), 1);
    }

    void present(window_handle window, const pixel_view& frame, const std::vector<rect>& damage) override {
        auto* s = get(window);
        if (!s || gone()) return;
        if (!s->image || s->width != frame.width || s->height != frame.height) make_image(*s, frame.width, frame.height);
        if (!s->image) return;
        wait_until_read(*s);
        GC gc = DefaultGC(d_, screen_);
        std::vector<rect> puts;
        for (auto& r : damage) {
            if (gone()) return;
            // Where the server's copy is stale the whole rectangle goes; elsewhere only the
            // part that changed, and nothing when nothing did.
            const bool whole = touches(s->stale, r);
            rect changed = convert(*s->image, frame, r);
            if (whole) changed = r;
            if (whole && contains(r, s->stale)) s->stale = {};
            if (!changed.empty()) puts.push_back(changed);
        }
        for (std::size_t i = 0; i < puts.size(); ++i) {
            const rect& r = puts[i];
            if (s->shared) {
                // The last put asks for a note when it has been read.
                const bool last = i + 1 == puts.size();
                XShmPutImage(d_, s->xid, gc, s->image, r.left, r.top, r.left, r.top, r.width(), r.height(),
                             last ? True : False);
                if (last) ++s->pending;
            } else {
                XPutImage(d_, s->xid, gc, s->image, r.left, r.top, r.left, r.top, r.width(), r.height());
            }
        }
        if (!puts.empty()) XFlush(d_);
        ++presents_;
        puts_ += puts.size();
    }

    std::size_t image_puts() const override { return puts_; }

    void show_cursor(cursor_shape shape) override {
        if (gone()) return;
        define_cursor(shape == cursor_shape::none ? None : x_cursor(shape));
    }

    void show_image_cursor(cursor_handle id, const std::vector<cursor_frame>& frames) override {
        if (gone()) return;
        auto it = image_cursors_.find(id);
        if (it == image_cursors_.end()) it = image_cursors_.emplace(id, load_image_cursor(frames)).first;
        define_cursor(it->second ? it->second : x_cursor(cursor_shape::arrow));
    }

    void forget_cursor(cursor_handle id) override {
        auto it = image_cursors_.find(id);
        if (it == image_cursors_.end()) return;
        if (!gone() && it->second) {
            if (cursor_ == it->second) define_cursor(x_cursor(cursor_shape::arrow));
            XFreeCursor(d_, it->second);
        }
        image_cursors_.erase(it);
    }

    void warp_cursor(point p) override {
        if (gone()) return;
        XWarpPointer(d_, None, root_, 0, 0, 0, 0, p.x, p.y);
        XFlush(d_);
    }

    // Nothing to wait for on a lost connection (its socket would report a hang-up forever).
    int input_fd() override { return gone() ? -1 : ConnectionNumber(d_); }
    bool input_read_ahead() override { return !gone() && XEventsQueued(d_, QueuedAlready) > 0; }

    void process_input() override {
        if (gone()) return;
        // XPending sends what is buffered first; an XFlush before it would read the socket twice.
        while (!gone() && XPending(d_)) {
            XEvent e;
            XNextEvent(d_, &e);
            handle(e);
        }
    }

    clipboard_content clipboard_text(std::chrono::milliseconds wait) override {
        if (gone()) return {};
        const Window owner = XGetSelectionOwner(d_, atoms_["CLIPBOARD"]);
        if (owner == None) return {};
        const auto now = std::chrono::steady_clock::now();
        // Each paste to a hung owner would hold the window again: it is asked once, until it
        // answers, another program takes the clipboard, or it had long enough.
        if (unanswered_) {
            if (unanswered_->owner == owner && now - unanswered_->asked < clip_give_up)
                return {clipboard_state::no_answer, {}};
            unanswered_.reset();
        }
        if (!clip_window_) {
            clip_window_ = XCreateSimpleWindow(d_, root_, -10, -10, 1, 1, 0, 0, 0);
            // A large text comes in pieces, each announced by a change of the property.
            XSelectInput(d_, clip_window_, PropertyChangeMask);
        }
        // UTF-8 first; an owner that refuses it may still have Latin-1. Both share one wait.
        const auto deadline = now + wait;
        for (Atom target : {atoms_["UTF8_STRING"], Atom{XA_STRING}}) {
            const clip_request r = ask_clipboard(owner, target);
            XEvent e;
            if (!wait_for_answer(r, deadline, e)) {
                unanswered_ = r;
                return {clipboard_state::no_answer, {}};
            }
            if (e.xselection.property != None) return take_answer(r, wait);
        }
        return {clipboard_state::unusable, {}};
    }

    std::uint32_t ticks() override {
        auto elapsed = std::chrono::steady_clock::now() - start_;
        return static_cast<std::uint32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
    }
    void sleep(unsigned ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

    void set_icon(const pixel_view& icon) override {
        // _NET_WM_ICON: width, height, then ARGB pixels, each in a long.
        icon_.assign({icon.width, icon.height});
        for (int y = 0; y < icon.height; ++y)
            for (int x = 0; x < icon.width; ++x) {
                const unsigned char* p = icon.data + y * icon.stride + 3 * x;
                icon_.push_back(0xFF000000L | long(p[2]) << 16 | long(p[1]) << 8 | long(p[0]));
            }
        if (gone()) return;
        for (auto& [window, s] : surfaces_) set_icon_property(s.xid);
        XFlush(d_);
    }

private:
    // What the desktop knows the program by: its class, its process, its icon.
    void set_identity(Window xid) {
        char name[] = "orvix", class_name[] = "ORVIX";
        XClassHint hint{name, class_name};
        XSetClassHint(d_, xid, &hint);
        char host[256] = {};
        if (gethostname(host, sizeof host - 1) == 0) {
            char* hosts[] = {host};
            XTextProperty machine{};
            if (XStringListToTextProperty(hosts, 1, &machine)) {
                XSetWMClientMachine(d_, xid, &machine);
                XFree(machine.value);
            }
        }
        long pid = getpid();
        XChangeProperty(d_, xid, atoms_["_NET_WM_PID"], XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&pid), 1);
        set_icon_property(xid);
    }

    // A dialog for the window manager: over its owner, given the keyboard when it is shown.
    void mark_dialog(Window xid) {
        Atom type = atoms_["_NET_WM_WINDOW_TYPE_DIALOG"];
        XChangeProperty(d_, xid, atoms_["_NET_WM_WINDOW_TYPE"], XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&type), 1);
        XWMHints hints{};
        hints.flags = InputHint;
        hints.input = True;
        XSetWMHints(d_, xid, &hints);
    }

    void set_icon_property(Window xid) {
        if (icon_.size() <= 2) return;
        XChangeProperty(d_, xid, atoms_["_NET_WM_ICON"], XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(icon_.data()), static_cast<int>(icon_.size()));
    }

    // The title as the program keeps it (WM_NAME) and in UTF-8 for today's desktops.
    void set_title_properties(Window xid, const std::string& title) {
        XStoreName(d_, xid, title.c_str());
        const std::string utf8 = utf8_text(title);
        XChangeProperty(d_, xid, atoms_["_NET_WM_NAME"], atoms_["UTF8_STRING"], 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
    }

    void set_state_property(const surface& s) {
        if (!s.above) {
            XDeleteProperty(d_, s.xid, atoms_["_NET_WM_STATE"]);
            return;
        }
        Atom above = atoms_["_NET_WM_STATE_ABOVE"];
        XChangeProperty(d_, s.xid, atoms_["_NET_WM_STATE"], XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&above), 1);
    }

    surface* get(window_handle window) {
        auto it = surfaces_.find(window);
        return it == surfaces_.end() ? nullptr : &it->second;
    }

    void define_cursor(Cursor c) {
        cursor_ = c;
        for (auto& [h, s] : surfaces_) {
            if (c == None) XUndefineCursor(d_, s.xid);
            else XDefineCursor(d_, s.xid, c);
        }
        XFlush(d_);
    }

    // The frames as one X cursor (None when the server refuses it). Xcursor wants
    // premultiplied alpha.
    Cursor load_image_cursor(const std::vector<cursor_frame>& frames) {
        XcursorImages* images = XcursorImagesCreate(static_cast<int>(frames.size()));
        if (!images) return None;
        for (const cursor_frame& f : frames) {
            XcursorImage* image = XcursorImageCreate(f.width, f.height);
            if (!image) break;
            image->xhot = static_cast<XcursorDim>(std::clamp(f.hotspot.x, 0, f.width - 1));
            image->yhot = static_cast<XcursorDim>(std::clamp(f.hotspot.y, 0, f.height - 1));
            image->delay = f.delay_ms;
            for (std::size_t i = 0; i < f.pixels.size(); ++i) image->pixels[i] = premultiplied(f.pixels[i]);
            images->images[images->nimage++] = image;
        }
        x_error = false;
        auto old = XSetErrorHandler(trap_errors);
        Cursor c = images->nimage == 0 ? None : XcursorImagesLoadCursor(d_, images);
        XSync(d_, False);
        XSetErrorHandler(old);
        XcursorImagesDestroy(images);
        if (x_error && c != None) {
            XFreeCursor(d_, c);
            c = None;
        }
        return c;
    }

    static XcursorPixel premultiplied(std::uint32_t argb) {
        const std::uint32_t a = argb >> 24;
        auto scale = [a](std::uint32_t v) { return (v * a + 127) / 255; };
        return a << 24 | scale(argb >> 16 & 0xFF) << 16 | scale(argb >> 8 & 0xFF) << 8 | scale(argb & 0xFF);
    }

    Cursor x_cursor(cursor_shape shape) {
        auto it = cursors_.find(shape);
        if (it != cursors_.end()) return it->second;
        auto t = cursor_table.find(shape);
        Cursor c = XCreateFontCursor(d_, t == cursor_table.end() ? XC_left_ptr : t->second);
        cursors_[shape] = c;
        return c;
    }

    // Waits for the server to finish reading the shared image before it is written again.
    // Its note has usually come long before: the next present comes a frame later.
    void wait_until_read(surface& s) {
        // Never blocks inside Xlib: a server that goes away meanwhile ends the wait (and the
        // program, in order), one that does not answer within a second is not waited for.
        completion_wanted want{shm_completion_, s.xid, s.backdrop_put};
        while (s.pending > 0 && !gone()) {
            XEvent e;
            if (XCheckIfEvent(d_, &e, is_completion_for, reinterpret_cast<XPointer>(&want))) {
                --s.pending;
                continue;
            }
            pollfd readable{ConnectionNumber(d_), POLLIN, 0};
            if (poll(&readable, 1, 1000) == 0) s.pending = 0;
        }
    }

    void drop_image(surface& s) {
        if (!s.image) return;
        if (s.shared) {
            if (!gone()) {
                XShmDetach(d_, &s.shm);
                XSync(d_, False);
            }
            s.pending = 0;  // the server is done with it; late notes find no surface
            XDestroyImage(s.image);
            shmdt(s.shm.shmaddr);
        } else {
            XDestroyImage(s.image);
        }
        s.image = nullptr;
        s.shared = false;
    }

    void make_image(surface& s, int width, int height) {
        drop_image(s);
        s.width = width, s.height = height;
        s.stale = {0, 0, width, height};
        if (width <= 0 || height <= 0) return;
        if (use_shm_ && make_shared_image(s)) return;
        s.image = XCreateImage(d_, visual_, depth_, ZPixmap, 0, nullptr, width, height, 32, 0);
        if (s.image) s.image->data = static_cast<char*>(std::calloc(s.image->bytes_per_line, height));
    }

    bool make_shared_image(surface& s) {
        s.image = XShmCreateImage(d_, visual_, depth_, ZPixmap, nullptr, &s.shm, s.width, s.height);
        if (!s.image) return false;
        s.shm.shmid = shmget(IPC_PRIVATE, s.image->bytes_per_line * s.height, IPC_CREAT | 0600);
        if (s.shm.shmid < 0) {
            XDestroyImage(s.image);
            s.image = nullptr;
            return false;
        }
        void* attached = shmat(s.shm.shmid, nullptr, 0);
        if (attached == reinterpret_cast<void*>(-1)) {
            // No shared image this time: a plain one does.
            shmctl(s.shm.shmid, IPC_RMID, nullptr);
            XDestroyImage(s.image);
            s.image = nullptr;
            return false;
        }
        s.shm.shmaddr = s.image->data = static_cast<char*>(attached);
        // The first present converts the whole image: its pages are made in one call, cheaper
        // than a fault for each.
        madvise(attached, static_cast<std::size_t>(s.image->bytes_per_line) * s.height, MADV_POPULATE_WRITE);
        s.shm.readOnly = False;
        x_error = false;
        auto old = XSetErrorHandler(trap_errors);
        XShmAttach(d_, &s.shm);
        XSync(d_, False);
        XSetErrorHandler(old);
        shmctl(s.shm.shmid, IPC_RMID, nullptr);  // freed when both sides detach
        if (x_error) {
            shmdt(s.shm.shmaddr);
            XDestroyImage(s.image);
            s.image = nullptr;
            use_shm_ = false;  // a remote server after all
            return false;
        }
        s.shared = true;
        return true;
    }

    // 24-bit BGR rows into the image, over one rectangle. Returns the part of it whose pixels
    // differ from what the image held (empty when none did).
    static rect convert(XImage& image, const pixel_view& frame, const rect& r) {
        const bool fast = image.bits_per_pixel == 32 && image.red_mask == 0xFF0000 &&
                          image.green_mask == 0x00FF00 && image.blue_mask == 0x0000FF &&
                          image.byte_order == LSBFirst;
        if (fast) return update_rgb32(frame, reinterpret_cast<std::uint32_t*>(image.data), image.bytes_per_line, r);
        rect changed;
        for (int y = r.top; y < r.bottom; ++y) {
            const unsigned char* src = frame.data + y * frame.stride + 3 * r.left;
            int first = -1, last = -1;
            for (int x = 0; x < r.width(); ++x, src += 3) {
                const unsigned long pixel = pixel_of(image, src[2], src[1], src[0]);
                if (XGetPixel(&image, r.left + x, y) == pixel) continue;
                XPutPixel(&image, r.left + x, y, pixel);
                if (first < 0) first = x;
                last = x;
            }
            if (first >= 0) changed = unite(changed, {r.left + first, y, r.left + last + 1, y + 1});
        }
        return changed;
    }

    static bool touches(const rect& a, const rect& b) {
        return !a.empty() && !b.empty() && a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    }
    static bool contains(const rect& outer, const rect& inner) {
        return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
               outer.bottom >= inner.bottom;
    }
    static rect unite(const rect& a, const rect& b) {
        if (a.empty()) return b;
        return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
    }

    static unsigned long channel(unsigned long mask, unsigned value) {
        if (!mask) return 0;
        int shift = 0;
        while (!((mask >> shift) & 1)) ++shift;
        int bits = 0;
        while ((mask >> (shift + bits)) & 1) ++bits;
        return (static_cast<unsigned long>(value >> (8 - std::min(bits, 8))) << shift) & mask;
    }
    static unsigned long pixel_of(const XImage& image, unsigned r, unsigned g, unsigned b) {
        return channel(image.red_mask, r) | channel(image.green_mask, g) | channel(image.blue_mask, b);
    }

    window_handle handle_of(Window xid) {
        auto it = by_xid_.find(xid);
        return it == by_xid_.end() ? 0 : it->second;
    }

    // The surface a shared put was made for: to its window or to its background picture.
    surface* completed_for(Drawable drawable) {
        if (auto h = handle_of(drawable)) return &surfaces_[h];
        for (auto& [handle, s] : surfaces_)
            if (s.backdrop_put == drawable) return &s;
        return nullptr;
    }

    // A hung clipboard owner is asked again after this long.
    static constexpr auto clip_give_up = std::chrono::seconds(10);

    void handle(XEvent& e) {
        if (use_shm_ && e.type == shm_completion_) {
            surface* s = completed_for(reinterpret_cast<XShmCompletionEvent&>(e).drawable);
            if (s && s->pending > 0) --s->pending;
            return;
        }
        switch (e.type) {
        case MotionNotify:
            modifiers_of(e.xmotion.state);
            input::mouse_move({e.xmotion.x_root, e.xmotion.y_root});
            break;
        case EnterNotify:
        case LeaveNotify:
            input::mouse_move({e.xcrossing.x_root, e.xcrossing.y_root});
            break;
        case ButtonPress:
        case ButtonRelease: on_button(e.xbutton); break;
        case KeyPress:
        case KeyRelease: on_key(e.xkey); break;
        // A keyboard with another layout: the keys' look-up follows it.
        case MappingNotify:
            XRefreshKeyboardMapping(&e.xmapping);
            break;
        case Expose:
            if (auto h = handle_of(e.xexpose.window)) {
                auto& s = surfaces_[h];
                s.stale = unite(s.stale, {e.xexpose.x, e.xexpose.y, e.xexpose.x + e.xexpose.width,
                                          e.xexpose.y + e.xexpose.height});
                input::expose(h, {e.xexpose.x, e.xexpose.y, e.xexpose.x + e.xexpose.width,
                                  e.xexpose.y + e.xexpose.height});
            }
            break;
        case ConfigureNotify:
            if (e.xconfigure.window == root_) {
                input::display_changed(e.xconfigure.width, e.xconfigure.height);
            } else if (auto h = handle_of(e.xconfigure.window)) {
                int x = 0, y = 0;
                Window child;
                XTranslateCoordinates(d_, e.xconfigure.window, root_, 0, 0, &x, &y, &child);
                input::moved(h, {x, y});
            }
            break;
        case MapNotify:
            if (e.xmap.window == focus_on_map_) {
                focus_on_map_ = 0;
                set_input_focus(e.xmap.window);
            }
            break;
        case FocusIn:
            if (auto h = handle_of(e.xfocus.window)) input::focus_in(h);
            break;
        // Keys released meanwhile (in another program, or while the window manager holds the
        // keyboard for a shortcut) come to no window of ours.
        case FocusOut:
            if (e.xfocus.detail != NotifyInferior && e.xfocus.detail != NotifyPointer) input::keyboard_lost();
            break;
        case ClientMessage: on_client_message(e.xclient); break;
        case PropertyNotify: drain_piece(e.xproperty); break;
        case SelectionNotify:
            if (e.xselection.requestor == clip_window_)
                drop_answer(e.xselection);
            else
                on_selection(e.xselection);
            break;
        default: break;
        }
    }

    // One request to the clipboard's owner. Its property tells its answer from the late
    // answers to earlier requests, and its time tells a refusal (which names no property).
    struct clip_request {
        Window owner = None;
        Atom target = None, property = None;
        Time time = CurrentTime;
        std::chrono::steady_clock::time_point asked;
    };

    clip_request ask_clipboard(Window owner, Atom target) {
        // The server's clock is 32 bits and wraps.
        Time time = input_time_;
        if (time != CurrentTime && static_cast<std::int32_t>(time - last_clip_time_) <= 0)
            time = (last_clip_time_ + 1) & 0xFFFFFFFF;
        if (time != CurrentTime) last_clip_time_ = time;
        static const char* const properties[] = {"ORVIX_CLIP0", "ORVIX_CLIP1", "ORVIX_CLIP2", "ORVIX_CLIP3"};
        next_clip_property_ = (next_clip_property_ + 1) % std::size(properties);
        const clip_request r{owner, target, atoms_[properties[next_clip_property_]], time,
                             std::chrono::steady_clock::now()};
        // Its property now holds this answer, no old transfer's pieces.
        if (draining_ == r.property) draining_ = None;
        XConvertSelection(d_, atoms_["CLIPBOARD"], target, r.property, clip_window_, time);
        XFlush(d_);
        return r;
    }

    bool answers(const XSelectionEvent& s, const clip_request& r) {
        if (s.requestor != clip_window_ || s.selection != atoms_["CLIPBOARD"] || s.target != r.target) return false;
        if (s.property != None) return s.property == r.property;
        return s.time == r.time || s.time == CurrentTime || r.time == CurrentTime;
    }

    // An answer nothing waits for: the data goes; its owner is alive again.
    void drop_answer(const XSelectionEvent& s) {
        if (unanswered_ && answers(s, *unanswered_)) unanswered_.reset();
        if (s.property != None) XDeleteProperty(d_, clip_window_, s.property);
    }

    // The owner's answer to `r` by the deadline; other events wait in Xlib's queue for
    // process_input.
    bool wait_for_answer(const clip_request& r, std::chrono::steady_clock::time_point deadline, XEvent& e) {
        return wait_on_clip_window(SelectionNotify, deadline, e, [&] {
            if (answers(e.xselection, r)) return true;
            drop_answer(e.xselection);
            return false;
        });
    }

    // Until `found` takes an event of this type to the clipboard's window, by the deadline.
    template <class F>
    bool wait_on_clip_window(int type, std::chrono::steady_clock::time_point deadline, XEvent& e, F found) {
        XFlush(d_);
        for (;;) {
            while (XCheckTypedWindowEvent(d_, clip_window_, type, &e))
                if (found()) return true;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (gone() || left.count() <= 0) return false;
            pollfd p{ConnectionNumber(d_), POLLIN, 0};
            poll(&p, 1, static_cast<int>(left.count()) + 1);
        }
    }

    // A paste keeps the first characters of a long text; the bytes read hold them in any
    // encoding.
    static constexpr std::size_t kept_characters = 1000;
    static constexpr std::size_t kept_bytes = 4 * kept_characters;

    struct property_value {
        Atom type = None;
        int format = 0;
        std::string bytes;       // at most `most` of them, 8-bit data only
        unsigned long left = 0;  // bytes not read
    };

    property_value read_property(Atom property, long most, bool remove) {
        property_value v;
        unsigned long count = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(d_, clip_window_, property, 0, (most + 3) / 4, remove ? True : False, AnyPropertyType,
                           &v.type, &v.format, &count, &v.left, &data);
        if (data && v.format == 8) v.bytes.assign(reinterpret_cast<char*>(data), count);
        if (data) XFree(data);
        return v;
    }

    // The text the owner wrote: UTF-8 or Latin-1 by its type, its first characters. Data of
    // another kind is nothing to paste.
    clipboard_content take_answer(const clip_request& r, std::chrono::milliseconds wait) {
        // The owner's writing of the answer was noted before the answer came: no piece.
        XEvent e;
        while (XCheckTypedWindowEvent(d_, clip_window_, PropertyNotify, &e)) drain_piece(e.xproperty);
        property_value v = read_property(r.property, kept_bytes, true);
        // Unread bytes keep the property: it goes, as the answer has been taken.
        if (v.left > 0) XDeleteProperty(d_, clip_window_, r.property);
        if (v.type == atoms_["INCR"]) {
            if (!take_pieces(r, wait, v.bytes)) return {clipboard_state::no_answer, {}};
        } else if (v.format != 8) {
            return {clipboard_state::unusable, {}};
        }
        const Atom type = v.type == atoms_["INCR"] ? r.target : v.type;
        if (type != atoms_["UTF8_STRING"] && type != XA_STRING) return {clipboard_state::unusable, {}};
        std::string text = type == XA_STRING ? latin1_as_utf8(v.bytes) : std::move(v.bytes);
        text.erase(character_start(text, kept_characters));
        return {clipboard_state::text, text};
    }

    // A large text in pieces (INCR): each piece is read and deleted, which asks the owner for
    // the next, until enough is read or an empty piece ends it. The pieces after that are
    // deleted unread as they come (handle), so that the owner's transfer ends in order. False
    // when the owner stopped sending for `wait`.
    bool take_pieces(const clip_request& r, std::chrono::milliseconds wait, std::string& bytes) {
        bytes.clear();
        for (;;) {
            if (!wait_for_piece(r.property, std::chrono::steady_clock::now() + wait)) {
                unanswered_ = r;
                draining_ = r.property;
                return false;
            }
            property_value piece = read_property(r.property, kept_bytes, true);
            if (piece.left > 0) XDeleteProperty(d_, clip_window_, r.property);
            if (piece.bytes.empty() && piece.left == 0) return true;
            bytes += piece.bytes;
            if (bytes.size() >= kept_bytes || piece.left > 0) {
                draining_ = r.property;
                XFlush(d_);
                return true;
            }
        }
    }

    bool wait_for_piece(Atom property, std::chrono::steady_clock::time_point deadline) {
        XEvent e;
        return wait_on_clip_window(PropertyNotify, deadline, e, [&] {
            if (e.xproperty.atom == property && e.xproperty.state == PropertyNewValue) return true;
            drain_piece(e.xproperty);
            return false;
        });
    }

    // A piece of a transfer no paste reads any more: deleted unread, until the empty last one.
    void drain_piece(const XPropertyEvent& p) {
        if (p.window != clip_window_ || p.atom != draining_ || p.state != PropertyNewValue) return;
        const property_value v = read_property(p.atom, 0, false);
        XDeleteProperty(d_, clip_window_, p.atom);
        if (v.left == 0) draining_ = None;
        XFlush(d_);
    }

    // Where the character after the first `n` starts (UTF-8), or the text's end.
    static std::size_t character_start(const std::string& text, std::size_t n) {
        for (std::size_t i = 0; i < text.size(); ++i)
            if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && n-- == 0) return i;
        return text.size();
    }

    static std::string latin1_as_utf8(const std::string& text) {
        std::string out;
        for (unsigned char c : text) out += utf8_of(c);
        return out;
    }

    // Shift, Control and Alt as the event found them: a release that came to another window
    // leaves none of them held.
    static void modifiers_of(unsigned state) {
        input::modifiers((state & ShiftMask) != 0, (state & ControlMask) != 0, (state & Mod1Mask) != 0);
    }

    void on_button(const XButtonEvent& b) {
        input_time_ = b.time;
        modifiers_of(b.state);
        input::mouse_move({b.x_root, b.y_root});
        if (b.button == Button4 || b.button == Button5) {
            if (b.type == ButtonPress) input::wheel(b.button == Button4 ? 120 : -120);
            return;
        }
        auto it = button_table.find(b.button);
        if (it != button_table.end()) input::button(it->second, b.type == ButtonPress);
    }

    void on_key(XKeyEvent& k) {
        input_time_ = k.time;
        modifiers_of(k.state);
        char text[8] = {};
        KeySym sym = 0;
        int n = XLookupString(&k, text, sizeof text, &sym, nullptr);
        int key = virtual_key_of(sym);
        const unsigned character = code_point_of(sym, text, n);
        if (!key && !character) return;
        if (!key) key = 0xFF;  // a character without a key of its own
        input::key(key, k.type == KeyPress, character);
    }

    void on_client_message(const XClientMessageEvent& c) {
        window_handle h = handle_of(c.window);
        if (c.message_type == wm_protocols_ && static_cast<Atom>(c.data.l[0]) == wm_delete_) {
            if (h) input::close_request(h);
        } else if (c.message_type == atoms_["XdndEnter"]) {
            drag_source_ = static_cast<Window>(c.data.l[0]);
        } else if (c.message_type == atoms_["XdndPosition"]) {
            drag_source_ = static_cast<Window>(c.data.l[0]);
            drop_at_ = {static_cast<int>((c.data.l[2] >> 16) & 0xFFFF), static_cast<int>(c.data.l[2] & 0xFFFF)};
            reply_dnd(c.window, atoms_["XdndStatus"], 1);
        } else if (c.message_type == atoms_["XdndDrop"]) {
            drag_source_ = static_cast<Window>(c.data.l[0]);
            drop_window_ = c.window;
            XConvertSelection(d_, atoms_["XdndSelection"], atoms_["text/uri-list"], atoms_["ORVIX_DROP"],
                              c.window, static_cast<Time>(c.data.l[2]));
        }
    }

    void reply_dnd(Window ours, Atom type, long accepted) {
        if (!drag_source_) return;
        XClientMessageEvent r{};
        r.type = ClientMessage;
        r.display = d_;
        r.window = drag_source_;
        r.message_type = type;
        r.format = 32;
        r.data.l[0] = static_cast<long>(ours);
        r.data.l[1] = accepted;
        r.data.l[4] = accepted ? static_cast<long>(atoms_["XdndActionCopy"]) : 0;
        if (type == atoms_["XdndFinished"]) r.data.l[2] = r.data.l[4];
        XSendEvent(d_, drag_source_, False, NoEventMask, reinterpret_cast<XEvent*>(&r));
        XFlush(d_);
    }

    void on_selection(const XSelectionEvent& s) {
        if (s.property != atoms_["ORVIX_DROP"]) {
            reply_dnd(drop_window_, atoms_["XdndFinished"], 0);
            return;
        }
        Atom type;
        int format;
        unsigned long count = 0, left = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(d_, s.requestor, s.property, 0, 1 << 20, True, AnyPropertyType, &type,
                           &format, &count, &left, &data);
        std::string text(data ? reinterpret_cast<char*>(data) : "", count);
        if (data) XFree(data);
        auto paths = decode_uri_list(text);
        if (!paths.empty()) input::drop(drop_at_, paths);
        reply_dnd(drop_window_, atoms_["XdndFinished"], paths.empty() ? 0 : 1);
    }

    Display* d_;
    int screen_ = 0, depth_ = 24;
    Window root_ = 0;
    Visual* visual_ = nullptr;
    bool use_shm_ = false, has_shape_ = false;
    int shm_completion_ = -1;
    std::size_t presents_ = 0, puts_ = 0;
    Atom wm_delete_, wm_protocols_, motif_hints_;
    std::map<std::string, Atom> atoms_;
    std::map<window_handle, surface> surfaces_;
    std::map<Window, window_handle> by_xid_;
    std::map<cursor_shape, Cursor> cursors_;
    std::map<cursor_handle, Cursor> image_cursors_;  // None: the server refused it
    Cursor cursor_ = None;                           // shown on every surface
    std::vector<long> icon_;  // the _NET_WM_ICON property, empty without an icon
    Window drag_source_ = 0, drop_window_ = 0;
    Window clip_window_ = 0;         // unmapped; receives the clipboard's text
    std::optional<clip_request> unanswered_;  // the last paste's, while its owner keeps it
    Atom draining_ = None;                    // the property of pieces no paste reads any more
    Time last_clip_time_ = CurrentTime;
    std::size_t next_clip_property_ = 0;
    Time input_time_ = CurrentTime;  // of the last key or button, for selection requests
    Window focus_on_map_ = 0;        // a dialog that asked for the keyboard before it was mapped
    point drop_at_;
    std::chrono::steady_clock::time_point start_;
};

}  // namespace

std::unique_ptr<backend> make_x11_backend(std::string& why) {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) {
        why = "DISPLAY is not set";
        return nullptr;
    }
    Display* d = XOpenDisplay(name);
    if (!d) {
        why = std::string("cannot open the X display \"") + name + "\"";
        return nullptr;
    }
    return std::make_unique<x11_backend>(d);
}

}  // namespace platform::detail

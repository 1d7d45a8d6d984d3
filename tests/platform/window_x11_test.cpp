// The X11 backend under a private Xvfb: a shaped window's pixels read back from the server,
// X input turned into messages, and a file dropped through XDND.
#include <gtest/gtest.h>
// After gtest: Xlib defines macros such as None and Bool.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/screen.h"
#include "platform/window.h"
#include "tests/support/xvfb.h"

namespace {

using namespace platform;

std::vector<unsigned> seen_;
std::vector<std::string> dropped_;

lresult proc(window_handle window, unsigned id, wparam w, lparam l) {
    seen_.push_back(id);
    if (id == msg::drop_files) {
        for (unsigned i = 0; i < drop_file_count(w); ++i) dropped_.push_back(drop_file(w, i));
        drop_finish(w);
    }
    return default_window_proc(window, id, w, l);
}

void pump_for(int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    message m;
    while (std::chrono::steady_clock::now() < end) {
        while (peek_message(m)) {
            translate_message(m);
            dispatch_message(m);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

unsigned long read_pixel(Display* d, int x, int y) {
    XImage* img = XGetImage(d, DefaultRootWindow(d), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!img) return 0xDEADBEEF;
    unsigned long p = XGetPixel(img, 0, 0) & 0xFFFFFF;
    XDestroyImage(img);
    return p;
}

Window x_window_at(Display* d, int x, int y) {
    Window root = DefaultRootWindow(d), child = 0;
    int cx, cy;
    XTranslateCoordinates(d, root, root, x, y, &cx, &cy, &child);
    return child;
}

void send_client(Display* d, Window to, const char* type, long l0, long l1, long l2, long l3, long l4) {
    XClientMessageEvent c{};
    c.type = ClientMessage;
    c.window = to;
    c.message_type = XInternAtom(d, type, False);
    c.format = 32;
    c.data.l[0] = l0, c.data.l[1] = l1, c.data.l[2] = l2, c.data.l[3] = l3, c.data.l[4] = l4;
    XSendEvent(d, to, False, NoEventMask, reinterpret_cast<XEvent*>(&c));
    XFlush(d);
}

// A press of the left button at (x, y) in window `to`, which lies at (left, top) on the screen,
// as the server would send it.
void send_left_press(Display* d, Window to, int x, int y, int left, int top) {
    XButtonEvent b{};
    b.type = ButtonPress;
    b.window = to;
    b.root = DefaultRootWindow(d);
    b.x = x, b.y = y, b.x_root = left + x, b.y_root = top + y;
    b.button = Button1;
    b.same_screen = True;
    XSendEvent(d, to, False, ButtonPressMask, reinterpret_cast<XEvent*>(&b));
}

// A private server for the backend under test, and a second connection that looks at it.
struct x_session {
    orvix::test::xvfb server;
    Display* peer = nullptr;

    ::testing::AssertionResult open() {
        if (!server.running()) return ::testing::AssertionFailure() << "Xvfb did not start";
        setenv("DISPLAY", server.name().c_str(), 1);
        setenv("ORVIX_DISPLAY", "x11", 1);
        if (backend_name() != "x11") return ::testing::AssertionFailure() << "backend " << backend_name();
        peer = XOpenDisplay(server.name().c_str());
        if (!peer) return ::testing::AssertionFailure() << "no second connection";
        return ::testing::AssertionSuccess();
    }
    ~x_session() {
        if (peer) XCloseDisplay(peer);
    }
};

// Runs in a fresh process (threadsafe death test), before anything opened the window system;
// a connection begun beside the start fails where the window system opens, not before.
TEST(x11_backend, without_a_display_the_program_stops_with_a_clear_message) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const bool begun_early : {false, true}) {
        SCOPED_TRACE(begun_early);
        EXPECT_EXIT(
            {
                unsetenv("DISPLAY");
                unsetenv("ORVIX_DISPLAY");
                if (begun_early) begin_opening_window_system();
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                std::fputs("opening\n", stderr);
                open_window_system();
            },
            ::testing::ExitedWithCode(1), "opening\n(.|\n)*no display: DISPLAY is not set");
    }
}

// A connection begun beside the start is the one the windows are made on.
TEST(x11_backend, a_connection_begun_early_serves_the_windows) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            orvix::test::xvfb server;
            if (!server.running()) _exit(2);
            setenv("DISPLAY", server.name().c_str(), 1);
            setenv("ORVIX_DISPLAY", "x11", 1);
            begin_opening_window_system();
            open_window_system();
            register_class({"early", 0, default_window_proc, 0, 0});
            const auto w = create_window(0, "early", "Early", ws::popup, 10, 10, 50, 50, 0);
            show_window(w, show_command::show);
            const bool ok = backend_name() == "x11" && w && is_window_visible(w);
            std::fputs(ok ? "served\n" : "not served\n", stderr);
            server.kill();  // it would hold the test's output open
            _exit(ok ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "served");
}

// Runs in a fresh process: the window system is opened on a server that is then killed.
TEST(x11_backend, a_lost_display_ends_the_message_loop) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto run = [] {
        alarm(20);  // a hang fails the test instead of holding up the suite
        orvix::test::xvfb server;
        if (!server.running()) _exit(2);
        setenv("DISPLAY", server.name().c_str(), 1);
        setenv("ORVIX_DISPLAY", "x11", 1);
        register_class({"lost", 0, default_window_proc, 0, 0});
        auto w = create_window(0, "lost", "Lost", ws::popup, 10, 10, 50, 50, 0);
        show_window(w, show_command::show);
        set_timer(w, 1, 40);
        pump_for(100);
        server.kill();
        message m;
        while (get_message(m)) dispatch_message(m);
        // What shutdown does with the windows must not touch the dead connection.
        destroy_window(w);
        pump_for(50);
        _exit(m.id == msg::quit ? 7 : 3);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(7), "connection to the X display was lost");
}

TEST(x11_backend, shows_a_shaped_window_takes_input_and_accepts_a_drop) {
    x_session x;
    ASSERT_TRUE(x.open());
    Display* peer = x.peer;
    EXPECT_EQ(screen_width(), 1024);

    register_class({"smoke", cs::double_clicks, proc, 0, 0});
    auto w = create_window(0, "smoke", "Smoke", ws::popup, 100, 100, 200, 100, 0);
    ASSERT_NE(w, 0u);
    drag_accept_files(w, true);
    std::vector<unsigned char> red(row_bytes(200) * 100);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) red[y * row_bytes(200) + 3 * x + 2] = 0xFF;
    blit_to_window(w, {red.data(), 200, 100, row_bytes(200)}, 0, 0, 200, 100, 0, 0);
    // A triangle: the lower right corner is not ours.
    set_window_region(w, {{0, 0}, {200, 0}, {0, 100}}, false);
    show_window(w, show_command::show);
    pump_for(300);

    EXPECT_EQ(read_pixel(peer, 105, 105), 0xFF0000u);
    EXPECT_EQ(read_pixel(peer, 295, 195), 0x000000u);  // shaped away: the black root shows

    // A button press on our window, as the server would send it.
    Window xid = x_window_at(peer, 105, 105);
    ASSERT_NE(xid, 0u);
    send_left_press(peer, xid, 5, 5, 100, 100);
    XFlush(peer);
    pump_for(200);
    EXPECT_NE(std::find(seen_.begin(), seen_.end(), msg::left_down), seen_.end());

    // XDND: enter, position, drop; we own the selection with a uri-list.
    Window source = XCreateSimpleWindow(peer, DefaultRootWindow(peer), 0, 0, 1, 1, 0, 0, 0);
    Atom selection = XInternAtom(peer, "XdndSelection", False);
    Atom uri_list = XInternAtom(peer, "text/uri-list", False);
    XSetSelectionOwner(peer, selection, source, CurrentTime);
    send_client(peer, xid, "XdndEnter", source, 5L << 24, uri_list, 0, 0);
    send_client(peer, xid, "XdndPosition", source, 0, (110L << 16) | 110, CurrentTime,
                XInternAtom(peer, "XdndActionCopy", False));
    send_client(peer, xid, "XdndDrop", source, 0, CurrentTime, 0, 0);
    const std::string list = "file:///home/ann/My%20Music/a.mp3\r\nfile:///tmp/b.wav\r\n";
    bool finished = false;
    for (int i = 0; i < 200 && !finished; ++i) {
        pump_for(10);
        while (XPending(peer)) {
            XEvent e;
            XNextEvent(peer, &e);
            if (e.type == SelectionRequest) {
                auto& r = e.xselectionrequest;
                XChangeProperty(peer, r.requestor, r.property, uri_list, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(list.data()), list.size());
                XSelectionEvent s{};
                s.type = SelectionNotify;
                s.requestor = r.requestor, s.selection = r.selection, s.target = r.target;
                s.property = r.property, s.time = r.time;
                XSendEvent(peer, r.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&s));
                XFlush(peer);
            } else if (e.type == ClientMessage &&
                       e.xclient.message_type == XInternAtom(peer, "XdndFinished", False)) {
                finished = true;
            }
        }
    }
    EXPECT_TRUE(finished);
    EXPECT_EQ(dropped_, (std::vector<std::string>{"/home/ann/My Music/a.mp3", "/tmp/b.wav"}));

    // Always on top: the window manager's "above" state, set before the window is shown.
    auto tip = create_window(0, "smoke", "Tip", ws::popup, 300, 300, 20, 20, 0);
    ASSERT_TRUE(set_window_topmost(tip, true));
    pump_for(50);
    auto above_state = [&](Window xid) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, left = 0;
        unsigned char* data = nullptr;
        bool above = false;
        if (XGetWindowProperty(peer, xid, XInternAtom(peer, "_NET_WM_STATE", False), 0, 16, False, XA_ATOM, &type,
                               &format, &count, &left, &data) == Success && data) {
            for (unsigned long i = 0; i < count; ++i)
                above |= reinterpret_cast<Atom*>(data)[i] == XInternAtom(peer, "_NET_WM_STATE_ABOVE", False);
            XFree(data);
        }
        return above;
    };
    show_window(tip, show_command::show);
    pump_for(100);
    Window tip_xid = x_window_at(peer, 305, 305);
    ASSERT_NE(tip_xid, 0u);
    EXPECT_TRUE(above_state(tip_xid));
    set_window_topmost(tip, false);
    show_window(tip, show_command::hide);
    show_window(tip, show_command::show);
    pump_for(100);
    EXPECT_FALSE(above_state(x_window_at(peer, 305, 305)));
    destroy_window(tip);

    destroy_window(w);
    pump_for(50);
}

std::string title_at(Display* d, int x, int y) {
    char* name = nullptr;
    std::string title;
    // Nothing mapped there yet: asking for the name of window 0 would end the test.
    const Window at = x_window_at(d, x, y);
    if (at == 0) return title;
    if (XFetchName(d, at, &name) && name) title = name;
    if (name) XFree(name);
    return title;
}

// What the display shows in front is what takes the clicks: a box kept in front stays over a
// popup shown after it; and a pointer that leaves our windows is seen leaving them.
TEST(x11_backend, stacks_the_windows_as_the_window_system_does_and_sees_the_pointer_leave) {
    x_session x;
    ASSERT_TRUE(x.open());
    Display* peer = x.peer;
    register_class({"stack", 0, proc, 0, 0});
    auto owner = create_window(0, "stack", "Owner", ws::popup | ws::visible, 100, 100, 200, 200, 0);
    auto box = create_window(ws_ex::topmost, "stack", "Box", ws::popup | ws::visible, 120, 120, 100, 100, owner);
    auto tip = create_window(0, "stack", "Tip", ws::popup, 150, 150, 100, 100, owner);
    show_window(tip, show_command::show);
    EXPECT_EQ(window_from_point({160, 160}), box);
    // The server takes the requests of our connection in its own time: look until it has.
    const auto until = [](const std::function<bool()>& done) {
        for (int i = 0; i < 150 && !done(); ++i) pump_for(20);
        return done();
    };
    std::string front;
    EXPECT_TRUE(until([&] { return (front = title_at(peer, 160, 160) + "," + title_at(peer, 240, 240)) == "Box,Tip"; }))
        << front;

    const std::pair<int, int> path[] = {{110, 110}, {500, 500}, {160, 160}, {5, 5}};
    for (const auto& [x_to, y_to] : path) {
        SCOPED_TRACE(std::to_string(x_to) + "," + std::to_string(y_to));
        XTestFakeMotionEvent(peer, -1, x_to, y_to, CurrentTime);
        XFlush(peer);
        point p;
        EXPECT_TRUE(until([&] { return get_cursor_pos(p) && p.x == x_to && p.y == y_to; })) << p.x << "," << p.y;
    }
    EXPECT_EQ(window_from_point({5, 5}), 0u);
    destroy_window(owner);
    pump_for(50);
}

// What the server shows is what was drawn: a whole window of odd width (padded rows), a part
// of it, and a child window over it, composed with the parent.
TEST(x11_backend, the_screen_shows_the_drawn_pixels_whole_in_part_and_under_a_child) {
    x_session x;
    ASSERT_TRUE(x.open());
    Display* peer = x.peer;

    constexpr int left = 200, top = 150, width = 37, height = 21;
    std::vector<std::uint32_t> model(width * height);  // 0xRRGGBB, as the window should show
    auto pattern = [](int x, int y, int seed) {
        return static_cast<std::uint32_t>((x * 73 + y * 151 + seed * 0x9E3779) * 2654435761u) & 0xFFFFFF;
    };
    // Pixels of `seed` as a bitmap of w x h with padded rows.
    auto bitmap = [&](int w, int h, int seed) {
        std::vector<unsigned char> px(row_bytes(w) * h, 0xEE);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::uint32_t c = pattern(x, y, seed);
                px[y * row_bytes(w) + 3 * x] = c & 0xFF;
                px[y * row_bytes(w) + 3 * x + 1] = (c >> 8) & 0xFF;
                px[y * row_bytes(w) + 3 * x + 2] = c >> 16;
            }
        return px;
    };
    auto paint = [&](window_handle to, int dx, int dy, int w, int h, int seed, bool in_model) {
        auto px = bitmap(w, h, seed);
        blit_to_window(to, {px.data(), w, h, row_bytes(w)}, dx, dy, w, h, 0, 0);
        if (in_model)
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) model[(dy + y) * width + dx + x] = pattern(x, y, seed);
    };
    // The first pixel where the server differs from the model, after pumping a while for it.
    auto mismatch = [&]() -> std::string {
        std::string found;
        for (int tries = 0; tries < 100; ++tries) {
            pump_for(20);
            XImage* img = XGetImage(peer, DefaultRootWindow(peer), left, top, width, height, AllPlanes, ZPixmap);
            if (!img) return "no image";
            found.clear();
            for (int y = 0; y < height && found.empty(); ++y)
                for (int x = 0; x < width && found.empty(); ++x)
                    if (const auto p = XGetPixel(img, x, y) & 0xFFFFFF; p != model[y * width + x])
                        found = "pixel " + std::to_string(x) + "," + std::to_string(y) + " is " + std::to_string(p) +
                                ", not " + std::to_string(model[y * width + x]);
            XDestroyImage(img);
            if (found.empty()) break;
        }
        return found;
    };

    register_class({"pixels", 0, proc, 0, 0});
    auto w = create_window(0, "pixels", "Pixels", ws::popup, left, top, width, height, 0);
    paint(w, 0, 0, width, height, 1, true);
    show_window(w, show_command::show);
    EXPECT_EQ(mismatch(), "") << "whole";
    paint(w, 11, 5, 13, 7, 2, true);
    EXPECT_EQ(mismatch(), "") << "a part";

    // A child drawn over the parent; the parent drawn anew stays beneath it.
    auto child = create_window(0, "pixels", "", ws::child, 20, 3, 9, 11, w);
    paint(child, 0, 0, 9, 11, 3, false);
    show_window(child, show_command::show);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 9; ++x) model[(3 + y) * width + 20 + x] = pattern(x, y, 3);
    EXPECT_EQ(mismatch(), "") << "a child shown";
    auto beneath = model;
    paint(w, 0, 0, width, height, 4, true);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 9; ++x) {
            beneath[(3 + y) * width + 20 + x] = model[(3 + y) * width + 20 + x];
            model[(3 + y) * width + 20 + x] = pattern(x, y, 3);
        }
    EXPECT_EQ(mismatch(), "") << "the parent drawn under the child";
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 9; ++x) model[(3 + y) * width + 20 + x] = beneath[(3 + y) * width + 20 + x];
    show_window(child, show_command::hide);
    EXPECT_EQ(mismatch(), "") << "the child hidden";

    destroy_window(w);
    pump_for(50);
}

// The loop sleeps on the display, its timers and its events together; what it sends to the
// server is only what changed on screen.
// A window that comes up shows its picture from the moment it is on the screen: the display
// has it before the window is mapped, not from the program's next present.
TEST(x11_backend, a_window_that_comes_up_shows_its_picture_at_once) {
    x_session x;
    ASSERT_TRUE(x.open());
    Display* peer = x.peer;

    register_class({"quick", 0, proc, 0, 0});
    constexpr int left = 60, top = 70, width = 48, height = 24;
    const auto w = create_window(0, "quick", "Quick", ws::popup, left, top, width, height, 0);
    std::vector<unsigned char> px(row_bytes(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned char* p = px.data() + y * row_bytes(width) + 3 * x;
            p[0] = 0x30, p[1] = x < width / 2 ? 0xC0 : 0x10, p[2] = 0x50;  // blue, green, red
        }
    blit_to_window(w, {px.data(), width, height, row_bytes(width)}, 0, 0, width, height, 0, 0);
    show_window(w, show_command::show);
    // No message is taken from here on: the program presents nothing more.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (x_window_at(peer, left + 1, top + 1) == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_NE(x_window_at(peer, left + 1, top + 1), 0u) << "the window never came up";
    EXPECT_EQ(read_pixel(peer, left + 1, top + 1), 0x50C030u);
    EXPECT_EQ(read_pixel(peer, left + width - 2, top + height - 2), 0x501030u);
    destroy_window(w);
    pump_for(50);
}

TEST(x11_backend, sends_only_changed_pixels_and_sleeps_until_a_timer_or_a_post) {
    x_session x;
    ASSERT_TRUE(x.open());
    Display* peer = x.peer;

    register_class({"quiet", 0, proc, 0, 0});
    auto w = create_window(0, "quiet", "Quiet", ws::popup, 40, 40, 64, 32, 0);
    auto fill = [&](unsigned char blue, unsigned char red, int x0, int width) {
        std::vector<unsigned char> px(row_bytes(64) * 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x) {
                px[y * row_bytes(64) + 3 * x] = x >= x0 && x < x0 + width ? blue : 0x20;
                px[y * row_bytes(64) + 3 * x + 2] = red;
            }
        blit_to_window(w, {px.data(), 64, 32, row_bytes(64)}, 0, 0, 64, 32, 0, 0);
    };
    fill(0x20, 0x80, 0, 0);
    show_window(w, show_command::show);
    pump_for(200);
    EXPECT_EQ(read_pixel(peer, 50, 50), 0x800020u);

    // The same pixels drawn again: nothing goes to the server.
    const std::size_t before = display_image_puts();
    for (int i = 0; i < 5; ++i) {
        fill(0x20, 0x80, 0, 0);
        pump_for(10);
    }
    EXPECT_EQ(display_image_puts(), before);

    // One column changes: it is sent and shows, the rest stays.
    fill(0xFF, 0x80, 10, 1);
    pump_for(50);
    EXPECT_EQ(display_image_puts(), before + 1);
    EXPECT_EQ(read_pixel(peer, 50, 50), 0x8000FFu);
    EXPECT_EQ(read_pixel(peer, 51, 50), 0x800020u);

    // Hidden and shown again, the server lost the pixels: they are sent again whole.
    show_window(w, show_command::hide);
    pump_for(50);
    show_window(w, show_command::show);
    pump_for(200);
    EXPECT_GT(display_image_puts(), before + 1);
    EXPECT_EQ(read_pixel(peer, 50, 50), 0x8000FFu);
    EXPECT_EQ(read_pixel(peer, 60, 60), 0x800020u);

    // Timers of two periods fire in the order they fall due while the loop sleeps between.
    std::vector<std::pair<std::uint32_t, wparam>> fired;  // due time, timer
    set_timer(w, 1, 20);
    set_timer(w, 2, 50);
    message m;
    while (fired.size() < 8 && get_message(m))
        if (m.id == msg::timer) fired.push_back({m.time, m.w});
    kill_timer(w, 1);
    kill_timer(w, 2);
    const auto ones = std::count_if(fired.begin(), fired.end(), [](auto& f) { return f.second == 1; });
    EXPECT_GE(ones, 5);
    EXPECT_LT(ones, 8);
    EXPECT_TRUE(std::is_sorted(fired.begin(), fired.end(), [](auto& a, auto& b) { return a.first < b.first; }));

    // No timer left: a post from another thread wakes the sleeping loop.
    std::thread poster([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        post_message(w, msg::user + 9, 0, 0);
    });
    while (get_message(m) && m.id != msg::user + 9) dispatch_message(m);
    poster.join();
    EXPECT_EQ(m.id, msg::user + 9);

    destroy_window(w);
    pump_for(50);
}

// Input that reaches the program while it waits for the display to take a picture is handed
// on at once, not when the display next sends something (here: nothing more, no timer).
TEST(x11_backend, a_click_that_comes_while_a_picture_is_taken_is_not_held_back) {
    x_session x;
    ASSERT_TRUE(x.open());
    Display* peer = x.peer;
    register_class({"busy", 0, proc, 0, 0});
    auto w = create_window(0, "busy", "Busy", ws::popup, 40, 40, 64, 32, 0);
    std::vector<unsigned char> px(row_bytes(64) * 32);
    const auto draw = [&](unsigned char value) {
        std::fill(px.begin(), px.end(), value);
        blit_to_window(w, {px.data(), 64, 32, row_bytes(64)}, 0, 0, 64, 32, 0, 0);
    };
    draw(0x10);
    show_window(w, show_command::show);
    pump_for(200);
    const Window xid = x_window_at(peer, 50, 50);
    ASSERT_NE(xid, 0u);

    // The display takes no picture while another program holds it: one is sent and still
    // awaited when the next is ready, so the loop's next present waits for the display.
    XGrabServer(peer);
    XSync(peer, False);
    const std::size_t puts = display_image_puts();
    draw(0x20);
    message m;
    peek_message(m, 0, false);
    ASSERT_EQ(display_image_puts(), puts + 1);
    draw(0x30);
    // Meanwhile a click comes, and then the display lets go.
    std::thread display([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        send_left_press(peer, xid, 5, 5, 40, 40);
        XSync(peer, False);
        XUngrabServer(peer);
        XFlush(peer);
    });
    // Only a late post would wake a loop that held the click back.
    std::thread late([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        post_message(w, msg::user + 9, 0, 0);
    });
    while (get_message(m) && m.id != msg::left_down && m.id != msg::user + 9) dispatch_message(m);
    EXPECT_EQ(m.id, msg::left_down) << "the click came only with the next wake-up";
    display.join();
    late.join();
    destroy_window(w);
    pump_for(50);
}

// A key the program saw go down and whose release went elsewhere (to another program's window,
// or to one that held the keyboard for a moment, as a window manager does for its shortcuts)
// is not held for ever: the next key is a plain key, not one with Alt.
TEST(x11_backend, a_key_released_while_another_window_had_the_keyboard_is_not_held) {
    x_session x;
    ASSERT_TRUE(x.open());
    Display* peer = x.peer;
    register_class({"keys", 0, proc, 0, 0});
    const auto w = create_window(0, "keys", "Keys", ws::popup, 20, 20, 80, 40, 0);
    show_window(w, show_command::show);
    pump_for(200);
    const Window other = XCreateSimpleWindow(peer, DefaultRootWindow(peer), 200, 200, 40, 40, 0, 0, 0);
    XMapWindow(peer, other);
    XSync(peer, False);
    const auto key = [&](KeySym sym, bool down) {
        XTestFakeKeyEvent(peer, XKeysymToKeycode(peer, sym), down ? True : False, CurrentTime);
        XSync(peer, False);
    };
    struct row {
        const char* name;
        std::function<void()> take, give_back;
    };
    const row rows[] = {
        {"another program's window",
         [&] {
             XSetInputFocus(peer, other, RevertToParent, CurrentTime);
             XSync(peer, False);
         },
         [&] { set_foreground_window(w); }},
        {"a grab of the keyboard",
         [&] {
             XGrabKeyboard(peer, other, False, GrabModeAsync, GrabModeAsync, CurrentTime);
             XSync(peer, False);
         },
         [&] {
             XUngrabKeyboard(peer, CurrentTime);
             XSync(peer, False);
         }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        set_foreground_window(w);
        pump_for(100);
        key(XK_Alt_L, true);
        key(XK_a, true);
        pump_for(100);
        ASSERT_TRUE(key_down(vk::alt));
        r.take();
        pump_for(100);
        key(XK_a, false);
        key(XK_Alt_L, false);
        r.give_back();
        pump_for(100);
        EXPECT_FALSE(key_down(vk::alt));
        EXPECT_FALSE(key_down('A'));
        seen_.clear();
        key(XK_Escape, true);
        key(XK_Escape, false);
        pump_for(100);
        EXPECT_NE(std::find(seen_.begin(), seen_.end(), msg::key_down), seen_.end());
        EXPECT_EQ(std::find(seen_.begin(), seen_.end(), msg::sys_key_down), seen_.end());
    }
    destroy_window(w);
    pump_for(50);
}

}  // namespace

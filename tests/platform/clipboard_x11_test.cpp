// Pasting from another program's clipboard under a private Xvfb: the owner's text arrives as
// UTF-8 or is reported unusable, a hung owner holds the window once for a run of pastes, and
// a late answer never passes for the answer to a later paste.
#include <gtest/gtest.h>
// After gtest: Xlib defines macros such as None and Bool.
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/window.h"
#include "tests/support/eventually.h"
#include "tests/support/x_clipboard.h"
#include "tests/support/xvfb.h"

namespace {

using namespace platform;
using namespace std::chrono_literals;
using orvix::test::x_clipboard;
using steady = std::chrono::steady_clock;

struct x11_clipboard_test : ::testing::Test {
    orvix::test::xvfb server;

    void SetUp() override {
        ASSERT_TRUE(server.running()) << "Xvfb did not start";
        setenv("DISPLAY", server.name().c_str(), 1);
        setenv("ORVIX_DISPLAY", "x11", 1);
        ASSERT_EQ(backend_name(), "x11");
    }
    std::unique_ptr<x_clipboard> owner(x_clipboard::offers offered,
                                       x_clipboard::replies how = x_clipboard::replies::at_once) {
        auto o = std::make_unique<x_clipboard>(server.name(), std::move(offered), how);
        EXPECT_TRUE(o->owned());
        return o;
    }
};

std::string repeated(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

long long ms_since(steady::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(steady::now() - start).count();
}

TEST_F(x11_clipboard_test, a_paste_takes_the_owners_text_as_utf8_or_finds_none_usable) {
    struct row {
        const char* name;
        x_clipboard::offers offered;
        clipboard_state state;
        std::string text;
    };
    const std::string png = "\x89PNG\r\n\x1A\n";
    const row rows[] = {
        {"UTF-8 first",
         {{"STRING", "cafe"}, {"UTF8_STRING", "caf\xC3\xA9 \xE2\x82\xAC"}},
         clipboard_state::text,
         "caf\xC3\xA9 \xE2\x82\xAC"},
        {"Latin-1 is text too", {{"STRING", "caf\xE9"}}, clipboard_state::text, "caf\xC3\xA9"},
        {"bytes that are no UTF-8", {{"UTF8_STRING", "caf\xE9"}}, clipboard_state::unusable, ""},
        {"a zero", {{"UTF8_STRING", std::string("ab\0cd", 5)}}, clipboard_state::unusable, ""},
        {"a picture only", {{"image/png", png}}, clipboard_state::unusable, ""},
        {"every target refused", {}, clipboard_state::unusable, ""},
        {"an empty text", {{"UTF8_STRING", ""}}, clipboard_state::empty, ""},
        {"a long text: its first 1000 characters",
         {{"UTF8_STRING", repeated("\xC3\xA9", 3000)}},
         clipboard_state::text,
         repeated("\xC3\xA9", 1000)},
        {"a long Latin-1 text too",
         {{"STRING", std::string(5000, '\xE9')}},
         clipboard_state::text,
         repeated("\xC3\xA9", 1000)},
    };
    set_clipboard_wait(5000);
    EXPECT_EQ(clipboard_text().state, clipboard_state::empty) << "nothing copied yet";
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        auto o = owner(r.offered);
        const auto start = steady::now();
        const clipboard_content c = clipboard_text();
        EXPECT_EQ(c.state, r.state);
        EXPECT_EQ(c.text, r.text);
        EXPECT_LT(ms_since(start), 2000) << "an answer or a refusal ends the wait";
    }
}

// Ctrl+V as the X server sends it to the window.
void send_ctrl_v(Display* d, Window to, int count) {
    for (int i = 0; i < count; ++i) {
        XKeyEvent k{};
        k.type = KeyPress;
        k.display = d;
        k.window = to;
        k.root = DefaultRootWindow(d);
        k.time = 1000 + i;
        k.state = ControlMask;
        k.keycode = XKeysymToKeycode(d, XK_v);
        k.same_screen = True;
        XSendEvent(d, to, False, KeyPressMask, reinterpret_cast<XEvent*>(&k));
    }
    XFlush(d);
}

std::vector<clipboard_state> pasted_;

lresult paste_on_ctrl_v(window_handle window, unsigned id, wparam w, lparam l) {
    if (id == msg::character && w == 0x16) pasted_.push_back(clipboard_text().state);
    return default_window_proc(window, id, w, l);
}

Window x_window_at(Display* d, int x, int y) {
    Window root = DefaultRootWindow(d), child = 0;
    int cx, cy;
    XTranslateCoordinates(d, root, root, x, y, &cx, &cy, &child);
    return child;
}

// Served until `done`, at most `limit`.
bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = steady::now() + limit;
    message m;
    while (!done()) {
        if (steady::now() > end) return false;
        while (peek_message(m)) {
            translate_message(m);
            dispatch_message(m);
        }
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

TEST_F(x11_clipboard_test, ten_pastes_from_a_hung_owner_hold_the_window_for_one_wait) {
    constexpr int wait_ms = 300;
    set_clipboard_wait(wait_ms);
    register_class({"paste", 0, paste_on_ctrl_v, 0, 0});
    const window_handle w = create_window(0, "paste", "Paste", ws::popup | ws::visible, 10, 10, 50, 50, 0);
    ASSERT_NE(w, 0u);
    set_focus(w);
    Display* peer = XOpenDisplay(server.name().c_str());
    ASSERT_NE(peer, nullptr);
    Window xid = 0;
    ASSERT_TRUE(pump_until([&] { return (xid = x_window_at(peer, 30, 30)) != 0; }, 5s));
    auto hung = owner({{"UTF8_STRING", "never"}}, x_clipboard::replies::never);

    const auto start = steady::now();
    send_ctrl_v(peer, xid, 10);
    ASSERT_TRUE(pump_until([] { return pasted_.size() == 10; }, 10s)) << pasted_.size() << " pastes";
    EXPECT_LT(ms_since(start), 3 * wait_ms) << "one wait, not ten";
    EXPECT_EQ(hung->asked(), 1);
    EXPECT_EQ(pasted_, std::vector<clipboard_state>(10, clipboard_state::no_answer));

    // Another program copies: it is asked at once.
    auto next = owner({{"UTF8_STRING", "fresh"}});
    const clipboard_content c = clipboard_text();
    EXPECT_EQ(c.state, clipboard_state::text);
    EXPECT_EQ(c.text, "fresh");
    XCloseDisplay(peer);
}

// An owner that refuses UTF-8 late and then hangs: the Latin-1 request gets what is left of
// the one wait.
TEST_F(x11_clipboard_test, a_paste_waits_once_for_all_it_asks) {
    constexpr int wait_ms = 300;
    set_clipboard_wait(wait_ms);
    auto o = owner({{"image/png", "\x89PNG"}}, x_clipboard::replies::held_ones_only);
    const auto start = steady::now();
    std::thread refuse_late([&] {
        if (orvix::test::eventually([&] { return o->asked() > 0; }, 5s)) std::this_thread::sleep_for(200ms);
        o->release();
    });
    EXPECT_EQ(clipboard_text().state, clipboard_state::no_answer);
    const auto waited = ms_since(start);
    refuse_late.join();
    EXPECT_EQ(o->asked(), 2) << "UTF-8, then Latin-1";
    EXPECT_LT(waited, wait_ms + 150);
}

TEST_F(x11_clipboard_test, a_late_answer_to_an_earlier_paste_is_not_taken_for_a_later_one) {
    set_clipboard_wait(100);
    auto slow = owner({{"UTF8_STRING", "old"}}, x_clipboard::replies::when_released);
    EXPECT_EQ(clipboard_text().state, clipboard_state::no_answer);
    ASSERT_TRUE(orvix::test::eventually([&] { return slow->asked() == 1; }, 5s));

    // Another program copies and is slow too. The first answers the old paste while the new
    // paste waits; then the second answers.
    auto next = owner({{"UTF8_STRING", "new"}}, x_clipboard::replies::when_released);
    std::thread answers([&] {
        if (!orvix::test::eventually([&] { return next->asked() > 0; }, 5s)) return;
        slow->release();
        orvix::test::eventually([&] { return slow->answered() > 0; }, 5s);
        next->release();
    });
    set_clipboard_wait(5000);
    const clipboard_content c = clipboard_text();
    answers.join();
    EXPECT_EQ(slow->answered(), 1);
    EXPECT_EQ(c.state, clipboard_state::text);
    EXPECT_EQ(c.text, "new");
}

// A large text comes in pieces (INCR), as X programs send what is larger than a request: the
// paste takes its first 1000 characters at once and lets the owner's transfer run to its end;
// an owner that stops sending leaves nothing to paste once the wait is over.
TEST_F(x11_clipboard_test, a_text_sent_in_pieces_gives_its_first_characters_and_the_transfer_ends) {
    const std::string four = "ab\xE2\x82\xAC ";  // four characters in six bytes
    std::string big;
    big.reserve(50u << 20);
    while (big.size() < (50u << 20)) big += four;
    std::string first;
    for (int i = 0; i < 250; ++i) first += four;

    set_clipboard_wait(5000);
    auto o = owner({{"UTF8_STRING", big}}, x_clipboard::replies::in_pieces);
    auto start = steady::now();
    const clipboard_content c = clipboard_text();
    EXPECT_LT(ms_since(start), 2000);
    EXPECT_EQ(c.state, clipboard_state::text);
    EXPECT_EQ(c.text, first);
    // The program goes on serving its windows: the rest goes unread, to the empty last piece.
    const int pieces = static_cast<int>((big.size() + x_clipboard::piece_size - 1) / x_clipboard::piece_size) + 1;
    EXPECT_TRUE(pump_until([&] { return o->transfers_ended() == 1; }, 30s)) << o->pieces_sent() << " pieces sent";
    EXPECT_EQ(o->pieces_sent(), pieces);

    constexpr int wait_ms = 300;
    set_clipboard_wait(wait_ms);
    auto stalled = owner({{"UTF8_STRING", big}}, x_clipboard::replies::pieces_never_come);
    start = steady::now();
    EXPECT_EQ(clipboard_text().state, clipboard_state::no_answer);
    EXPECT_LT(ms_since(start), 3 * wait_ms);
    EXPECT_EQ(stalled->pieces_sent(), 0);
}

}  // namespace

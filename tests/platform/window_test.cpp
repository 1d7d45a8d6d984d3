// The neutral window system, driven through the headless backend.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "platform/headless.h"
#include "platform/main_thread.h"
#include "platform/screen.h"
#include "platform/window.h"

namespace {

using namespace platform;
namespace hl = platform::headless;

// One message as the recording procedure received it.
struct seen {
    window_handle window;
    unsigned id;
    wparam w;
    lparam l;
};
// Global because the window procedure is a plain function; SetUp and the top and child helpers
// clear it so tests see only what follows.
std::vector<seen> log_;

// Set-cursor messages are left out because pointer movement produces them; the default procedure
// still runs, so a close still leads to destruction.
lresult recording_proc(window_handle window, unsigned id, wparam w, lparam l) {
    if (id != msg::set_cursor) log_.push_back({window, id, w, l});
    return default_window_proc(window, id, w, l);
}

// Paint, erase, show and set-cursor messages are filtered so sequence checks do not depend on
// drawing.
std::vector<std::string> names(unsigned skip_below = 0) {
    std::vector<std::string> out;
    for (auto& s : log_)
        if (s.id != msg::set_cursor && s.id != msg::paint && s.id != msg::erase_background &&
            s.id != msg::show_window)
            out.push_back(message_name(s.id));
    return out;
}

class window_system : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests drive windows through the headless backend, so it must be the active one.
        ASSERT_TRUE(hl::active());
        hl::reset();
        // Classes are registered once per process because a second registration of a name is
        // refused.
        static bool registered = [] {
            register_class({"plain", 0, recording_proc, 0, 0});
            register_class({"double", cs::double_clicks, recording_proc, 0, 0});
            return true;
        }();
        (void)registered;
        log_.clear();
    }
    // Top windows accept dropped files, which the drop test relies on; pending creation messages
    // are run and then dropped from the log.
    window_handle top(int x, int y, int w, int h, const char* cls = "plain") {
        auto handle = create_window(0, cls, "top", ws::popup | ws::visible, x, y, w, h, 0);
        drag_accept_files(handle, true);
        hl::run_pending();
        log_.clear();
        return handle;
    }
    window_handle child(window_handle parent, int x, int y, int w, int h, const char* cls = "plain") {
        auto handle = create_window(0, cls, "child", ws::child | ws::visible, x, y, w, h, parent);
        hl::run_pending();
        log_.clear();
        return handle;
    }
    // Builds 24-bit rows with the stride row_bytes gives, lowest byte first; read_window reports
    // the same value back, so fill(t, 0x0000FF) reads as 0x0000FF.
    static void fill(window_handle window, unsigned rgb) {
        rect r;
        get_client_rect(window, r);
        std::vector<unsigned char> px(row_bytes(r.width()) * r.height());
        for (int y = 0; y < r.height(); ++y)
            for (int x = 0; x < r.width(); ++x) {
                auto* p = &px[y * row_bytes(r.width()) + 3 * x];
                p[0] = rgb & 0xFF, p[1] = (rgb >> 8) & 0xFF, p[2] = (rgb >> 16) & 0xFF;
            }
        blit_to_window(window, {px.data(), r.width(), r.height(), row_bytes(r.width())}, 0, 0,
                       r.width(), r.height(), 0, 0);
    }
};

TEST_F(window_system, creation_checks_class_and_parent) {
    // Duplicate and empty class names are refused.
    EXPECT_FALSE(register_class({"plain", 0, recording_proc, 0, 0}));
    EXPECT_FALSE(register_class({"", 0, recording_proc, 0, 0}));
    EXPECT_EQ(create_window(0, "no such class", "", ws::popup, 0, 0, 10, 10, 0), 0u);
    // A child style without a parent yields no window.
    EXPECT_EQ(create_window(0, "plain", "", ws::child, 0, 0, 10, 10, 0), 0u);
    auto w = create_window(0, "plain", "title", ws::popup, 5, 6, 10, 20, 0);
    ASSERT_NE(w, 0u);
    // The size message carries the size, not the position: width 10 in x and height 20 in y.
    EXPECT_THAT(names(), ::testing::ElementsAre("create", "size"));
    EXPECT_EQ(param_x(log_[1].l), 10);
    EXPECT_EQ(param_y(log_[1].l), 20);
    // Without ws::visible the window starts hidden.
    EXPECT_FALSE(is_window_visible(w));
    EXPECT_EQ(get_window_text(w), "title");
    EXPECT_EQ(find_own_window("plain", "title"), w);
}

TEST_F(window_system, close_destroys_and_destroy_is_seen_by_children_too) {
    auto t = top(0, 0, 100, 100);
    auto c = child(t, 10, 10, 20, 20);
    post_message(t, msg::close, 0, 0);
    hl::run_pending();
    EXPECT_FALSE(is_window(t));
    EXPECT_FALSE(is_window(c));
    // The log holds the close, then the top window's destroy, then the child's, so a parent sees
    // destroy before its children.
    ASSERT_EQ(log_.size(), 3u);
    EXPECT_EQ(log_[1].id, msg::destroy);
    EXPECT_EQ(log_[1].window, t);
    EXPECT_EQ(log_[2].window, c);
    // Posting to a destroyed window fails.
    EXPECT_FALSE(post_message(t, msg::user, 0, 0));
}

TEST_F(window_system, queue_order_send_and_quit) {
    auto t = top(0, 0, 10, 10);
    post_message(t, msg::user + 1, 1, 2);
    post_message(t, msg::user + 2, 3, 4);
    // A sent message bypasses the queue and reaches the procedure before anything posted earlier.
    EXPECT_EQ(send_message(t, msg::user + 3, 0, 0), 0);
    EXPECT_EQ(log_.back().id, msg::user + 3);  // at once
    post_quit_message(7);
    message m;
    ASSERT_TRUE(get_message(m));
    EXPECT_EQ(m.id, msg::user + 1);
    ASSERT_TRUE(get_message(m));
    EXPECT_EQ(m.id, msg::user + 2);
    // Posted messages come out first; then get_message returns false with the quit message and its
    // exit code in w.
    EXPECT_FALSE(get_message(m));
    EXPECT_EQ(m.id, msg::quit);
    EXPECT_EQ(m.w, 7u);
}

TEST_F(window_system, nested_loop_posts_quit_again_for_the_outer_loop) {
    auto t = top(0, 0, 10, 10);
    post_message(t, msg::user, 0, 0);
    post_quit_message(0);
    int handled = 0;
    // The nested loop meets the quit and returns false; the following get_message shows the quit
    // is left for the outer loop too.
    EXPECT_FALSE(run_nested_loop([&] { return ++handled > 10; }));
    message m;
    EXPECT_FALSE(get_message(m));  // the outer loop still ends

    post_quit_message(0);
    // pump_one_message likewise returns false on a quit and leaves it for the outer loop.
    EXPECT_FALSE(pump_one_message());
    EXPECT_FALSE(get_message(m));
}

TEST_F(window_system, posting_from_another_thread_wakes_the_loop_and_requests_are_served) {
    auto t = top(0, 0, 10, 10);
    // Marks this thread as the one whose loop serves run_on_main_thread requests.
    set_main_thread();
    bool served = false;
    std::thread other([&] {
        run_on_main_thread([&] { served = true; });
        post_message(t, msg::user + 5, 0, 0);
    });
    message m;
    ASSERT_TRUE(get_message(m));
    // Joining only after get_message lets the waiting loop serve the other thread's request first.
    other.join();
    EXPECT_TRUE(served);
    EXPECT_EQ(m.id, msg::user + 5);
}

TEST_F(window_system, registered_messages) {
    unsigned a = register_window_message("ORVIX Song Update");
    // Names compare without case, and distinct names get distinct ids at or above
    // first_registered.
    EXPECT_GE(a, msg::first_registered);
    EXPECT_EQ(register_window_message("orvix song update"), a);
    EXPECT_NE(register_window_message("MSWHEEL_ROLLMSG"), a);
    EXPECT_EQ(message_name(msg::timer), "timer");
}

TEST_F(window_system, timers_fire_per_period_and_coalesce) {
    auto t = top(0, 0, 10, 10);
    set_timer(t, 0, 40);
    // A 40 ms period over 200 ms in 10 ms steps ticks at 40, 80, 120, 160 and 200: five ticks.
    hl::run_for(200, 10);
    EXPECT_EQ(std::count_if(log_.begin(), log_.end(), [](auto& s) { return s.id == msg::timer; }), 5);
    log_.clear();
    hl::advance_clock(1000);  // a late loop gets one tick, not 25
    hl::run_pending();
    // Ticks missed during a late loop are merged into one.
    EXPECT_EQ(log_.size(), 1u);
    kill_timer(t, 0);
    log_.clear();
    hl::run_for(200);
    EXPECT_TRUE(log_.empty());
}

TEST_F(window_system, a_late_loop_fires_its_timers_in_the_order_they_fell_due) {
    auto a = top(0, 0, 10, 10), b = top(20, 0, 10, 10);
    set_timer(a, 1, 50);
    set_timer(a, 2, 30);
    set_timer(b, 1, 40);
    // After 100 ms the due times are a/2 at 30, b/1 at 40 and a/1 at 50, so they fire in that
    // order across windows.
    hl::advance_clock(100);
    hl::run_pending();
    std::vector<std::pair<window_handle, wparam>> fired;
    for (auto& s : log_)
        if (s.id == msg::timer) fired.push_back({s.window, s.w});
    EXPECT_EQ(fired, (std::vector<std::pair<window_handle, wparam>>{{a, 2}, {b, 1}, {a, 1}}));
}

TEST_F(window_system, a_waiting_loop_moves_the_test_clock_to_the_next_timer) {
    auto t = top(0, 0, 10, 10);
    hl::set_clock(100);
    set_timer(t, 3, 40);
    message m;
    // With nothing queued, the waiting loop moves the test clock from 100 to 140, the timer's due
    // time.
    ASSERT_TRUE(get_message(m));
    EXPECT_EQ(m.id, msg::timer);
    EXPECT_EQ(m.w, 3u);
    EXPECT_EQ(get_tick_count(), 140u);
}

TEST_F(window_system, a_resting_timer_ticks_again_only_once_the_loop_has_work) {
    struct work {
        const char* what;
        std::function<void(window_handle)> give;
        bool wakes;
    };
    const work cases[] = {
        {"a posted message", [](window_handle t) { post_message(t, msg::user, 0, 0); }, true},
        {"a pointer moving in a window", [](window_handle) { hl::move_mouse(5, 5); }, true},
        {"a pointer leaving every window", [](window_handle) { hl::move_mouse(500, 500); }, true},
        {"a request from another thread",
         [](window_handle) { std::thread([] { queue_on_main_thread([] {}); }).join(); }, true},
        {"wake_timers", [](window_handle) { wake_timers(); }, true},
        {"a paint", [](window_handle t) { invalidate_window(t, false); }, false},
        {"another timer's tick", [](window_handle t) { set_timer(t, 7, 10); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        hl::reset();
        auto t = top(0, 0, 10, 10);
        set_timer(t, 0, 40);
        hl::run_for(40);
        // The timer ticks once at 40 ms and is then rested; 400 ms with no work must produce no
        // tick.
        ASSERT_TRUE(rest_timer(t, 0));
        log_.clear();
        hl::run_for(400);
        c.give(t);
        hl::run_pending();
        hl::run_for(80);
        // Only ticks of timer 0 count, so the other timer's 10 ms ticks in the last case are
        // ignored.
        const auto ticks = std::count_if(log_.begin(), log_.end(), [](auto& s) { return s.id == msg::timer && s.w == 0; });
        // Woken, it keeps its period from the work on: 40 and 80 ms later.
        EXPECT_EQ(ticks, c.wakes ? 2 : 0);
    }
}

TEST_F(window_system, double_clicks_only_for_classes_with_the_style) {
    for (const char* cls : {"plain", "double"}) {
        SCOPED_TRACE(cls);
        hl::reset();
        auto t = top(0, 0, 100, 100, cls);
        // The second click comes 100 ms later and 1 pixel away, close enough to count as a double
        // click.
        hl::click(10, 10);
        hl::advance_clock(100);
        hl::click(11, 10);
        hl::run_pending();
        std::vector<std::string> expected = {"mouse_move", "left_down", "left_up", "mouse_move",
                                             std::string(cls) == "double" ? "left_double" : "left_down",
                                             "left_up"};
        EXPECT_EQ(names(), expected);
        // The fifth entry is the second press, at x 11.
        EXPECT_EQ(param_x(log_[4].l), 11);
        (void)t;
    }
}

TEST_F(window_system, slow_or_distant_second_click_is_single) {
    top(0, 0, 100, 100, "double");
    hl::click(10, 10);
    hl::advance_clock(600);
    hl::click(10, 10);
    // The second click is 600 ms late; the third is 20 pixels away, so neither forms a double
    // click.
    hl::click(30, 10);
    hl::run_pending();
    EXPECT_EQ(std::count_if(log_.begin(), log_.end(), [](auto& s) { return s.id == msg::left_double; }), 0);
}

TEST_F(window_system, mouse_goes_to_the_window_under_the_point_unless_captured) {
    auto t = top(100, 100, 200, 200);
    auto c = child(t, 50, 50, 20, 20);
    hl::move_mouse(155, 155);
    hl::run_pending();
    ASSERT_EQ(log_.back().window, c);
    // Client coordinates: 155 minus the top's 100 and the child's 50 gives 5.
    EXPECT_EQ(param_x(log_.back().l), 5);
    EXPECT_EQ(log_.back().w, 0u);
    set_capture(c);
    log_.clear();
    hl::move_mouse(110, 90);  // outside both, still to the captor, in its coordinates
    hl::press_button(vk::left_button);
    hl::run_pending();
    ASSERT_EQ(log_.size(), 2u);
    EXPECT_EQ(log_[0].window, c);
    // The point lies outside both windows but still goes to the captor: 110 minus its screen left
    // 150 gives -40, and 90 minus 150 gives -60.
    EXPECT_EQ(param_x(log_[0].l), -40);
    EXPECT_EQ(param_y(log_[0].l), -60);
    // The button press follows the move and reports the left button in its key state.
    EXPECT_EQ(log_[1].w, mk::left);
    release_capture();
    // After release, hit-testing again finds no window above the top's edge at y 100.
    EXPECT_EQ(window_from_point({110, 90}), 0u);
    EXPECT_EQ(window_from_point({110, 110}), t);
}

TEST_F(window_system, keys_go_to_the_focus_and_translate_types_characters) {
    auto t = top(0, 0, 100, 100);
    auto c = child(t, 0, 0, 10, 10);
    set_focus(c);
    log_.clear();
    hl::type_key(vk::return_key);
    hl::type_key(vk::f1);
    hl::press_key(vk::shift);
    hl::type_key('A');
    hl::release_key(vk::shift);
    hl::run_pending();
    std::vector<std::pair<unsigned, wparam>> got;
    for (auto& s : log_) {
        EXPECT_EQ(s.window, c);
        if (s.id == msg::key_down || s.id == msg::character) got.push_back({s.id, s.w});
    }
    // Return yields a character 13, F1 and Shift yield none, and 'A' with Shift held yields 'A'.
    EXPECT_EQ(got, (std::vector<std::pair<unsigned, wparam>>{{msg::key_down, vk::return_key},
                                                           {msg::character, 13},
                                                           {msg::key_down, vk::f1},
                                                           {msg::key_down, vk::shift},
                                                           {msg::key_down, 'A'},
                                                           {msg::character, 'A'}}));
    // A letter beyond ASCII comes as the bytes of its UTF-8, in order: "Ä", then the euro sign.
    log_.clear();
    // The second argument is the character: U+00C4 becomes C3 84 and U+20AC becomes E2 82 AC.
    hl::type_key(0xFF, 0xC4);
    hl::type_key(0xFF, 0x20AC);
    hl::run_pending();
    std::vector<wparam> bytes;
    for (auto& s : log_)
        if (s.id == msg::character) bytes.push_back(s.w);
    EXPECT_EQ(bytes, (std::vector<wparam>{0xC3, 0x84, 0xE2, 0x82, 0xAC}));
    log_.clear();
    hl::press_key(vk::alt);
    hl::type_key(vk::f4);
    hl::release_key(vk::alt);
    hl::run_pending();
    // F4 with Alt held arrives as a system key; afterwards Alt is no longer down.
    EXPECT_EQ(log_[1].id, msg::sys_key_down);
    EXPECT_EQ(log_[1].w, static_cast<wparam>(vk::f4));
    EXPECT_FALSE(key_down(vk::alt));
}

TEST_F(window_system, compositor_draws_children_clipped_to_parent_and_region) {
    auto t = top(10, 10, 40, 30);
    // The child reaches 50,40 in screen coordinates, past the top's 50,40 edge, so its overhang is
    // cut.
    auto c = child(t, 30, 20, 20, 20);  // hangs over the right and bottom edge
    fill(t, 0x0000FF);
    fill(c, 0x00FF00);
    hl::run_pending();
    auto px = hl::read_window(t);
    ASSERT_EQ(px.width, 40);
    EXPECT_EQ(px.pixel(0, 0), 0x0000FFu);
    EXPECT_EQ(px.pixel(31, 21), 0x00FF00u);
    EXPECT_EQ(px.pixel(39, 29), 0x00FF00u);
    // The screen point 50,40 lies just past the top window, so the clipped part of the child
    // leaves black there.
    EXPECT_EQ(hl::read_screen({50, 40, 51, 41}).pixel(0, 0), 0u);  // clipped away
    // A triangle region on the top window: corner cut off, children cut too.
    ASSERT_TRUE(set_window_region(t, {{0, 0}, {40, 0}, {0, 30}}, false));
    px = hl::read_window(t);
    EXPECT_EQ(px.pixel(1, 1), 0x0000FFu);
    EXPECT_EQ(px.pixel(38, 28), 0u);
    // The region also applies to hit-testing: the cut corner belongs to no window.
    EXPECT_EQ(window_from_point({10 + 38, 10 + 28}), 0u);
    EXPECT_EQ(window_from_point({11, 11}), t);
    // Two points do not form a region, so the call is refused.
    EXPECT_FALSE(set_window_region(t, {{0, 0}, {1, 1}}, false));
}

// Each pixel of the composed frame is the front window's at that point, as hit-testing finds
// it: children over parents, clipped to their parent and to every region on the way; black
// outside the top window's region. Drawn whole and drawn again in parts.
TEST_F(window_system, each_composed_pixel_is_the_front_window_s_inside_every_region) {
    auto t = top(5, 5, 61, 41);
    auto a = child(t, -5, 10, 25, 30);  // hangs over the left and bottom edges
    auto g = child(a, 10, 5, 30, 20);   // a grandchild beyond its parent's right edge
    auto b = child(t, 40, -3, 30, 15);  // in front of a
    auto d = child(t, 15, 20, 30, 12);  // without a region, in front of a and b
    auto e = child(d, 20, 6, 15, 10);   // hangs out of d
    ASSERT_TRUE(set_window_region(t, {{6, 0}, {55, 0}, {61, 6}, {61, 35}, {55, 41}, {6, 41}, {0, 35}, {0, 6}}, false));
    ASSERT_TRUE(set_window_region(a, {{0, 0}, {25, 0}, {0, 30}}, false));
    ASSERT_TRUE(set_window_region(b, {{15, 0}, {30, 7}, {20, 15}, {10, 15}, {0, 7}}, false));
    const window_handle windows[] = {t, a, g, b, d, e};
    int generation[6] = {};
    // Window index and generation share the high byte and x and y fill the low bytes, so each
    // pixel identifies its window, repaint and position; index 5 with generation 2 gives 194,
    // still within one byte.
    auto pattern = [](int index, int gen, point p) {
        return static_cast<unsigned>((index * 36 + gen * 7) << 16 | (p.x & 0xFF) << 8 | (p.y & 0xFF));
    };
    auto paint = [&](int index) {
        const window_handle w = windows[index];
        rect r;
        get_client_rect(w, r);
        // Each repaint raises the generation so the expectation follows the latest contents.
        ++generation[index];
        std::vector<unsigned char> px(row_bytes(r.width()) * r.height());
        for (int y = 0; y < r.height(); ++y)
            for (int x = 0; x < r.width(); ++x) {
                const unsigned c = pattern(index, generation[index], {x, y});
                auto* p = &px[y * row_bytes(r.width()) + 3 * x];
                p[0] = c & 0xFF, p[1] = (c >> 8) & 0xFF, p[2] = c >> 16;
            }
        blit_to_window(w, {px.data(), r.width(), r.height(), row_bytes(r.width())}, 0, 0, r.width(), r.height(), 0, 0);
    };
    auto expect_front_windows = [&](const char* step) {
        SCOPED_TRACE(step);
        hl::run_pending();
        const auto px = hl::read_window(t);
        ASSERT_EQ(px.width, 61);
        for (int y = 0; y < 41; ++y)
            for (int x = 0; x < 61; ++x) {
                // The expected owner of each pixel comes from hit-testing, and the pattern is
                // recomputed in that window's client coordinates; black where no window is hit.
                const window_handle front = window_from_point({5 + x, 5 + y});
                unsigned want = 0;
                for (int i = 0; i < 6; ++i)
                    if (front == windows[i]) {
                        point origin{0, 0};
                        client_to_screen(front, origin);
                        want = pattern(i, generation[i], {5 + x - origin.x, 5 + y - origin.y});
                    }
                ASSERT_EQ(px.pixel(x, y), want) << "pixel " << x << "," << y;
            }
    };
    for (int i = 0; i < 6; ++i) paint(i);
    expect_front_windows("all drawn");
    // Repainting single windows in mixed order checks that partial redraws keep the stacking and
    // clipping.
    for (int i : {2, 1, 3, 5, 4, 0}) {
        paint(i);
        expect_front_windows("one drawn again");
    }
}

TEST_F(window_system, region_uses_the_winding_rule) {
    // A pentagram: with the winding rule its centre is filled (even-odd would leave a hole).
    auto t = top(0, 0, 100, 100);
    fill(t, 0xFFFFFF);
    set_window_region(t, {{50, 0}, {79, 90}, {2, 35}, {98, 35}, {21, 90}}, false);
    auto px = hl::read_window(t);
    // The centre of the star is covered twice, so only the nonzero winding rule keeps it inside.
    EXPECT_EQ(px.pixel(50, 50), 0xFFFFFFu);
    EXPECT_EQ(px.pixel(2, 2), 0u);
    EXPECT_EQ(window_from_point({50, 50}), t);
}

TEST_F(window_system, z_order_front_window_wins_and_damage_is_presented_once) {
    auto a = top(0, 0, 20, 20);
    auto b = top(10, 10, 20, 20);
    fill(a, 0xFF0000);
    fill(b, 0x0000FF);
    int before = hl::present_count(b);
    fill(b, 0x0000FF);
    fill(b, 0x0000FF);
    hl::run_pending();
    // Three fills of b before the loop runs are presented as one frame.
    EXPECT_EQ(hl::present_count(b), before + 1);
    EXPECT_EQ(hl::read_screen({15, 15, 16, 16}).pixel(0, 0), 0x0000FFu);
    bring_window_to_top(a);
    // Bringing a to the front shows at once in the screen read, without running the loop.
    EXPECT_EQ(hl::read_screen({15, 15, 16, 16}).pixel(0, 0), 0xFF0000u);
    EXPECT_EQ(window_from_point({15, 15}), a);
    show_window(a, show_command::hide);
    // A hidden window is skipped by hit-testing.
    EXPECT_EQ(window_from_point({15, 15}), b);
}

TEST_F(window_system, topmost_windows_stay_in_front_until_switched_off) {
    auto a = top(0, 0, 20, 20);
    auto b = top(10, 10, 20, 20);
    auto c = top(20, 20, 20, 20);
    ASSERT_TRUE(set_window_topmost(a, true));
    EXPECT_TRUE(get_window_ex_style(a) & ws_ex::topmost);
    EXPECT_EQ(top_level_windows().front(), a);
    // Others brought forward stay behind it.
    bring_window_to_top(b);
    show_window(c, show_command::show);
    // Showing c brings it forward, but like b it stays behind the topmost a.
    EXPECT_THAT(top_level_windows(), ::testing::ElementsAre(a, c, b));
    EXPECT_EQ(window_from_point({15, 15}), a);
    // Off: behind the topmost ones, in front of the rest; then it is an ordinary window.
    ASSERT_TRUE(set_window_topmost(b, true));
    ASSERT_TRUE(set_window_topmost(a, false));
    EXPECT_FALSE(get_window_ex_style(a) & ws_ex::topmost);
    // A window leaving topmost state goes behind the remaining topmost ones and in front of the
    // rest.
    EXPECT_THAT(top_level_windows(), ::testing::ElementsAre(b, a, c));
    bring_window_to_top(c);
    EXPECT_THAT(top_level_windows(), ::testing::ElementsAre(b, c, a));
    // Child windows have no such state.
    EXPECT_FALSE(set_window_topmost(child(a, 0, 0, 5, 5), true));
}

TEST_F(window_system, the_popups_of_a_topmost_window_stay_in_front_of_it_and_take_the_clicks) {
    auto main = top(0, 0, 100, 100);
    auto other = top(50, 50, 100, 100);
    ASSERT_TRUE(set_window_topmost(main, true));
    // A menu and a tip it owns, shown over it (not topmost themselves).
    auto menu = create_window(0, "plain", "menu", ws::popup, 10, 10, 30, 30, main);
    auto tip = create_window(0, "plain", "tip", ws::popup, 20, 20, 10, 10, main);
    show_window(menu, show_command::show);
    show_window(tip, show_command::show);
    // Owned popups stay in front of their topmost owner although they are not topmost themselves.
    EXPECT_THAT(top_level_windows(), ::testing::ElementsAre(tip, menu, main, other));
    EXPECT_EQ(window_from_point({15, 15}), menu);
    EXPECT_EQ(window_from_point({25, 25}), tip);
    // Brought forward, the owner keeps them in front of it; the other window stays behind.
    bring_window_to_top(other);
    bring_window_to_top(main);
    // Raising the owner keeps its popups in front of it, and the other window behind.
    EXPECT_THAT(top_level_windows(), ::testing::ElementsAre(tip, menu, main, other));
    EXPECT_EQ(window_from_point({15, 15}), menu);
    EXPECT_EQ(window_from_point({60, 60}), main);
}

TEST_F(window_system, paint_comes_when_the_queue_is_empty_with_the_invalid_area) {
    auto t = top(0, 0, 50, 50);
    post_message(t, msg::user, 0, 0);
    invalidate_rect(t, {5, 5, 10, 10}, false);
    invalidate_rect(t, {20, 20, 30, 30}, false);
    message m;
    ASSERT_TRUE(get_message(m));
    EXPECT_EQ(m.id, msg::user);
    ASSERT_TRUE(get_message(m));
    // Paint comes only once the queue is empty.
    EXPECT_EQ(m.id, msg::paint);
    rect r = begin_paint(t);
    end_paint(t);
    EXPECT_EQ(r.left, 5);
    // The two invalid rectangles merge into their bounding box, from 5 to 30.
    EXPECT_EQ(r.bottom, 30);
    EXPECT_FALSE(has_invalid_area(t));
}

TEST_F(window_system, drops_go_to_the_accepting_window_under_the_point) {
    auto t = top(100, 100, 50, 50);
    child(t, 0, 0, 10, 10);
    hl::drop_files(105, 106, {"/home/ann/a.mp3", "/home/ann/b c.wav"});
    hl::drop_files(10, 10, {"/nowhere"});  // over no window: nothing
    hl::run_pending();
    // The drop lands over the child, which does not accept files, so it goes to the top; the drop
    // over no window yields nothing.
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_EQ(log_[0].window, t);
    EXPECT_EQ(log_[0].id, msg::drop_files);
    wparam drop = log_[0].w;
    EXPECT_EQ(drop_file_count(drop), 2u);
    EXPECT_EQ(drop_file(drop, 1), "/home/ann/b c.wav");
    point p;
    ASSERT_TRUE(drop_point(drop, p));
    // The drop point is in the receiver's client coordinates: 105 minus 100 gives 5.
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.y, 6);
    drop_finish(drop);
    // After drop_finish the handle no longer lists files.
    EXPECT_EQ(drop_file_count(drop), 0u);
}

TEST_F(window_system, device_and_display_changes_reach_every_top_level_window) {
    auto a = top(0, 0, 10, 10);
    auto b = top(0, 0, 10, 10);
    hl::device_change(dbt::device_arrival);
    hl::display_change(1280, 1024);
    hl::run_pending();
    // Two windows each get both notices: four messages.
    ASSERT_EQ(log_.size(), 4u);
    EXPECT_EQ(screen_width(), 1280);
    EXPECT_EQ(screen_height(), 1024);
    std::set<window_handle> got;
    for (auto& s : log_) {
        got.insert(s.window);
        if (s.id == msg::display_change) EXPECT_EQ(param_y(s.l), 1024);
        else EXPECT_EQ(s.w, dbt::device_arrival);
    }
    EXPECT_EQ(got, (std::set<window_handle>{a, b}));
}

TEST_F(window_system, termination_signal_closes_the_main_window) {
    auto t = top(0, 0, 10, 10);
    set_main_window(t);
    hl::terminate_request();
    hl::run_pending();
    // With no hook set, termination closes the main window.
    EXPECT_FALSE(is_window(t));
    bool hooked = false;
    set_termination_hook([&] { hooked = true; });
    hl::terminate_request();
    hl::run_pending();
    // Once set, the hook runs on termination.
    EXPECT_TRUE(hooked);
    set_termination_hook(nullptr);
}

TEST_F(window_system, cursor_follows_the_class_cursor_of_the_window_under_it) {
    auto t = top(0, 0, 10, 10);
    // Moving the pointer over the window shows its class cursor; an explicit set_cursor overrides
    // it.
    set_class_cursor(t, load_cursor(cursor_shape::hand));
    hl::move_mouse(5, 5);
    EXPECT_EQ(hl::shown_cursor(), cursor_shape::hand);
    set_cursor(load_cursor(cursor_shape::wait));
    EXPECT_EQ(hl::shown_cursor(), cursor_shape::wait);
}

TEST_F(window_system, blit_clips_against_source_and_window) {
    auto t = top(0, 0, 10, 10);
    std::vector<unsigned char> px(row_bytes(4) * 4, 0xFF);
    // The 4×4 white block at 8,-2 covers x 8 to 11 and y -2 to 1; within the 10×10 window only x
    // 8–9 and y 0–1 remain.
    blit_to_window(t, {px.data(), 4, 4, row_bytes(4)}, 8, -2, 4, 4, 0, 0);
    auto shot = hl::read_window(t);
    EXPECT_EQ(shot.pixel(9, 1), 0xFFFFFFu);
    EXPECT_EQ(shot.pixel(9, 2), 0u);
    EXPECT_EQ(shot.pixel(7, 0), 0u);
    // A blit to handle 0 draws nothing.
    blit_to_window(0, {px.data(), 4, 4, row_bytes(4)}, 0, 0, 4, 4, 0, 0);  // no window: nothing
}

}  // namespace

namespace platform::detail {
// Declared here so the test can call the decoder directly.
std::vector<std::string> decode_uri_list(const std::string& text);
}

namespace {

TEST(uri_list, local_files_decoded_others_left_out) {
    struct row {
        const char* text;
        std::vector<std::string> paths;
    };
    const row rows[] = {
        {"file:///home/ann/My%20Music/a.mp3\r\n", {"/home/ann/My Music/a.mp3"}},
        {"file://localhost/tmp/b.wav\nfile:/tmp/c.wav", {"/tmp/b.wav", "/tmp/c.wav"}},
        {"# a comment\r\nhttp://example.org/x.mp3\r\nfile://otherhost/x.mp3\r\n", {}},
        {"file:///bad%2\r\nfile:///nul%00byte\r\nfile:///ok%C3%A9\r\n", {"/ok\xC3\xA9"}},
        {"", {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(platform::detail::decode_uri_list(r.text), r.paths);
    }
}

}  // namespace

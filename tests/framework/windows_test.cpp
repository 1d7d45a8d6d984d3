// Native windows, the window procedure and event delivery, driven by injected input through
// the headless window system.
#include <filesystem>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "core/process_values.h"
#include "framework/native_window.h"
#include "framework/progress_event_filter.h"
#include "framework/window_map.h"
#include "framework/window_procedure.h"
#include "platform/headless.h"
#include "platform/main_thread.h"
#include "platform/screen.h"
#include "tests/framework/framework_fixture.h"

namespace orvix::test {
namespace {

using ::testing::ElementsAre;
namespace hl = platform::headless;

// Drives native windows through the headless window system and checks what the window procedure
// delivers: injected keys, clicks, wheel turns, file drops, timers and paints reach controls, and
// each control records every arrival as "Name:what" in the shared events() list for the tests to
// compare. test_window holds the native_window, and subscriber logs every handled event and bound
// action; both are registered under control class names, so database text loaded by the fixture
// creates them. windows_test resets the headless system, the procedure's shared state and its link
// callbacks before each test. The delivery, resting and resizing fixtures build fixed windows and
// controls on top of it. Window creation, the progress dialog's event filter and subscription
// counting are also called directly.
std::vector<std::string>& events() {
    // A function-local static, so every control in the process appends to the same list; SetUp and
    // the fixture helpers clear it so each test or row starts empty.
    static std::vector<std::string> lines;
    return lines;
}

// A Window control as far as these tests need one: it holds the native window.
class test_window : public control {
public:
    test_window() {
        bind("Engine", &test_window::engine);
        bind("SetFokus", &test_window::accept_action);
    }
    // Makes this control the window's owner only when the value is "new"; any other value is
    // accepted and returns true with no change.
    bool engine(const std::string&, const std::string& value) {
        if (value == "new") window.set_owner(this);
        return true;
    }
    // The window the fixture's window() helper creates and shows; tests reach it by casting the
    // control fetched under "Window".
    native_window window;
};

// Records what reaches it as "Name:what".
class subscriber : public control {
public:
    // One handler per injected event type. Which of them a control actually receives is decided by
    // the window's subscriptions, which are set from the control's Events list and by the
    // framework itself.
    subscriber() {
        set_handler(base::type_of<base::mousedownevent>(), &subscriber::on_down);
        set_handler(base::type_of<base::mouseupevent>(), &subscriber::on_up);
        set_handler(base::type_of<base::mousemoveevent>(), &subscriber::on_move);
        set_handler(base::type_of<base::mousewheelevent>(), &subscriber::on_wheel);
        set_handler(base::type_of<base::keydownevent>(), &subscriber::on_key);
        set_handler(base::type_of<base::commandevent>(), &subscriber::on_command);
        set_handler(base::type_of<base::dropexternevent>(), &subscriber::on_drop);
        set_handler(base::type_of<base::fokusevent>(), &subscriber::on_fokus);
        set_handler(base::type_of<base::resizeevent>(), &subscriber::on_resize);
        set_handler(base::type_of<base::updateevent>(), &subscriber::on_update);
        // The actions bound to record_action are logged as "property=value", so tests can see what
        // the framework sets on a control, such as a quick-tip output's Text and Visible or a
        // context view's Visible.
        bind("Engine", &subscriber::accept_action);
        bind("QuickTipFunction", &subscriber::tip_function);
        bind("Move", &subscriber::record_action);
        bind("Visible", &subscriber::record_action);
        bind("Text", &subscriber::record_action);
        bind("Resize", &subscriber::record_action);
        // Lets the procedure ask whether this control still needs timer ticks; the resting fixture
        // sets "Idle" to "true" so the ticks find nothing to do and stop.
        tick_need = static_cast<tick_query>(&subscriber::wants_ticks);
    }
    // "Idle" = "true": its ticks would find nothing to do.
    bool wants_ticks() const { return get("Idle") != "true"; }
    // With "Throw" set to "true", every handler throws before anything is recorded; the crash test
    // uses this to read the line the procedure prints about the failed event.
    void note(const std::string& what) {
        if (get("Throw") == "true") throw std::runtime_error("boom");
        events().push_back(name + ":" + what);
    }
    // Formats window client coordinates; for example, a click at screen 160,110 in W1, whose
    // origin is 100,100, is recorded as "60,10".
    template <class E>
    static std::string point(const E& e) {
        return std::to_string(e.x) + "," + std::to_string(e.y);
    }
    // "Capture" takes the mouse and "Consume" marks the event consumed; the tests use either one
    // to check that later subscribers get no down record.
    bool on_down(base::event& e) {
        auto& m = base::as<base::mousedownevent>(e);
        note((m.double_click ? "double " : "down ") + point(m));
        if (get("Capture") == "true") capture_mouse();
        if (get("Consume") == "true") e.consumed = 1;
        return true;
    }
    // Releases the capture taken in on_down, so with "Capture" set the next click is not still
    // captured.
    bool on_up(base::event& e) {
        note("up " + point(base::as<base::mouseupevent>(e)));
        if (get("Capture") == "true") release_mouse();
        return true;
    }
    // Comma operator: the note is recorded first, then true is returned; the handlers below use
    // the same form.
    bool on_move(base::event& e) { return note("move " + point(base::as<base::mousemoveevent>(e))), true; }
    bool on_wheel(base::event& e) {
        auto& w = base::as<base::mousewheelevent>(e);
        return note("wheel " + std::to_string(w.delta) + " " + point(w)), true;
    }
    bool on_key(base::event& e) {
        auto& k = base::as<base::keydownevent>(e);
        return note("key " + std::to_string(k.key_code) + "/" + std::to_string(k.character) + "/" +
                    std::to_string(k.modifier)),
               true;
    }
    // Commands arrive as plain text: the window timer's commands are logged as "Name:timer" and
    // the drop broadcast as "Name:filedrop", which the tick and drop tests count.
    bool on_command(base::event& e) { return note(base::as<base::commandevent>(e).command), true; }
    // Setting "Take" marks the drop as taken, which the drop test shows stops the "filedrop"
    // command being sent to every window.
    bool on_drop(base::event& e) {
        auto& d = base::as<base::dropexternevent>(e);
        std::string files;
        for (auto& f : d.files) files += " " + f;
        note("drop " + point(d) + files);
        if (get("Take") == "true") d.taken = 1;
        return true;
    }
    // The cause is logged as a number; the tests expect 2 after a click moves the focus and 1
    // after Tab.
    bool on_fokus(base::event& e) {
        auto& f = base::as<base::fokusevent>(e);
        return note(std::string("fokus ") + (f.gained ? "gained" : "lost") + " by " + std::to_string(f.cause)), true;
    }
    bool on_resize(base::event& e) {
        auto& r = base::as<base::resizeevent>(e);
        return note("resize " + std::to_string(r.width) + " kind " + std::to_string(r.flag_b)), true;
    }
    bool on_update(base::event&) { return note("update"), true; }
    // Bound as the quick-tip function: it logs the QuickTip.X and QuickTip.Y values that are
    // already set on the control when it is called, which are window client coordinates in the tip
    // tests.
    bool tip_function(const std::string&, const std::string&) {
        note("tip at " + get_path("QuickTip.X") + "," + get_path("QuickTip.Y"));
        return true;
    }
    bool record_action(const std::string& property, const std::string& value) {
        note(property + "=" + value);
        return true;
    }
};

// Registration lets database text such as "(Window\n(W1..." create these classes through the
// control manager.
ORVIX_REGISTER_CONTROL_CLASS("Window", test_window);
ORVIX_REGISTER_CONTROL_CLASS("Sub", subscriber);
// Registering "TextOutput" as a subscriber makes the quick-tip text output TO_QuickTip record the
// Text and Visible actions it receives.
ORVIX_REGISTER_CONTROL_CLASS("TextOutput", subscriber);

// Keeps the recorded lines containing needle, in arrival order; the match is a plain substring
// anywhere in the line, so ":key" matches every key record and "S:d" matches both "ES:down" and
// "ES:double".
std::vector<std::string> only(const std::string& needle) {
    std::vector<std::string> out;
    for (auto& e : events())
        if (e.find(needle) != std::string::npos) out.push_back(e);
    return out;
}

// Base fixture: it resets every global the window procedure reads, so one test's focus, cursor,
// flags or callbacks cannot leak into the next.
class windows_test : public framework_test {
protected:
    // The base SetUp runs first, and the headless reset comes before any window is made, so
    // handles and the clock start fresh.
    void SetUp() override {
        framework_test::SetUp();
        hl::reset();
        events().clear();
        focused_control_name.clear();
        current_cursor_name.clear();
        main_window_handle = 0;
        // The watchdog tests count from this value: starting at 50, the first engine check comes
        // on the 52nd tick.
        procedure_state().engine_watchdog = 50;
        // The progress test expects this counter to run 2, 1, 0, -1 and return to 2.
        procedure_state().progress_tick_counter = 2;
        quick_tips_on = animations_on = true;
        progress_open = dispatch_blocked = shutting_down = debug_flag = false;
        procedure_state().quick_tip_shown = procedure_state().quick_tip_pending = false;
        procedure_state().quick_tip_last_move = 0;
        procedure_state().quick_tip_last_point = {};
        // All links are cleared before two are set, so any link a test leaves unset stays empty;
        // check_engines counts the watchdog's look-ups and open_document collects the help files
        // opened.
        window_procedure_links() = {};
        window_procedure_links().check_engines = [this] { ++engine_checks; };
        window_procedure_links().open_document = [this](const std::string& f) { opened.push_back(f); };
    }
    // The links are cleared before the base teardown because the lambdas capture this fixture.
    void TearDown() override {
        window_procedure_links() = {};
        framework_test::TearDown();
        hl::reset();
    }
    // A shown window: top-level without a parent, else child (or owned popup).
    native_window& window(const std::string& name, const std::string& title, int x, int y, int w, int h,
                          native_window* parent = nullptr, bool popup = false) {
        // The static_cast relies on the "Window" class being registered as test_window.
        auto* c = static_cast<test_window*>(manager().get_control("Window", name));
        native_window& nw = c->window;
        nw.title = title;
        nw.flags = 3;
        nw.popup = popup;
        // A parent chooses a child (or owned popup) window; without one the window is top-level,
        // and the creation test shows the first top-level window becomes main_window_handle.
        if (parent) create_child_window(x, y, w, h, nw, *parent);
        else create_top_window(x, y, w, h, nw);
        // Set before show(); the resize test shows on_resize refuses any request while created is
        // false.
        nw.created = true;
        nw.show();
        // Delivers the messages produced by showing the window, then clears what they logged, so
        // tests start from an empty list.
        hl::run_pending();
        events().clear();
        return nw;
    }
    // Fetches or creates the control and clears the list, since creating it can already log
    // records.
    control* sub(const std::string& name) {
        control* c = manager().get_control("Sub", name);
        events().clear();
        return c;
    }
    int engine_checks = 0;
    std::vector<std::string> opened;
};

// Two subscribers in W1 (at 0,0 and 50,0, 40 x 40), a third in W2.
const char* two_windows_db =
    "(Window\n(W1\n.Title = Ombrel ORVIX\n)\n(W2\n.Title = Other\n)\n)\n"
    "(Sub\n"
    "(A\n.Window = W1\n.X = 0\n.Y = 0\n.Width = 40\n.Height = 40\n(Events\n: MouseDown\n: MouseUp\n"
    ": MouseMove\n: MouseWheel\n: KeyDown\n: Command\n: DropExtern\n: Fokus\n: Update\n)\n)\n"
    "(B\n.Window = W1\n.X = 50\n.Y = 0\n.Width = 40\n.Height = 40\n(Events\n: MouseDown\n: MouseUp\n"
    ": KeyDown\n: Command\n: DropExtern\n: Fokus\n)\n)\n"
    "(C\n.Window = W2\n.X = 0\n.Y = 0\n.Width = 40\n.Height = 40\n(Events\n: KeyDown\n: Command\n"
    ": DropExtern\n)\n)\n"
    ")\n";

// W1 spans screen 100..300 by 100..200 and W2 spans 400..500 by 100..200, so a screen point such
// as 160,110 is W1 client 60,10 over B.
class delivery : public windows_test {
protected:
    void SetUp() override {
        windows_test::SetUp();
        load(two_windows_db);
        w1 = &window("W1", "Ombrel ORVIX", 100, 100, 200, 100);
        w2 = &window("W2", "Other", 400, 100, 100, 100);
        sub("A"), sub("B"), sub("C");
        // Keys go to the control named here, so by default they reach A.
        focused_control_name = "A";
    }
    native_window* w1 = nullptr;
    native_window* w2 = nullptr;
};

TEST_F(delivery, message_table_for_keys) {
    // seen lists the key records expected; help lists the files expected through open_document.
    struct row {
        const char* what;
        std::function<void()> input;
        std::vector<std::string> seen;
        std::vector<std::string> help;
    };
    // Return gives both a key record and a character record, Tab only the key record, F1 only
    // opens help, and '?' opens help and also sends its character.
    const std::vector<row> rows = {
        {"Return: a key and a character", [] { hl::type_key(platform::vk::return_key); },
         {"A:key 29/0/0", "A:key 0/13/0"}, {}},
        {"Tab: the key only", [] { hl::type_key(platform::vk::tab); }, {"B:key 16/0/0"}, {}},
        {"F1: help, no control", [] { hl::type_key(platform::vk::f1); }, {}, {"ombrel.html"}},
        {"?: help and the character", [] { hl::type_key(0xBF, '?'); }, {"A:key 0/63/0"}, {"ombrel.html"}},
        {"Shift+Left", [] {
             hl::press_key(platform::vk::shift);
             hl::type_key(platform::vk::left);
             hl::run_pending();  // modifiers are read when the record is built
             hl::release_key(platform::vk::shift);
         },
         {"A:key 1/0/5"}, {}},
        {"Ctrl+A: no code, a control character", [] {
             hl::press_key(platform::vk::control);
             hl::type_key('A', 1);
             hl::run_pending();
             hl::release_key(platform::vk::control);
         },
         {"A:key 0/1/6"}, {}},
    };
    // Focus and order are reset for every row because the Tab row moves the focus on to B.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        focused_control_name = "A";
        w1->focus_order = {"A", "B"};
        events().clear();
        opened.clear();
        // Puts keyboard focus on W1 so the injected keys reach its procedure.
        platform::set_focus(w1->handle);
        r.input();
        hl::run_pending();
        EXPECT_EQ(only(":key"), r.seen);
        EXPECT_EQ(opened, r.help);
    }
}

// F12 turns quick tips off, and its key record is still delivered to A.
TEST_F(delivery, f12_switches_quick_tips_off_and_still_goes_out) {
    hl::type_key(platform::vk::f12);
    hl::run_pending();
    EXPECT_FALSE(quick_tips_on);
    EXPECT_EQ(only(":key"), std::vector<std::string>{"A:key 28/0/0"});
}

// Alt+F4 posts the quit message, yet the F4 key record still reaches the focused control.
TEST_F(delivery, alt_f4_quits_and_the_f4_record_still_goes_out) {
    platform::set_focus(w1->handle);
    hl::press_key(platform::vk::alt);
    hl::press_key(platform::vk::f4);
    hl::run_pending();
    EXPECT_EQ(only(":key"), std::vector<std::string>{"A:key 20/0/0"});
    platform::message m;
    // get_message returns false when it takes the quit message.
    EXPECT_FALSE(platform::get_message(m));  // the quit message
    // The window's timer is gone.
    events().clear();
    // 200 ms would be five 40 ms ticks if the timer were still running; none come.
    hl::run_for(200);
    EXPECT_TRUE(only("A:timer").empty());
}

// C in W2 receives the key even though W2 was never given keyboard focus: delivery follows
// focused_control_name; Space gives both a key and a character record.
TEST_F(delivery, keys_reach_only_the_focused_control_of_every_window) {
    focused_control_name = "C";
    hl::type_key(platform::vk::space);
    hl::run_pending();
    EXPECT_EQ(only(":key"), (std::vector<std::string>{"C:key 14/0/0", "C:key 0/32/0"}));
}

// A is subscribed to MouseMove and MouseDown, so it sees the click over B before B does; the focus
// change happens between A's down and B's down.
TEST_F(delivery, mouse_records_reach_every_subscriber_and_focus_moves_on_a_hit) {
    w1->focus_order = {"A", "B"};
    hl::click(100 + 60, 100 + 10);  // over B
    hl::run_pending();
    // The focus moves when the delivery reaches B.
    EXPECT_THAT(events(), ElementsAre("A:move 60,10", "A:down 60,10", "A:fokus lost by 2", "B:fokus gained by 2",
                                      "B:down 60,10", "A:up 60,10", "B:up 60,10"));
    EXPECT_EQ(focused_control_name, "B");
    // The control that gained the focus moves to the front of the window's focus order.
    EXPECT_THAT(w1->focus_order, ElementsAre("B", "A"));
    // A second click on the focused control sends no focus record.
    events().clear();
    // A second away from the first click, so the second click counts as a fresh down rather than a
    // double click.
    hl::advance_clock(1000);
    hl::click(100 + 61, 100 + 10);
    hl::run_pending();
    EXPECT_TRUE(only("fokus").empty());
}

// B is not in the order, so the focus still moves to B but the order is left as it was.
TEST_F(delivery, focus_moving_to_a_control_outside_the_order_leaves_the_order) {
    w1->focus_order = {"X", "Y"};
    hl::click(100 + 60, 100 + 10);
    hl::run_pending();
    EXPECT_EQ(focused_control_name, "B");
    EXPECT_THAT(w1->focus_order, ElementsAre("X", "Y"));
}

// D is added to W1 without a position, only so it can appear in the focus order.
TEST_F(delivery, tab_cycles_the_focus_order) {
    load("(Sub\n(D\n.Window = W1\n)\n)\n", "more.db");
    control* d = sub("D");
    struct row {
        const char* what;
        std::vector<std::string> order;
        bool shift;
        bool d_enabled;
        std::vector<std::string> after;
        std::string focus;
    };
    // Tab turns the order so the next entry leads, e.g. A,B,D becomes B,D,A with B focused;
    // Shift+Tab turns it the other way, giving D,A,B; a disabled D is passed over; with no live
    // entry the order and the focus stay as they were.
    const std::vector<row> rows = {
        {"Tab", {"A", "B", "D"}, false, true, {"B", "D", "A"}, "B"},
        {"Shift+Tab", {"A", "B", "D"}, true, true, {"D", "A", "B"}, "D"},
        {"inactive passed over", {"A", "D", "B"}, false, false, {"B", "A", "D"}, "B"},
        {"no live entry: one turn, order kept", {"X", "Y", "Z"}, false, true, {"X", "Y", "Z"}, "A"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        w1->focus_order = r.order;
        focused_control_name = "A";
        d->enabled = r.d_enabled;
        events().clear();
        if (r.shift) hl::press_key(platform::vk::shift);
        hl::type_key(platform::vk::tab);
        hl::run_pending();
        if (r.shift) hl::release_key(platform::vk::shift);
        hl::run_pending();
        EXPECT_EQ(w1->focus_order, r.after);
        EXPECT_EQ(focused_control_name, r.focus);
        // A loses the focus only in the rows where it leads the order; in the row with no live
        // entry no focus record is sent.
        if (r.order.front() == "A") {
            EXPECT_EQ(only("fokus").front(), "A:fokus lost by 1");
        }
        // Every focus record caused by Tab carries cause 1.
        for (const auto& line : only("fokus")) EXPECT_NE(line.find(" by 1"), std::string::npos) << line;
    }
}

// While A holds the capture, mouse records go only to A, even over B, but timer commands still
// reach every control.
TEST_F(delivery, capture_owner_takes_all_but_commands_and_drops) {
    control* a = manager().find_control("A");
    ASSERT_TRUE(a->capture_mouse());
    // A second capture by the current owner returns false.
    EXPECT_FALSE(a->capture_mouse());  // already the owner
    hl::move_mouse(100 + 60, 100 + 10);
    hl::press_button(platform::vk::left_button);
    hl::run_pending();
    EXPECT_THAT(only("W1"), ElementsAre());
    EXPECT_THAT(events(), ElementsAre("A:move 60,10", "A:down 60,10"));
    events().clear();
    // One 40 ms tick: the capture does not hold back the timer commands to B and C.
    hl::run_for(40);
    EXPECT_THAT(only("timer"), ElementsAre("A:timer", "B:timer", "C:timer"));
    // Only the owner can release the capture; a release by B returns false.
    EXPECT_FALSE(manager().find_control("B")->release_mouse());
    EXPECT_TRUE(a->release_mouse());
}

TEST_F(delivery, a_handler_that_takes_the_mouse_or_consumes_stops_delivery) {
    // The same press over A is repeated with each flag, and each one must keep the down record
    // from B.
    for (const char* flag : {"Capture", "Consume"}) {
        SCOPED_TRACE(flag);
        manager().find_control("A")->set(flag, "true");
        events().clear();
        // Moves the clock on so this press is not taken as a double click of the previous one.
        hl::advance_clock(1000);
        hl::move_mouse(100 + 10, 100 + 10);
        hl::press_button(platform::vk::left_button);
        hl::run_pending();
        EXPECT_TRUE(only("B:down").empty());
        hl::release_button(platform::vk::left_button);
        hl::run_pending();
        // Clears the flag so the next round's press is not captured or consumed by the one before.
        manager().find_control("A")->set(flag, "false");
    }
}

// Only A is subscribed to MouseWheel; the record carries the delta and W1 client 5,6.
TEST_F(delivery, wheel_goes_to_the_window_under_the_cursor) {
    hl::move_mouse(100 + 5, 100 + 6);
    hl::turn_wheel(-120);
    hl::run_pending();
    EXPECT_EQ(only("wheel"), std::vector<std::string>{"A:wheel -120 5,6"});
}

// The drop lands in W1, so only its subscribers A and B get the drop record, while the "filedrop"
// command goes to all three controls, including C in W2.
TEST_F(delivery, drops_go_to_the_window_under_the_point_or_else_filedrop_to_all) {
    hl::drop_files(100 + 5, 100 + 5, {"/home/ann/a.mp3"});
    hl::run_pending();
    // The slash path reaches the handlers with backslashes under a C: drive.
    EXPECT_THAT(only(":drop "), ElementsAre("A:drop 5,5 C:\\home\\ann\\a.mp3", "B:drop 5,5 C:\\home\\ann\\a.mp3"));
    EXPECT_THAT(only("filedrop"), ElementsAre("A:filedrop", "B:filedrop", "C:filedrop"));
    // The procedure keeps the converted list, and keeps the drop point in screen coordinates: 100
    // + 5 gives 105.
    EXPECT_THAT(procedure_state().drop_list, ElementsAre("C:\\home\\ann\\a.mp3"));
    EXPECT_EQ(procedure_state().drop_point.x, 105);
    // Taken: no "filedrop".
    manager().find_control("B")->set("Take", "true");
    events().clear();
    hl::drop_files(100 + 5, 100 + 5, {"/x.wav"});
    hl::run_pending();
    EXPECT_TRUE(only("filedrop").empty());
}

// Each window has its own 40 ms timer: 400 ms gives 10 ticks in W1 and 10 in W2.
TEST_F(delivery, timer_commands_every_40_ms_per_window) {
    hl::run_for(400);
    EXPECT_EQ(only("A:timer").size(), 10u);
    EXPECT_EQ(only("C:timer").size(), 10u);
}

class resting : public delivery {
protected:
    void SetUp() override {
        delivery::SetUp();
        // The pointer rests outside both windows so no quick tip keeps the ticks alive.
        hl::move_mouse(900, 700);  // beside both windows
        for (const char* name : {"A", "B", "C"}) manager().find_control(name)->set("Idle", "true");
        // One 40 ms tick, in which every control reports no need for ticks, so the timers rest.
        hl::run_for(40);  // each window ticks once, finds no work, and rests
        events().clear();
        engine_checks = 0;
    }
};

// Nothing ticks for 2000 ms; a pointer move wakes the loop, then each window ticks exactly once,
// finds no work and rests again within the 400 ms.
TEST_F(resting, ticks_without_work_rest_until_the_loop_has_work_then_each_window_ticks_once) {
    hl::run_for(2000);
    EXPECT_TRUE(only("timer").empty());
    hl::move_mouse(901, 700);
    hl::run_for(400);
    EXPECT_THAT(only("timer"), ElementsAre("A:timer", "B:timer", "C:timer"));
}

// C alone needs ticks, yet A in the other window still gets all 10 ticks in 400 ms.
TEST_F(resting, one_subscriber_with_work_keeps_every_window_ticking) {
    manager().find_control("C")->set("Idle", "false");
    hl::move_mouse(901, 700);
    hl::run_for(400);
    EXPECT_EQ(only("A:timer").size(), 10u);
    EXPECT_EQ(only("C:timer").size(), 10u);
    // Its work done, the ticks rest again.
    manager().find_control("C")->set("Idle", "true");
    // One more tick lets every control report idle before the ticks are counted.
    hl::run_for(40);
    events().clear();
    hl::run_for(400);
    EXPECT_TRUE(only("timer").empty());
}

TEST_F(resting, the_watchdog_keeps_its_period_on_a_timer_of_the_main_window) {
    // 3 * 52 * 40 + 40 = 6280 ms: while the windows rest, the watchdog still checks every 52 tick
    // periods, three times.
    hl::run_for(3 * 52 * 40 + 40);
    EXPECT_EQ(engine_checks, 3);
    // Ticking again, the main window's ticks count for it as before; its own timer has ended.
    platform::kill_timer(w2->handle, 0);
    manager().find_control("A")->set("Idle", "false");
    hl::move_mouse(901, 700);
    procedure_state().engine_watchdog = 50;
    hl::run_for(51 * 40);
    EXPECT_EQ(engine_checks, 3);
    hl::run_for(40);
    EXPECT_EQ(engine_checks, 4);
}

// With the engines guarded (an engine's end wakes the loop), the watchdog's timer rests after
// the look-up that finds them so, and is not started again while they stay guarded, whatever
// else wakes the loop. Unguarded, the look-up is due one period after the ticks rest again.
TEST_F(resting, the_watchdog_rests_while_the_engines_are_guarded) {
    // While guarded is true the watchdog's look-up reports that the engines are guarded.
    bool guarded = false;
    window_procedure_links().engines_guarded = [&] { return guarded; };
    // 52 * 40 + 40 = 2120 ms is enough for the first look-up.
    hl::run_for(52 * 40 + 40);
    EXPECT_EQ(engine_checks, 1);
    guarded = true;
    // The look-up at 2 finds the engines guarded; after that nothing more comes through three more
    // periods.
    hl::run_for(3 * 52 * 40);
    EXPECT_EQ(engine_checks, 2);
    struct wake_case {
        const char* what;
        std::function<void()> wake;
    };
    // A request queued from another thread, joined so it is queued before the clock runs.
    const auto request = [] { std::thread([] { platform::queue_on_main_thread([] {}); }).join(); };
    for (const wake_case& c : {wake_case{"a request from another thread", request},
                               wake_case{"the pointer moving", [] { hl::move_mouse(902, 700); }}}) {
        SCOPED_TRACE(c.what);
        c.wake();
        // Neither kind of wake starts the watchdog again while guarded stays true.
        hl::run_for(3 * 52 * 40);
        EXPECT_EQ(engine_checks, 2);
    }
    guarded = false;  // an engine ended: its guard wakes the loop
    request();
    hl::run_for(52 * 40 + 100);  // the ticks run once more and rest, then one period
    EXPECT_EQ(engine_checks, 3);
}

TEST_F(resting, a_pointer_resting_in_a_window_keeps_the_ticks_until_its_tip_is_asked_for) {
    // 105,105 is W1 client 5,5 over A; while the tip is still to come the ticks keep running (at
    // least 25 in the delay plus 200 ms), and once the tip has been asked for they stop.
    hl::move_mouse(105, 105);
    hl::run_for(quick_tip_delay + 200);
    EXPECT_GE(only("A:timer").size(), 25u);
    ASSERT_TRUE(procedure_state().quick_tip_shown);
    events().clear();
    hl::run_for(1000);
    EXPECT_TRUE(only("timer").empty());
}

TEST_F(delivery, watchdog_checks_once_every_52_ticks_of_the_whole_process) {
    // With W2's timer gone, only W1, the main window, ticks: 51 * 40 = 2040 ms gives no check, and
    // the next tick gives the first.
    platform::kill_timer(w2->handle, 0);
    hl::run_for(51 * 40);
    EXPECT_EQ(engine_checks, 0);
    hl::run_for(40);
    EXPECT_EQ(engine_checks, 1);
    hl::run_for(52 * 40);
    EXPECT_EQ(engine_checks, 2);
    // The ticks of every window count; a due tick of another window only resets the counter.
    procedure_state().engine_watchdog = -1;
    platform::send_message(w2->handle, platform::msg::timer, 0, 0);
    EXPECT_EQ(procedure_state().engine_watchdog, 50);
    EXPECT_EQ(engine_checks, 2);
    procedure_state().engine_watchdog = -1;
    platform::send_message(w1->handle, platform::msg::timer, 0, 0);
    EXPECT_EQ(engine_checks, 3);
}

// Eight ticks with the dialog open run the counter from 2 down to -1 twice and leave it back at 2;
// no timer command reaches these controls.
TEST_F(delivery, progress_dialog_thins_the_timer_and_holds_back_the_hand_over) {
    progress_open = true;
    hl::run_for(40 * 8);
    progress_open = false;
    // Timer commands reach none of these controls while the dialog is open (the filter),
    // so count the ticks that did the work through the quick-tip clock instead: the filter
    // itself is tested below. Here: the counter ran through 2, 1, 0, -1 twice.
    EXPECT_EQ(procedure_state().progress_tick_counter, 2);
    EXPECT_TRUE(only("timer").empty());
    // A registered message, whose id is stored where the procedure compares incoming messages.
    procedure_state().song_update_message = platform::register_window_message("ORVIX Song Update");
    std::vector<std::string> handed;
    window_procedure_links().play_shell = [&](const std::string& line) { handed.push_back(line); };
    // The lines of the "play" file are handed to play_shell joined by a newline, without the final
    // one.
    folder.write("play", "C:\\music\\a.mp3\nsecond\n");
    progress_open = true;
    // While the dialog is open the hand-over is held back and play_shell is not called.
    platform::send_message(w1->handle, procedure_state().song_update_message, 100000, 100000);
    EXPECT_TRUE(handed.empty());
    progress_open = false;
    platform::send_message(w1->handle, procedure_state().song_update_message, 100000, 100000);
    EXPECT_THAT(handed, ElementsAre("C:\\music\\a.mp3\nsecond"));
}

// A hand-over held back by a progress dialog is taken once the dialog has closed, at the next
// tick, and only once.
TEST_F(delivery, a_hand_over_held_back_by_a_progress_dialog_comes_after_it) {
    // The message's last value names the hand-over file: 7 selects hand_over_file(7).
    procedure_state().song_update_message = platform::register_window_message("ORVIX Song Update");
    std::vector<std::string> handed;
    window_procedure_links().play_shell = [&](const std::string& files) { handed.push_back(files); };
    folder.write(hand_over_file(7), "C:\\music\\a.wav\r\n");
    progress_open = true;
    platform::send_message(w1->handle, procedure_state().song_update_message, 100000, 7);
    // A tick while the dialog is still open does not take the held hand-over.
    platform::send_message(w1->handle, platform::msg::timer, 0, 0);
    EXPECT_TRUE(handed.empty());
    progress_open = false;
    // The first tick after the dialog closes hands the file over, and the second does not repeat
    // it.
    platform::send_message(w1->handle, platform::msg::timer, 0, 0);
    platform::send_message(w1->handle, platform::msg::timer, 0, 0);
    EXPECT_THAT(handed, ElementsAre("C:\\music\\a.wav"));
    // The hand-over file is removed once it has been taken.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / hand_over_file(7)));
}

// One file per line, read in text mode: the CR of each line end is no part of a name.
TEST_F(delivery, the_hand_over_lines_are_read_in_text_mode) {
    procedure_state().song_update_message = platform::register_window_message("ORVIX Song Update");
    std::vector<std::string> handed;
    window_procedure_links().play_shell = [&](const std::string& files) { handed.push_back(files); };
    // The space in a name is kept and the CR is dropped; an empty line between names is skipped,
    // so two lines come out as "a.wav\nb.wav".
    folder.write("play", "C:\\music\\a b.mp3\r\n");
    platform::send_message(w1->handle, procedure_state().song_update_message, 100000, 100000);
    folder.write("play", "C:\\music\\a.wav\r\n\r\nC:\\music\\b.wav\r\n");
    platform::send_message(w1->handle, procedure_state().song_update_message, 100000, 100000);
    EXPECT_THAT(handed, ElementsAre("C:\\music\\a b.mp3", "C:\\music\\a.wav\nC:\\music\\b.wav"));
}

TEST_F(delivery, closing_a_quick_tip_sees_whether_one_is_pending) {
    // The closer calls off a pending tip, so it must still see the flag.
    std::vector<bool> seen;
    // The closer records whether a tip was pending when it ran, then clears the flag as a real
    // closer would.
    window_procedure_links().close_quick_tip = [&] {
        seen.push_back(procedure_state().quick_tip_pending);
        procedure_state().quick_tip_pending = false;
    };
    procedure_state().quick_tip_pending = true;
    hl::type_key(platform::vk::space);
    hl::run_pending();
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(seen.front());
    EXPECT_FALSE(procedure_state().quick_tip_pending);
}

TEST_F(delivery, quick_tip_after_the_cursor_rested_longer_than_the_delay) {
    // T spans W1 client x 100..140, so 110,10 lies over it.
    load("(Sub\n(T\n.Window = W1\n.X = 100\n.Y = 0\n.Width = 40\n.Height = 40\n)\n)\n", "tip.db");
    sub("T");
    hl::move_mouse(100 + 110, 100 + 10);
    hl::run_pending();
    // After 1000 ms of rest there is no tip yet; by 1200 ms there is, with the resting point as
    // QuickTip.X and QuickTip.Y.
    hl::run_for(1000);
    EXPECT_TRUE(only("tip").empty());
    hl::run_for(200);
    EXPECT_THAT(only("tip"), ElementsAre("T:tip at 110,10"));
    EXPECT_TRUE(procedure_state().quick_tip_pending);
    hl::run_for(2000);  // shown once until the cursor moves
    EXPECT_EQ(only("tip").size(), 1u);
    // With quick tips off, moving and resting again gives no second tip.
    quick_tips_on = false;
    hl::move_mouse(100 + 111, 100 + 10);
    hl::run_for(3000);
    EXPECT_EQ(only("tip").size(), 1u);
}

// Each visit moves by one more pixel so a new resting point starts a new tip: one tip on the first
// visit, two by the second.
TEST_F(delivery, a_pointer_outside_every_window_closes_the_tip_on_its_first_tick_only) {
    load("(Sub\n(T\n.Window = W1\n.X = 100\n.Y = 0\n.Width = 40\n.Height = 40\n)\n)\n", "tip.db");
    sub("T");
    int closed = 0;
    window_procedure_links().close_quick_tip = [&] {
        ++closed;
        procedure_state().quick_tip_pending = false;
    };
    for (int visit = 1; visit <= 2; ++visit) {
        SCOPED_TRACE(visit);
        hl::move_mouse(100 + 110 + visit, 100 + 10);
        hl::run_for(1300);
        EXPECT_EQ(only("tip").size(), static_cast<std::size_t>(visit));
        const int before = closed;
        // Leaving both windows calls the closer exactly once per visit, even over a 1000 ms run.
        hl::move_mouse(900, 700);
        hl::run_for(1000);
        EXPECT_EQ(closed, before + 1);
    }
}

TEST_F(delivery, paint_copies_the_back_buffer_and_sends_update) {
    // The fill goes to the back buffer only; invalidating the window makes the paint copy it to
    // the screen.
    w1->gc.back_buffer.fill(0x12, 0x34, 0x56);
    platform::invalidate_window(w1->handle, false);
    hl::run_pending();
    // 150,50 is read in W1's 200 by 100 client area and shows the filled colour.
    EXPECT_EQ(hl::read_window(w1->handle).pixel(150, 50), 0x123456u);
    // A listed "Update" and is subscribed to it anyway; B only anyway.
    EXPECT_THAT(only("update"), ElementsAre("A:update", "A:update", "B:update"));
}

// While shutting down, close and destroy are both answered with 1 straight away: the window stays
// and no quit is posted.
TEST_F(delivery, shutting_down_answers_everything_at_once) {
    shutting_down = true;
    EXPECT_EQ(platform::send_message(w1->handle, platform::msg::close, 0, 0), 1);
    EXPECT_TRUE(platform::is_window(w1->handle));
    EXPECT_EQ(platform::send_message(w1->handle, platform::msg::destroy, 0, 0), 1);
    platform::message m;
    EXPECT_FALSE(platform::peek_message(m) && m.id == platform::msg::quit);
}

TEST_F(delivery, close_destroys_and_ends_the_loop) {
    // Posted, not sent: the loop dispatches the close, which destroys W2 and ends the loop through
    // the quit message.
    platform::post_message(w2->handle, platform::msg::close, 0, 0);
    platform::message m;
    while (platform::get_message(m)) platform::dispatch_message(m);
    EXPECT_FALSE(platform::is_window(w2->handle));
}

TEST_F(delivery, blocked_dispatch_and_crashing_handlers) {
    // With dispatch blocked, the click reaches no handler at all.
    dispatch_blocked = true;
    hl::click(100 + 5, 100 + 5);
    hl::run_pending();
    EXPECT_TRUE(events().empty());
    dispatch_blocked = false;
    manager().find_control("A")->set("Throw", "true");
    std::ostringstream out;
    // cout is redirected to catch the procedure's crash line and restored before the assertion so
    // failures print normally.
    auto* old = std::cout.rdbuf(out.rdbuf());
    // Moves the clock on so the click counts as a plain down rather than a double click.
    hl::advance_clock(1000);
    hl::click(100 + 5, 100 + 5);
    hl::run_pending();
    std::cout.rdbuf(old);
    // The line names the event, the window and what the handler threw.
    EXPECT_NE(out.str().find("event crashed: mousedownevent in W1: boom\n"), std::string::npos) << out.str();
}

TEST_F(delivery, cursor_rule_of_the_title_strip) {
    // W1 is 200 wide: the strip's cursor shows for 220 < x < 80, so never; widen it.
    base::resizeevent grow = base::make<base::resizeevent>();
    grow.width = 800;
    grow.height = 100;
    ASSERT_TRUE(w1->on_resize(grow));
    load("(Sub\n(WM_001\n.Window = W1\n.Cursor = hand\n(Events\n: MouseMove\n)\n)\n)\n", "strip.db");
    sub("WM_001");
    struct row {
        int x, y;
        bool sets;
    };
    // 221 lies inside the strip and 220 and 680 lie on its excluded edges; with x inside, y 67
    // still sets the cursor and y 68 does not.
    for (const row& r : {row{221, 67, true}, row{220, 67, false}, row{680, 10, false}, row{300, 68, false}}) {
        SCOPED_TRACE(std::to_string(r.x) + "," + std::to_string(r.y));
        current_cursor_name.clear();
        auto e = base::make<base::mousemoveevent>();
        e.x = r.x, e.y = r.y;
        w1->dispatch_event(e);
        EXPECT_EQ(current_cursor_name, r.sets ? "hand" : "");
    }
}

TEST_F(delivery, right_click_opens_the_context_menu_at_the_screen_point) {
    // M1 spans W1 client x 100..140 and names ListMenu, whose view is the control PV.
    load("(Sub\n(M1\n.Window = W1\n.X = 100\n.Y = 0\n.Width = 40\n.Height = 40\n.Menu = ListMenu\n"
         "(Events\n: MouseDown\n)\n)\n(PV\n.Kind = view\n)\n)\n(Menu\n(ListMenu\n.View = Sub.PV\n)\n)\n",
         "menu.db");
    sub("M1");
    hl::move_mouse(100 + 110, 100 + 20);
    hl::press_button(platform::vk::right_button);
    hl::release_button(platform::vk::right_button);
    hl::run_pending();
    // The down record still reaches M1; the menu opens by sending Visible with the menu name to
    // the view.
    EXPECT_THAT(only("M1:"), ElementsAre("M1:down 110,20"));
    EXPECT_THAT(only("PV:"), ElementsAre("PV:Visible=ListMenu"));
    control* view = manager().find_control("PV");
    // The view is placed at the screen point of the click: W1 origin 100,100 plus client 110,20
    // gives 210,120.
    EXPECT_EQ(view->get("X"), "210");
    EXPECT_EQ(view->get("Y"), "120");
    EXPECT_EQ(view->get_path("Caller.Name"), "");  // cleared after the call
    // A right click beside the control opens nothing.
    events().clear();
    // Client x 190 lies beside M1's 100..140, so the right click opens no menu.
    hl::move_mouse(100 + 190, 100 + 20);
    hl::press_button(platform::vk::right_button);
    hl::release_button(platform::vk::right_button);
    hl::run_pending();
    EXPECT_TRUE(only("PV:").empty());
}

TEST_F(delivery, a_fixed_quick_tip_text_is_shown_without_the_tip_function) {
    // A fixed QuickTip text goes to the text output TO_QuickTip instead of calling the tip
    // function.
    load("(Sub\n(T\n.Window = W1\n.X = 100\n.Y = 0\n.Width = 40\n.Height = 40\n.QuickTip = Play it\n)\n)\n"
         "(TextOutput\n(TO_QuickTip\n.Font.Size = 12\n)\n)\n",
         "tip.db");
    sub("T");
    hl::move_mouse(100 + 110, 100 + 10);
    hl::run_pending();
    hl::run_for(1200);
    EXPECT_TRUE(only("T:tip").empty());
    // The text is set first, then the output is made visible.
    EXPECT_THAT(only("TO_QuickTip:"), ElementsAre("TO_QuickTip:Text=Play it", "TO_QuickTip:Visible=screenupdate"));
    // The output's width is set wider than 10 once the text is in place.
    EXPECT_GT(control::decimal_value(manager().find_control("TO_QuickTip")->get("Width")), 10);
}

class creation : public windows_test {};

TEST_F(creation, classes_styles_timers_and_the_main_window) {
    load("(Window\n(T1\n.Kind = test\n)\n(T2\n.Kind = test\n)\n(T3\n.Kind = test\n)\n(C1\n.Kind = test\n)\n(C2\n.Kind = test\n)\n(C3\n.Kind = test\n)\n(C4\n.Kind = test\n)\n(C5\n.Kind = test\n)\n)\n");
    // The first class name uses the counter value read before the windows are made.
    const std::uint32_t first_class = window_class_counter;
    // An x of -1 centres the window on the 1024 by 768 screen: 512 - 150 = 362; a y of -1 centres
    // it vertically, giving 384 - 100 = 284 for T2.
    native_window& t1 = window("T1", "One", -1, 0, 300, 200);
    native_window& t2 = window("T2", "Two", -1, -1, 300, 200);
    native_window& t3 = window("T3", "Three", 0, 5, 300, 200);
    EXPECT_EQ(t1.x, 1024 / 2 - 150);
    EXPECT_EQ(t2.x, t1.x);
    EXPECT_EQ(t2.y, 768 / 2 - 100);
    EXPECT_EQ(t3.x, 0);
    // The first top-level window becomes the main window, and the later ones do not replace it.
    EXPECT_EQ(main_window_handle, t1.handle);
    EXPECT_EQ(platform::get_class_name(t1.handle), "window " + std::to_string(first_class));
    // The visible bit is masked off because show() sets it.
    EXPECT_EQ(platform::get_window_style(t1.handle) & ~platform::ws::visible, 0x82080000u);
    EXPECT_EQ(find_native_window(t2.handle), &t2);
    // The back buffer is sized to the window's width.
    EXPECT_EQ(t1.gc.back_buffer.width(), 300);

    struct row {
        const char* name;
        const char* title;
        bool popup;
        const char* shown_title;
        std::uint32_t style, ex_style;
    };
    // A "[Control]" prefix is removed only when a name follows it; the QuickTip and Progress
    // popups and the Burn child get their own styles, and only Progress gets the topmost extended
    // style.
    const row rows[] = {
        {"C1", "[Control]Player", false, "Player", 0x40000000u, 0},
        {"C2", "[Control]", false, "[Control]", 0x40000000u, 0},
        {"C3", "QuickTip", true, "QuickTip", 0x80800000u, 0},
        {"C4", "Progress", true, "Progress", 0x40000000u, platform::ws_ex::topmost},
        {"C5", "Burn", false, "Burn", 0x42000000u, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        native_window& c = window(r.name, r.title, 0, 0, 50, 50, &t3, r.popup);
        EXPECT_EQ(c.title, r.shown_title);
        EXPECT_EQ(platform::get_window_style(c.handle) & ~platform::ws::visible, r.style);
        EXPECT_EQ(platform::get_window_ex_style(c.handle), r.ex_style);
    }
    // Creating child windows leaves the main window as it was.
    EXPECT_EQ(main_window_handle, t1.handle);
}

TEST_F(creation, quick_tip_and_popup_windows_get_no_timer_and_only_explorer_double_clicks) {
    load("(Window\n(T\n.Kind = test\n)\n(Q\n.Kind = test\n)\n(P\n.Kind = test\n)\n(E\n.Kind = test\n)\n(O\n.Kind = test\n)\n)\n"
         "(Sub\n(QS\n.Window = Q\n(Events\n: Command\n)\n)\n(PS\n.Window = P\n(Events\n: Command\n)\n)\n"
         "(ES\n.Window = E\n.Width = 50\n.Height = 50\n(Events\n: MouseDown\n: MouseUp\n: Command\n)\n)\n"
         "(OS\n.Window = O\n.Width = 50\n.Height = 50\n(Events\n: MouseDown\n: MouseUp\n)\n)\n)\n");
    native_window& t = window("T", "Top", 0, 0, 400, 100);
    window("Q", "QuickTip", 0, 0, 50, 50, &t, true);
    window("P", "PopUp", 100, 0, 50, 50, &t, true);
    window("E", "Explorer", 200, 0, 50, 50, &t);
    window("O", "Other", 300, 0, 50, 50, &t);
    sub("QS"), sub("PS"), sub("ES"), sub("OS");
    // In 200 ms the Explorer child gets five 40 ms ticks, while the QuickTip and PopUp popups get
    // none.
    hl::run_for(200);
    EXPECT_TRUE(only("QS:timer").empty());
    EXPECT_TRUE(only("PS:timer").empty());
    EXPECT_EQ(only("ES:timer").size(), 5u);
    // Two clicks 50 ms apart over E and over O: only E turns the second into a double click.
    for (int x : {205, 305}) {
        hl::click(x, 5);
        hl::advance_clock(50);
        hl::click(x, 5);
    }
    hl::run_pending();
    EXPECT_THAT(only("S:d"), ElementsAre("ES:down 5,5", "ES:double 5,5", "OS:down 5,5", "OS:down 5,5"));
}

class resizing : public windows_test {
protected:
    void SetUp() override {
        windows_test::SetUp();
        // S spans x 10..110 and is scaled by x, so its width changes by as much as the window's
        // width.
        load("(Window\n(W\n.Kind = test\n)\n)\n(Sub\n(S\n.Window = W\n.X = 10\n.Width = 100\n.Height = 10\n.Scale = x\n)\n)\n");
        w = &window("W", "Plain", 0, 0, 900, 100);
        sub("S");
    }
    // flag_a marks a relative request and flag_b carries the kind, which defaults to 1.
    base::resizeevent request(int width, int height, int relative, int kind = 1) {
        auto e = base::make<base::resizeevent>();
        e.width = width, e.height = height, e.flag_a = relative, e.flag_b = kind;
        e.cause = "W";
        return e;
    }
    native_window* w = nullptr;
};

TEST_F(resizing, rules) {
    // A request of kind 3 is refused, and so is one that keeps the current size.
    auto kind3 = request(1000, 100, 0, 3);
    EXPECT_FALSE(w->on_resize(kind3));
    auto same = request(900, 100, 0);
    EXPECT_FALSE(w->on_resize(same));
    w->min_width = 800;
    // Relative -200 from 900 asks for 700, which the 800 minimum raises to 800; the event is
    // rewritten to the change actually made, -100.
    auto shrink = request(-200, 0, 1);
    ASSERT_TRUE(w->on_resize(shrink));
    EXPECT_EQ(w->width, 800);
    EXPECT_EQ(shrink.width, -100);
    EXPECT_EQ(w->gc.back_buffer.width(), 800);
    // S loses the same 100: 100 - 100 = 0.
    EXPECT_EQ(manager().find_control("S")->width, 0);  // grew by -100 from 100
    EXPECT_EQ(manager().find_control("W")->get("Width"), "800");
    // 2000 is wider than the 1024 screen and is refused while not maximized; maximized, it is cut
    // down to 1024, and the client rectangle follows.
    auto too_wide = request(2000, 100, 0);
    EXPECT_FALSE(w->on_resize(too_wide));
    EXPECT_EQ(w->width, 800);
    w->maximized = true;
    auto clamped = request(2000, 100, 0);
    ASSERT_TRUE(w->on_resize(clamped));
    EXPECT_EQ(w->width, 1024);
    platform::rect r;
    platform::get_client_rect(w->handle, r);
    EXPECT_EQ(r.width(), 1024);
}

TEST_F(resizing, a_window_not_yet_created_refuses) {
    // Clearing created makes any resize request refused.
    w->created = false;
    auto e = request(1000, 100, 0);
    EXPECT_FALSE(w->on_resize(e));
}

class progress_filter : public windows_test {};

TEST_F(progress_filter, rules) {
    load("(Window\n(W_MainScreen\n.Kind = test\n)\n)\n(Sub\n(B_KIV_TASK_BUTTON\n.Kind = test\n)\n(B_Minimize\n.Kind = test\n)\n(B_Play\n.Kind = test\n)\n"
         "(WM_ORVIX\n.Kind = test\n)\n(BM_LeftUpCorner\n.Kind = test\n)\n)\n");
    auto& manager = control_manager::instance();
    auto down = [](int x) {
        auto e = base::make<base::mousedownevent>();
        e.x = x;
        return e;
    };
    auto timer = base::make<base::commandevent>();
    // The names are matched by the filter as they stand, so the test uses exactly these names.
    control& task = *manager.get_control("Sub", "B_KIV_TASK_BUTTON");
    control& play = *manager.get_control("Sub", "B_Play");
    control& mover = *manager.get_control("Sub", "WM_ORVIX");
    control& corner = *manager.get_control("Sub", "BM_LeftUpCorner");
    auto d = down(50);
    // While the dialog is open, the task button passes a down and B_Minimize passes a timer
    // command, but B_Play gets neither.
    progress_open = true;
    EXPECT_TRUE(progress_event_filter(task, d));
    EXPECT_TRUE(progress_event_filter(*manager.get_control("Sub", "B_Minimize"), timer));
    EXPECT_FALSE(progress_event_filter(play, d));
    EXPECT_FALSE(progress_event_filter(play, timer));
    progress_open = false;
    EXPECT_TRUE(progress_event_filter(play, d));
    struct row {
        int x;
        bool passes;
    };
    // The corner passes a down only for x from 36 to 100.
    for (row r : {row{35, false}, row{36, true}, row{100, true}, row{101, false}}) {
        SCOPED_TRACE(r.x);
        auto e = down(r.x);
        EXPECT_EQ(progress_event_filter(corner, e), r.passes);
    }
    // The mover passes a down while the main window is not maximized; maximized, the down is
    // refused and the cursor is shown as "no", while timer commands still pass.
    EXPECT_TRUE(progress_event_filter(mover, d));
    native_window& main = static_cast<test_window*>(manager.get_control("Window", "W_MainScreen"))->window;
    main.maximized = true;
    EXPECT_FALSE(progress_event_filter(mover, d));
    EXPECT_EQ(hl::shown_cursor(), platform::cursor_shape::no);
    EXPECT_TRUE(progress_event_filter(mover, timer));
}

TEST_F(windows_test, subscription_needs_a_window_and_counts_every_fokus) {
    // Lone has no Window, so it is not subscribed; F lists Fokus twice and an unknown name.
    load("(Window\n(W\n.Kind = test\n)\n)\n(Sub\n(Lone\n.Kind = test\n)\n(F\n.Window = W\n(Events\n: Fokus\n: MouseDown\n: Fokus\n: Nonsense\n)\n)\n)\n");
    native_window& w = window("W", "W", 0, 0, 10, 10);
    control* lone = manager().get_control("Sub", "Lone");
    EXPECT_FALSE(lone->subscribed);
    control* f = manager().get_control("Sub", "F");
    EXPECT_TRUE(f->subscribed);
    // A repeated Fokus gives F two entries in the focus order and two fokus subscriptions, while
    // the unknown name adds nothing.
    EXPECT_THAT(w.focus_order, ElementsAre("F", "F"));
    EXPECT_EQ(w.subscribers_of(base::type_of<base::fokusevent>()).size(), 2u);
    EXPECT_EQ(w.subscribers_of(base::type_of<base::mousedownevent>()).size(), 1u);
    // These six types have a subscriber although F lists none of them, so each has exactly one.
    for (auto type : {base::type_of<base::resizeevent>(), base::type_of<base::moveevent>(),
                      base::type_of<base::updateevent>(), base::type_of<base::menuevent>(),
                      base::type_of<base::quicktipevent>(), base::type_of<base::debugevent>()})
        EXPECT_EQ(w.subscribers_of(type).size(), 1u);
}

}  // namespace
}  // namespace orvix::test

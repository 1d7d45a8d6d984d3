/*
 * Tests the start-up chores: taking the working directory from the program path, reading the debug
 * marker files, passing CD-change events to explorer and grab windows, closing or calling off
 * quick tips, and minimising, pinning and resizing the main screen. The startup_chores fixture
 * replaces the Window, Szene and Probe classes with recorders. Those tests then compare the
 * ordered calls() log, where each entry reads "control:action=value" or "control:dispatch text".
 * The main_screen_chores tests use the real Window class on the headless window system, so they
 * can check native styles, z-order and window sizes. Both fixtures reset the process-wide values
 * the chores change, so no test sees another test's state.
 */
#include "app/startup_chores.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/process_values.h"
#include "framework/window_control.h"
#include "framework/window_map.h"
#include "framework/window_procedure.h"
#include "platform/headless.h"
#include "platform/paths.h"
#include "platform/window.h"
#include "tests/framework/framework_fixture.h"

namespace orvix {
namespace {

using test::probe;

// Records calls and the dispatch events that reach it.
class recorder : public probe {
public:
    // Binding both actions to record makes a set of QuickTipFunction or Command show up in calls()
    // as, for example, "A:QuickTipFunction=false" or "W_MainScreen:Command=Minimize".
    recorder() {
        bind("QuickTipFunction", &probe::record);
        bind("Command", &probe::record);
        set_handler(base::type_of<base::dispatchevent>(), &recorder::on_dispatch);
    }
    // Logs the event's text, not its command field, so the CD tests that reach recorders set
    // e.text; returns true in every case.
    bool on_dispatch(base::event& e) {
        log().push_back(name + ":dispatch " + e.text);
        return true;
    }
};

// Records the command events its window passes on to it.
class command_listener : public probe {
public:
    command_listener() { set_handler(base::type_of<base::commandevent>(), &command_listener::on_command); }
    // Logs the command field, for example "C_Tree:cdremoved", so the real-window test sets
    // e.command instead of e.text.
    bool on_command(base::event& e) {
        log().push_back(name + ":" + base::as<base::commandevent>(e).command);
        return true;
    }
};

// Every Window, Szene or Probe control created in these tests is a recorder, through the three
// class_override members below.
class startup_chores : public test::framework_test {
protected:
    // These are globals shared by all tests; clearing them before the base teardown keeps a path,
    // a debug flag or a pending tip from reaching the next test.
    void TearDown() override {
        program_path.clear();
        program_folder.clear();
        debug_flag = debug_log_flag = false;
        procedure_state().quick_tip_pending = false;
        framework_test::TearDown();
    }
    test::class_override windows{"Window", &make_control<recorder>};
    test::class_override scenes{"Szene", &make_control<recorder>};
    test::class_override probes{"Probe", &make_control<recorder>};
};

TEST_F(startup_chores, the_program_folder_becomes_the_working_directory) {
    std::filesystem::create_directories(folder.path() / "opt" / "orvix");
    // The program path is in backslash form, as from_native gives it, so the folder can be cut at
    // the last backslash.
    const std::string program = platform::from_native((folder.path() / "opt" / "orvix" / "orvix").string());
    set_working_directory(program);
    EXPECT_EQ(program_path, program);
    // For example, "...\opt\orvix\orvix" gives "...\opt\orvix", and the current directory then
    // equals the native opt/orvix folder.
    EXPECT_EQ(program_folder, program.substr(0, program.rfind('\\')));
    EXPECT_EQ(std::filesystem::current_path(), folder.path() / "opt" / "orvix");
}

TEST_F(startup_chores, a_program_name_without_folder_leaves_the_directory_alone) {
    const auto before = std::filesystem::current_path();
    // With no backslash in the name, program_folder stays empty and the directory is not changed.
    set_working_directory("orvix");
    EXPECT_EQ(program_path, "orvix");
    EXPECT_EQ(program_folder, "");
    EXPECT_EQ(std::filesystem::current_path(), before);
}

TEST_F(startup_chores, a_folder_that_cannot_be_entered_ends_the_program) {
    // The threadsafe style runs the death test in a fresh run of the test binary, which fits a
    // process that has threads. The test expects exit code 0 even though the folder is missing.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string program = platform::from_native((folder.path() / "missing" / "orvix").string());
    EXPECT_EXIT(set_working_directory(program), ::testing::ExitedWithCode(0), "");
}

TEST_F(startup_chores, only_the_presence_of_the_debug_files_counts) {
    struct row {
        bool debug, debug_log;
    } rows[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.debug) + std::to_string(r.debug_log));
        std::filesystem::remove(folder.path() / "debug");
        std::filesystem::remove(folder.path() / "debug_log");
        if (r.debug) folder.write("debug", "");
        if (r.debug_log) folder.write("debug_log", "ignored content");
        init_debug_flags();
        EXPECT_EQ(debug_flag, r.debug);
        EXPECT_EQ(debug_log_flag, r.debug_log);
    }
}

TEST_F(startup_chores, a_cd_change_reaches_the_explorer_and_a_live_grab_window_only) {
    load("(Window\n(W_Explorer\n.Title = e\n)\n(W_Grab\n.Title = g\n)\n)\n");
    auto e = base::make<base::commandevent>();
    e.text = "cdchanged";
    // A change creates W_Explorer but does not create W_Grab. W_Grab only gets the event once it
    // already exists.
    notify_cd_change(e);
    EXPECT_NE(manager().find_control("W_Explorer"), nullptr);
    EXPECT_EQ(manager().find_control("W_Grab"), nullptr);
    manager().get_control("Window", "W_Grab");
    calls().clear();
    e.text = "cdremoved";
    notify_cd_change(e);
    // The explorer comes first in the expected order.
    EXPECT_EQ(calls(), (std::vector<std::string>{"W_Explorer:dispatch cdremoved", "W_Grab:dispatch cdremoved"}));
}

TEST_F(startup_chores, a_key_closes_a_shown_tip_or_calls_off_a_pending_one) {
    load("(Szene\n(S_QuickTip\n.Status = closed\n)\n)\n(Probe\n(A\n.X = 1\n)\n(B\n.X = 1\n)\n)\n");
    // The probes are created B first, then A. The expected calls list A then B, so they do not
    // follow creation order.
    manager().get_control("Probe", "B");
    manager().get_control("Probe", "A");
    calls().clear();
    close_quick_tip();  // nothing shown, nothing pending
    EXPECT_TRUE(calls().empty());

    // With the tip still closed but pending, every probe gets QuickTipFunction=false, and the
    // pending flag is cleared.
    procedure_state().quick_tip_pending = true;
    close_quick_tip();
    EXPECT_EQ(calls(), (std::vector<std::string>{"A:QuickTipFunction=false", "B:QuickTipFunction=false"}));
    EXPECT_FALSE(procedure_state().quick_tip_pending);

    // An open tip is hidden through its own scene. The probes get nothing, and the pending flag is
    // still cleared.
    manager().set_value("Szene.S_QuickTip.Status", "open");
    procedure_state().quick_tip_pending = true;
    calls().clear();
    close_quick_tip();
    EXPECT_EQ(calls(), (std::vector<std::string>{"S_QuickTip:Engine=new", "S_QuickTip:Visible=false"}));
    EXPECT_FALSE(procedure_state().quick_tip_pending);
}

TEST_F(startup_chores, windows_key_and_m_minimises_the_main_screen) {
    load("(Window\n(W_MainScreen\n.Title = Ombrel ORVIX\n)\n)\n");
    minimize_main_screen();
    EXPECT_EQ(calls(), (std::vector<std::string>{"W_MainScreen:Engine=new", "W_MainScreen:Command=Minimize"}));
}

// The real Window class on the headless window system.
class main_screen_chores : public test::framework_test {
protected:
    // Clears the headless windows and the global main window handle, so each test starts with no
    // native window.
    void SetUp() override {
        framework_test::SetUp();
        platform::headless::reset();
        main_window_handle = 0;
    }
    void TearDown() override {
        control_manager::instance().reset();
        platform::headless::reset();
        framework_test::TearDown();
    }
    // Setting Visible to "create" makes the native window. The window shown last comes first in
    // top_level_windows().
    Window& shown(const std::string& name) {
        Window* w = as_window(manager().get_control("Window", name));
        EXPECT_NE(w, nullptr);
        w->set_visible("Visible", "create");
        return *w;
    }
};

TEST_F(main_screen_chores, always_on_top_keeps_the_main_screen_in_front_until_switched_off) {
    load("(Window\n(W_MainScreen\n.Title = Ombrel ORVIX\n.Width = 50\n.Height = 40\n)\n"
         "(W_Other\n.Title = other\n.Width = 50\n.Height = 40\n)\n)\n");
    Window& main = shown("W_MainScreen");
    Window& other = shown("W_Other");
    // W_Other was shown last, so it is in front before the main screen is pinned.
    ASSERT_EQ(platform::top_level_windows().front(), other.native.handle);
    set_main_screen_topmost(true);
    EXPECT_TRUE(platform::get_window_ex_style(main.native.handle) & platform::ws_ex::topmost);
    // While pinned, raising the other window still leaves the main screen in front. After
    // unpinning, the other window can come to the front again.
    platform::bring_window_to_top(other.native.handle);
    EXPECT_EQ(platform::top_level_windows().front(), main.native.handle);
    set_main_screen_topmost(false);
    EXPECT_FALSE(platform::get_window_ex_style(main.native.handle) & platform::ws_ex::topmost);
    platform::bring_window_to_top(other.native.handle);
    EXPECT_EQ(platform::top_level_windows().front(), other.native.handle);
}

TEST_F(main_screen_chores, a_new_resolution_leaves_the_screen_width_alone_under_the_full_screen_visualisation) {
    load("(Window\n(W_MainScreen\n.Title = Ombrel ORVIX\n.Width = 300\n.Height = 200\n)\n)\n"
         "(Animation\n(A_WaveVisual\n(Mode\n.Fullscreen = true\n)\n)\n)\n");
    Window& main = shown("W_MainScreen");
    // The global screen width is saved and put back at the end, so later tests see the value they
    // had before.
    const int before = screen_width;
    screen_width = 1024;
    // While the full-screen visualisation is on, the change leaves screen_width at 1024 and the
    // window's Width at 300.
    main_screen_display_change(1600, 1200);
    EXPECT_EQ(screen_width, 1024);
    EXPECT_EQ(main.get("Width"), "300");
    manager().set_value("Animation.A_WaveVisual.Mode.Fullscreen", "false");
    // With the visualisation off, the same change sets screen_width to 1600, and the Width goes
    // from 300 to 800.
    main_screen_display_change(1600, 1200);
    EXPECT_EQ(screen_width, 1600);
    EXPECT_EQ(main.get("Width"), "800");
    screen_width = before;
}

TEST_F(main_screen_chores, a_cd_change_reaches_the_controls_of_the_real_explorer_window) {
    test::class_override listeners{"Listener", &make_control<command_listener>};
    load("(Window\n(W_Explorer\n.Title = e\n.Width = 50\n.Height = 40\n)\n)\n"
         "(Listener\n(C_Tree\n.Window = W_Explorer\n(Events\n: Command\n)\n)\n)\n");
    shown("W_Explorer");
    manager().get_control("Listener", "C_Tree");
    calls().clear();
    auto e = base::make<base::commandevent>();
    e.command = "cdremoved";
    notify_cd_change(e);
    EXPECT_EQ(calls(), std::vector<std::string>{"C_Tree:cdremoved"});
}

}  // namespace
}  // namespace orvix

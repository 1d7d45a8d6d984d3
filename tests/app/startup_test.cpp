/*
 * Tests the start-up steps: the player's first commands with and without a file, reading options
 * from the Database and PY_Options entries, boxes owned by the main window, dimming confined to
 * the back buffer, and reporting of settings the exit cannot save. Recorder probes bound to four
 * actions stand in for the PlayerCommand and Script classes. Each test compares the ordered
 * "control:action=value" log. The fixture puts back the option globals the steps change.
 */
#include "app/startup.h"

#include <gtest/gtest.h>

#include "core/process_values.h"
#include "framework/message_box.h"
#include "framework/window_map.h"
#include "gfx/gc.h"
#include "platform/message_box.h"
#include "platform/settings_trouble.h"
#include "platform/user_folders.h"
#include "tests/framework/framework_fixture.h"

namespace orvix {
namespace {

class recorder : public test::probe {
public:
    // Each of these four actions, once set, is logged as "control:action=value".
    recorder() {
        for (const char* action : {"PlayListAsk", "PlayShell", "Stop", "Option.Language"}) bind(action, &probe::record);
    }
};

class startup_steps : public test::framework_test {
protected:
    void TearDown() override {
        // These globals default to true and 1000 here, and the steps under test change them.
        startup_sound = quick_tips_on = animations_on = true;
        quick_tip_delay = 1000;
        framework_test::TearDown();
    }
    test::class_override players{"PlayerCommand", &make_control<recorder>};
    test::class_override scripts{"Script", &make_control<recorder>};
};

TEST_F(startup_steps, a_file_is_played_with_the_playlist_question_off_meanwhile) {
    load("(PlayerCommand\n(PC_PlayerCommand\n.PlayListAsk = true\n)\n)\n");
    first_player_commands("C:\\a.mp3");
    // With a file, the start-up sound is off. PlayListAsk is set to false before PlayShell and set
    // back to true after the load.
    EXPECT_FALSE(startup_sound);
    EXPECT_EQ(calls(), (std::vector<std::string>{
                           "PC_PlayerCommand:Engine=new", "PC_PlayerCommand:PlayListAsk=false",
                           "PC_PlayerCommand:PlayShell=C:\\a.mp3", "PC_PlayerCommand:Engine=load",
                           "PC_PlayerCommand:PlayListAsk=true"}));
}

TEST_F(startup_steps, without_a_file_the_player_is_stopped_before_it_loads) {
    load("(PlayerCommand\n(PC_PlayerCommand\n.PlayListAsk = true\n)\n)\n");
    first_player_commands("");
    // Without a file, Stop=true takes PlayShell's place and the start-up sound stays on.
    // PlayListAsk is still set true after the load.
    EXPECT_TRUE(startup_sound);
    EXPECT_EQ(calls(), (std::vector<std::string>{"PC_PlayerCommand:Engine=new", "PC_PlayerCommand:Stop=true",
                                                 "PC_PlayerCommand:Engine=load",
                                                 "PC_PlayerCommand:PlayListAsk=true"}));
}

TEST_F(startup_steps, options_keep_their_defaults_unless_the_database_says_otherwise) {
    struct row {
        const char* database;
        int delay;
        bool quick_tips, animations;
    } rows[] = {
        {"", 1000, true, true},
        {"(Database\n(Database\n.QuickTipTime = 250\n)\n)\n", 250, true, true},
        {"(Database\n(Database\n.QuickTipTime = x5\n)\n)\n", 0, true, true},
        {"(Database\n(Database\n.QuickTipTime = 300ms\n)\n)\n", 300, true, true},
        {"(Script\n(PY_Options\n.Option.Toggle.QuickTips = false\n.Option.Toggle.Animations = False\n)\n)\n", 1000,
         false, true},
        {"(Script\n(PY_Options\n.Option.Toggle.QuickTips = FALSE\n.Option.Toggle.Animations = false\n)\n)\n", 1000,
         true, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.database);
        manager().reset();
        quick_tip_delay = 1000;
        quick_tips_on = animations_on = true;
        // Appending a PY_Options entry means every row has that script control, even rows with no
        // Script section of their own.
        load(std::string(r.database) + "(Script\n(PY_Options\n.X = 1\n)\n)\n");
        calls().clear();
        read_options("de");
        EXPECT_EQ(quick_tip_delay, r.delay);
        EXPECT_EQ(quick_tips_on, r.quick_tips);
        EXPECT_EQ(animations_on, r.animations);
        // In every row, read_options creates PY_Options and hands it the language "de".
        EXPECT_EQ(calls(), (std::vector<std::string>{"PY_Options:Engine=new", "PY_Options:Option.Language=de"}));
    }
}

TEST_F(startup_steps, boxes_belong_to_the_main_window_and_switched_off_controls_are_dimmed) {
    install_graphics_links();
    // Draining the box list first means only the box shown below is counted.
    platform::take_shown_message_boxes();
    // The box takes its owner from main_window_handle when the owner argument is 0. The handle is
    // reset afterwards.
    main_window_handle = 77;
    show_message_box(0, "Header", "Text", 1, 0);
    main_window_handle = 0;
    const auto boxes = platform::take_shown_message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].owner, 77u);
    EXPECT_EQ(boxes[0].caption, "Header");

    // The dimming stays inside the back buffer when the control reaches past it.
    gc window;
    // The buffer is 4 by 4, with 3 bytes per pixel, so byte 3 * 3 + 2 is the last byte of pixel 3.
    window.back_buffer.create(4, 4);
    window.back_buffer.fill(200, 100, 50);
    ASSERT_TRUE(window_links().dim_rect);
    // The rectangle starts at 2,2 and reaches past the 4 by 4 buffer. Row 3 is dimmed from 200 to
    // 100, while row 1, above the rectangle, keeps 200.
    window_links().dim_rect(window, 2, 2, 10, 10, false);
    EXPECT_EQ(window.back_buffer.row(3)[3 * 3 + 2], 100);
    EXPECT_EQ(window.back_buffer.row(1)[3 * 3 + 2], 200);
}

// Settings the exit cannot write are told in a box that names the folder and the cause, while
// the windows are still there; at a session's end nobody answers: they are only logged.
TEST_F(startup_steps, settings_the_exit_cannot_save_are_told_unless_the_session_ends) {
    test::class_override scenes{"Szene", &make_control<test::probe>};
    test::class_override texts{"Texte", &make_control<test::probe>};
    load(
        "(Szene\n(S_Main\n.Persistent = X\n.X = 1\n)\n)\n(Texte\n(T_Texte\n.SettingsUnsaved.Type = Error\n"
        ".SettingsUnsaved.Header = ORVIX\n.SettingsUnsaved.Text = not saved in %s: %s\n)\n)\n");
    // A file stands where the settings folder's "config" belongs (mode bits would not stop root).
    folder.write("settings/config", "");
    platform::user_folders places;
    places.program = folder.path().string();
    places.config = (folder.path() / "settings").string();
    places.data = places.cache = (folder.path() / "data").string();
    platform::use_user_folders(places, false);
    const struct {
        const char* name;
        bool ask;
    } rows[] = {{"closed by the user", true}, {"the session ends", false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // Each row starts with no notices or boxes left over from the row before.
        platform::forget_settings_notices();
        platform::take_shown_message_boxes();
        calls().clear();
        testing::internal::CaptureStdout();
        save_settings_at_exit(r.ask);
        const std::string logged = testing::internal::GetCapturedStdout();
        EXPECT_THAT(calls(), testing::Contains("S_Main:Engine=save"));
        // The box text fills the template "not saved in %s: %s" with the folder and the cause.
        const std::string why = places.config + ": Not a directory";
        EXPECT_NE(logged.find("settings cannot be written in " + why), std::string::npos) << logged;
        const auto boxes = platform::take_shown_message_boxes();
        if (!r.ask) {
            EXPECT_TRUE(boxes.empty());
            continue;
        }
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "ORVIX");
        EXPECT_EQ(boxes[0].text, "not saved in " + why);
        EXPECT_EQ(boxes[0].icon, platform::box_icon::error);
    }
    platform::stop_user_folders();
    platform::forget_settings_notices();
}

}  // namespace
}  // namespace orvix

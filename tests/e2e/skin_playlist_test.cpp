// The current playlist as a user handles it: rows removed with the Delete key (a missing
// song's name with a "\\" kept as it was), a new empty playlist (a changed one offered for
// saving in a message box answered with the mouse, left with Escape, Alt+F4 or closed by the
// window manager), and playlists saved and opened through the file dialogs.
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "tests/e2e/desktop.h"
#include "tests/support/file_bytes.h"

namespace orvix::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class playlist : public desktop {
protected:
    // A second of silence under the user's folder; its native path.
    std::string song(const std::string& name) {
        const fs::path native = user_folder() / "songs" / name;
        fs::create_directories(native.parent_path());
        std::ofstream(native, std::ios::binary) << wave_bytes(1, 2, 44100, 16, std::string(176400, '\0'));
        return native.string();
    }
    std::string count() { return ask("PlaylistFileLister", "C_PlaylistFileLister", "Model", "Count"); }
    ::testing::AssertionResult count_is(const std::string& n) {
        std::string now;
        if (eventually([&] { return (now = count()) == n; }, 5s)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the playlist counts \"" << now << "\", not " << n;
    }
    // The playlist's buttons, below the list.
    void press_new() { click_on("Button", "B_NewList"); }
    void press_open() { click_on("Button", "B_OpenList"); }
    void press_save() { click_on("Button", "B_SaveList"); }
    // Starts on a list of two songs and deletes the first: the list is changed, unsaved.
    void start_with_a_changed_list() {
        write("temp.m3u", "#EXTM3U\r\n" + song("one.wav") + "\r\n" + song("two.wav") + "\r\n");
        ASSERT_TRUE(start()) << output();
        ASSERT_TRUE(count_is("2")) << output();
        const auto first = row_point("PlaylistFileLister", "C_PlaylistFileLister", 0, 44);
        hands().click(first.x, first.y);
        hands().key("Delete");
        ASSERT_TRUE(count_is("1")) << output();
    }
    // Starts on a list of two songs, with a list of one in the user's playlists folder.
    void start_with_a_favourite_list() {
        write("temp.m3u", "#EXTM3U\r\n" + song("one.wav") + "\r\n" + song("two.wav") + "\r\n");
        const fs::path playlists = user_folder() / "data" / "orvix" / "Playlist";
        fs::create_directories(playlists);
        std::ofstream(playlists / "favourites.m3u") << "#EXTM3U\r\n" << song("three.wav") << "\r\n";
        ASSERT_TRUE(start()) << output();
        ASSERT_TRUE(count_is("2")) << output();
    }
    // Types a name into the file dialog of this title and takes it.
    bool choose_in_dialog(const std::string& title, const std::string& path) {
        if (!wait_for_window(title)) return false;
        hands().type(path);
        hands().key("Return");
        return eventually([&] { return !hands().window_area(title).has_value(); }, 5s);
    }
};

TEST_F(playlist, a_changed_playlist_is_offered_for_saving_before_a_new_one) {
    ASSERT_NO_FATAL_FAILURE(start_with_a_changed_list());

    press_new();
    // "No": the changed playlist goes unsaved.
    ASSERT_TRUE(click_box_button("ORVIX", 1, 3)) << output();
    EXPECT_TRUE(count_is("0")) << output();
}

// "Open..." over a changed list asks to save it first; leaving that question with Escape or
// closing its window (what a window manager's close sends) backs out of the whole action: no
// file dialog, the list as it was.
TEST_F(playlist, leaving_the_save_question_of_open_opens_nothing) {
    ASSERT_NO_FATAL_FAILURE(start_with_a_changed_list());

    // The next question comes only once the last "Open..." has ended: had it opened the
    // file dialog, that would be there now, and modal.
    const auto ask_to_save = [&]() -> std::optional<x_input::area> {
        press_open();
        const auto box = wait_for_window("ORVIX");
        EXPECT_FALSE(hands().window_area("Open").has_value()) << "the file dialog opened\n"
                                                              << hands().describe_windows();
        return box;
    };
    const auto box_gone = [&](const x_input::area& box) {
        return eventually([&] { return !hands().still_shown(box); }, 5s);
    };

    auto box = ask_to_save();
    ASSERT_TRUE(box) << output();
    ASSERT_TRUE(eventually([&] { return hands().has_keyboard(*box); }, 5s));
    hands().key("Escape");
    ASSERT_TRUE(box_gone(*box)) << output();

    box = ask_to_save();
    ASSERT_TRUE(box) << output();
    hands().close(*box);
    ASSERT_TRUE(box_gone(*box)) << output();

    // "No" goes on to the dialog, where the user changes his mind.
    ASSERT_TRUE(ask_to_save()) << output();
    ASSERT_TRUE(click_box_button("ORVIX", 1, 3)) << output();
    ASSERT_TRUE(wait_for_window("Open")) << output();
    hands().key("Escape");
    ASSERT_TRUE(eventually([&] { return !hands().window_area("Open").has_value(); }, 5s)) << output();

    EXPECT_TRUE(count_is("1")) << output();
    const std::string working = read_file(user_folder() / "data" / "orvix" / "temp.m3u");
    EXPECT_EQ(working.find("one.wav"), std::string::npos) << working;
    EXPECT_NE(working.find("two.wav"), std::string::npos) << working;
}

// Alt+F4 on the question closes it through the window manager as Escape does, and the keyboard
// works at once after it: Escape and Return in the next questions, Delete in the main window.
TEST_F(playlist, alt_f4_on_the_save_question_backs_out_and_the_keys_work_at_once) {
    ASSERT_NO_FATAL_FAILURE(start_with_a_changed_list());
    const auto ask_to_save = [&]() -> std::optional<x_input::area> {
        press_open();
        const auto box = wait_for_window("ORVIX");
        if (box) eventually([&] { return hands().has_keyboard(*box); }, 5s);
        return box;
    };
    const auto backed_out = [&](const x_input::area& box) {
        return eventually([&] { return !hands().still_shown(box); }, 5s) && !hands().window_area("Open").has_value();
    };
    struct leave {
        const char* keys;
        std::function<void()> press;
    };
    const leave ways[] = {
        {"Alt+F4", [&] { hands().key("F4", {"Alt"}); }},
        {"Escape", [&] { hands().key("Escape"); }},
        {"Tab to Cancel, Return", [&] { hands().key("Tab"), hands().key("Tab"), hands().key("Return"); }},
    };
    for (const leave& way : ways) {
        SCOPED_TRACE(way.keys);
        const auto box = ask_to_save();
        ASSERT_TRUE(box) << output();
        way.press();
        ASSERT_TRUE(backed_out(*box)) << output() << hands().describe_windows();
    }
    const auto row = row_point("PlaylistFileLister", "C_PlaylistFileLister", 0, 44);
    hands().click(row.x, row.y);
    hands().key("Delete");
    EXPECT_TRUE(count_is("0")) << output();
}

// A listed song whose Linux name holds a "\\" and whose disk is not plugged in when the player
// starts keeps its name: its row names it, and the next change of the list writes its line
// as it was read.
TEST_F(playlist, a_missing_song_whose_name_holds_a_backslash_keeps_its_name_when_the_list_changes) {
    const std::string gone = (user_folder() / "stick" / "back\\slash.wav").string();
    write("temp.m3u", "#EXTM3U\r\n" + gone + "\r\n" + song("one.wav") + "\r\n");
    ASSERT_TRUE(start()) << output();
    ASSERT_TRUE(count_is("2")) << output();
    EXPECT_EQ(ask("PlaylistFileLister", "C_PlaylistFileLister", "Model", "File.0"), "back\\slash.wav");
    const auto second = row_point("PlaylistFileLister", "C_PlaylistFileLister", 1, 44);
    hands().click(second.x, second.y);
    hands().key("Delete");
    ASSERT_TRUE(count_is("1")) << output();
    const fs::path working_copy = user_folder() / "data" / "orvix" / "temp.m3u";
    std::string written;
    EXPECT_TRUE(eventually([&] { return (written = read_file(working_copy)) == "#EXTM3U\r\n" + gone + "\r\n"; }, 5s))
        << written;
}

TEST_F(playlist, is_saved_to_a_file_and_opened_again) {
    write("temp.m3u", "#EXTM3U\r\n" + song("one.wav") + "\r\n" + song("two.wav") + "\r\n");
    ASSERT_TRUE(start()) << output();
    ASSERT_TRUE(count_is("2")) << output();
    const fs::path saved = user_folder() / "lists" / "mine.m3u";
    fs::create_directories(saved.parent_path());

    press_save();
    ASSERT_TRUE(choose_in_dialog("Save As", saved.string())) << output();
    ASSERT_TRUE(eventually([&] { return fs::exists(saved); }, 5s)) << output();
    const std::string written = read_file(saved);
    EXPECT_NE(written.find("one.wav"), std::string::npos) << written;
    EXPECT_NE(written.find("two.wav"), std::string::npos) << written;

    press_new();  // saved, so nothing is asked
    ASSERT_TRUE(count_is("0")) << output();

    press_open();
    ASSERT_TRUE(choose_in_dialog("Open", saved.string())) << output();
    EXPECT_TRUE(count_is("2")) << output();
}

TEST_F(playlist, open_starts_in_the_playlists_folder_then_where_a_playlist_was_last_saved) {
    start_with_a_favourite_list();

    // Its bare name is found where the dialog starts.
    press_open();
    ASSERT_TRUE(choose_in_dialog("Open", "favourites.m3u")) << output();
    ASSERT_TRUE(count_is("1")) << output();

    const fs::path saved = user_folder() / "lists" / "mine.m3u";
    fs::create_directories(saved.parent_path());
    press_save();
    ASSERT_TRUE(choose_in_dialog("Save As", saved.string())) << output();
    ASSERT_TRUE(eventually([&] { return fs::exists(saved); }, 5s)) << output();
    press_new();
    ASSERT_TRUE(count_is("0")) << output();
    press_open();
    ASSERT_TRUE(choose_in_dialog("Open", "mine.m3u")) << output();
    EXPECT_TRUE(count_is("1")) << output();
}

// A relative name that names nothing in the folder shown is told in a box in front of the
// dialog, which has the keys; once it is closed the dialog has them again, and one Escape ends
// it: no second dialog is left behind.
TEST_F(playlist, a_relative_name_not_found_is_told_in_front_and_the_dialog_keeps_the_keys) {
    start_with_a_favourite_list();

    press_open();
    const auto dialog = wait_for_window("Open");
    ASSERT_TRUE(dialog) << output();
    hands().type("missing.m3u");
    hands().key("Return");
    // The frontmost "Open" is another window: the box, in front, with the keyboard.
    std::optional<x_input::area> box;
    ASSERT_TRUE(eventually(
        [&] {
            box = hands().window_area("Open");
            return box && box->window != dialog->window;
        },
        5s))
        << hands().describe_windows();
    ASSERT_TRUE(eventually([&] { return hands().has_keyboard(*box); }, 5s)) << hands().describe_windows();
    hands().key("Return");
    ASSERT_TRUE(eventually([&] { return !hands().still_shown(*box); }, 5s)) << hands().describe_windows();
    ASSERT_TRUE(eventually([&] { return hands().has_keyboard(*dialog); }, 5s)) << hands().describe_windows();

    // The keys reach the name field again: the name typed now is taken in the folder shown.
    for (std::size_t i = 0; i < std::string("missing.m3u").size(); ++i) hands().key("BackSpace");
    hands().type("favourites.m3u");
    hands().key("Return");
    ASSERT_TRUE(eventually([&] { return !hands().window_area("Open").has_value(); }, 5s)) << hands().describe_windows();
    EXPECT_TRUE(count_is("1")) << output();
}

// Whatever its name: a list once used to carry several command-line files is no exception.
TEST_F(playlist, a_list_named_command_line_m3u_opened_by_hand_replaces_the_list) {
    write("temp.m3u", "#EXTM3U\r\n" + song("one.wav") + "\r\n" + song("two.wav") + "\r\n");
    const fs::path own = user_folder() / "lists" / "command-line.m3u";
    fs::create_directories(own.parent_path());
    std::ofstream(own, std::ios::binary) << "#EXTM3U\r\n" << song("three.wav") << "\r\n";
    ASSERT_TRUE(start()) << output();
    ASSERT_TRUE(count_is("2")) << output();

    press_open();
    ASSERT_TRUE(choose_in_dialog("Open", own.string())) << output();
    EXPECT_TRUE(count_is("1")) << output();
    const std::string working = read_file(user_folder() / "data" / "orvix" / "temp.m3u");
    EXPECT_NE(working.find("three.wav"), std::string::npos) << working;
    EXPECT_EQ(working.find("one.wav"), std::string::npos) << working;
}

// The first song stays in view, its row chosen, through a drag of a row to the top, a save of
// the list and an open of it: the view starts at the first row after each.
TEST_F(playlist, the_first_song_stays_in_view_after_a_drag_to_the_top_a_save_and_an_open) {
    std::string list = "#EXTM3U\r\n";
    for (int i = 0; i < 30; ++i) list += song("s" + std::to_string(i) + ".wav") + "\r\n";
    write("temp.m3u", list);
    ASSERT_TRUE(start()) << output();
    ASSERT_TRUE(count_is("30")) << output();
    const fs::path saved = user_folder() / "lists" / "mine.m3u";
    fs::create_directories(saved.parent_path());
    const auto top = [&] { return get("ListView", "LV_PlaylistFileLister", "Ystart"); };
    const auto first = [&] { return ask("PlaylistFileLister", "C_PlaylistFileLister", "Model", "File.0"); };
    struct action {
        const char* what;
        int chosen;  // the row chosen first
        std::function<bool()> act;
    };
    const action actions[] = {
        {"its fifth row dragged onto the top of the first", 5,
         [&] {
             const auto from = row_point("PlaylistFileLister", "C_PlaylistFileLister", 5, 54);
             auto to = row_point("PlaylistFileLister", "C_PlaylistFileLister", 0, 44);
             to.y -= 3;
             hands().drag(from, to);
             return eventually([&] { return first() == "s5.wav"; }, 5s);
         }},
        {"Save...", 0,
         [&] {
             press_save();
             return choose_in_dialog("Save As", saved.string()) &&
                    eventually([&] { return read_file(saved).find("s29.wav") != std::string::npos; }, 5s);
         }},
        {"Open...", 0,
         [&] {
             press_open();
             return choose_in_dialog("Open", saved.string()) &&
                    eventually(
                        [&] { return output().find("playmodel from C_PlaylistFileLister") != std::string::npos; }, 5s);
         }},
    };
    for (const action& a : actions) {
        SCOPED_TRACE(a.what);
        ASSERT_EQ(top(), "0") << output();
        const auto row = row_point("PlaylistFileLister", "C_PlaylistFileLister", a.chosen, 44);
        hands().click(row.x, row.y);
        ASSERT_TRUE(a.act()) << output();
        EXPECT_TRUE(count_is("30")) << output();
        EXPECT_EQ(first(), "s5.wav");
        EXPECT_EQ(top(), "0") << output();
    }
}

}  // namespace
}  // namespace orvix::test

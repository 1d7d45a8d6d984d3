// The playlists as a user works them in the default skin: songs added from the explorer after
// the chosen row (and Forward and Back still going from the song that plays), rows moved by
// dragging and given a cross-fade with its icon, a playlist saved under a second name, and the
// browser's playlists with their scroll bar.
#include <filesystem>
#include <fstream>

#include "platform/paths.h"
#include "tests/e2e/desktop.h"
#include "tests/support/file_bytes.h"

namespace orvix::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class lists : public desktop {
protected:
    // A minute of silence under the user's folder (long enough not to end during a test); its
    // native path.
    std::string song(const std::string& folder, const std::string& name) {
        const fs::path native = user_folder() / folder / name;
        fs::create_directories(native.parent_path());
        std::ofstream(native, std::ios::binary) << wave_bytes(1, 1, 8000, 16, std::string(960000, '\0'));
        return native.string();
    }
    // The working copy with these songs of the folder "songs".
    void playlist_of(const std::vector<std::string>& names) {
        std::string text = "#EXTM3U\r\n";
        for (const auto& name : names) text += song("songs", name) + "\r\n";
        write("temp.m3u", text);
    }
    fs::path working_copy() const { return user_folder() / "data" / "orvix" / "temp.m3u"; }
    // The file names of the working copy's entries, in order.
    std::vector<std::string> working_copy_names() const {
        std::vector<std::string> names;
        std::ifstream in(working_copy(), std::ios::binary);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty() || line[0] == '#') continue;
            names.push_back(line.substr(line.find_last_of("\\/") + 1));
        }
        return names;
    }
    ::testing::AssertionResult working_copy_is(const std::vector<std::string>& names) {
        std::vector<std::string> now;
        if (eventually([&] { return (now = working_copy_names()) == names; }, 5s)) return ::testing::AssertionSuccess();
        std::string shown;
        for (const auto& n : now) shown += n + " ";
        return ::testing::AssertionFailure() << "temp.m3u holds " << shown;
    }
    std::string row_of(const std::string& property, int row) {
        return ask("PlaylistFileLister", "C_PlaylistFileLister", "Model", property + "." + std::to_string(row));
    }
    // The playing song's file name (the player keeps the path in its Windows form).
    std::string playing() {
        const std::string path = get("PlayerCommand", "PC_PlayerCommand", "PlayingFile");
        return path.substr(path.find_last_of("\\/") + 1);
    }
    ::testing::AssertionResult plays(const std::string& name) {
        std::string now;
        if (eventually([&] { return (now = playing()) == name; }, 5s)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "playing \"" << now << "\", not " << name;
    }
    // The top of row `row` of a lister, in its window's pixels (the list view notes where it
    // drew each row).
    int row_top(const std::string& typ, const std::string& name, int row) {
        return std::atoi(ask(typ, name, "Model", "Y." + std::to_string(row)).c_str());
    }
    // A point in a playlist row, on its name.
    x_input::point playlist_row(int row) { return row_point("PlaylistFileLister", "C_PlaylistFileLister", row, 44); }
    void click_playlist_row(int row) {
        const auto p = playlist_row(row);
        hands().click(p.x, p.y);
    }
    void double_click_playlist_row(int row) {
        const auto p = playlist_row(row);
        hands().click(p.x, p.y);
        hands().click(p.x, p.y);
    }
};

TEST_F(lists, songs_added_go_after_the_chosen_row_and_forward_and_back_follow_the_song_that_plays) {
    playlist_of({"one.wav", "two.wav", "three.wav"});
    for (const char* name : {"a.wav", "b.wav", "c.wav"}) song("new", name);
    ASSERT_TRUE(start()) << output();
    ASSERT_TRUE(eventually([&] { return row_of("Name", 2).find("three.wav") == 0; }, 5s)) << output();

    double_click_playlist_row(1);
    ASSERT_TRUE(plays("two.wav")) << output();
    click_playlist_row(0);

    // The explorer, opened with its button, shows the new songs; the first two are chosen.
    click_on("Bitmap", "BM_OpenExplorer");
    ASSERT_TRUE(eventually([&] { return get("Szene", "S_Explorer", "Status") == "open"; }, 5s)) << output();
    send({"set", "ExplorerTree", "C_Explorer", "Goto", platform::from_native((user_folder() / "new").string())});
    ASSERT_TRUE(eventually([&] { return ask("ExplorerLister", "C_ExplorerLister", "Model", "Count") == "3"; }, 5s))
        << output();
    const auto first = row_point("ExplorerLister", "C_ExplorerLister", 0, 38);
    const auto second = row_point("ExplorerLister", "C_ExplorerLister", 1, 38);
    hands().click(first.x, first.y);
    hands().click_holding({"Shift"}, second.x, second.y);
    ASSERT_EQ(ask("ExplorerLister", "C_ExplorerLister", "DragDrop", "Count"), "2") << output();

    click_on("Bitmap", "BM_ExplorerAdd");
    EXPECT_TRUE(working_copy_is({"one.wav", "a.wav", "b.wav", "two.wav", "three.wav"})) << output();
    EXPECT_EQ(row_of("Name", 1).find("a.wav"), 0u);

    // Forward goes on from the song that plays, wherever its row went; Back returns to it.
    click_on("Button", "B_Forward");
    EXPECT_TRUE(plays("three.wav")) << output();
    click_on("Button", "B_Back");
    EXPECT_TRUE(plays("two.wav")) << output();
}

TEST_F(lists, rows_are_moved_by_dragging_and_fade_with_their_icon) {
    playlist_of({"one.wav", "two.wav", "three.wav", "four.wav"});
    ASSERT_TRUE(start()) << output();
    ASSERT_TRUE(eventually([&] { return row_of("Name", 3).find("four.wav") == 0; }, 5s)) << output();

    // The first row, chosen, then dragged (a little beside the click, which would otherwise
    // count twice) and dropped on the upper half of the fourth.
    click_playlist_row(0);
    auto from = playlist_row(0);
    from.x += 10;
    auto to = playlist_row(3);
    to.y -= 3;
    hands().drag(from, to);
    EXPECT_TRUE(working_copy_is({"two.wav", "three.wav", "one.wav", "four.wav"})) << output();

    // "Fade" on the second row: its info line, its icon and the icon's wedge on the screen.
    click_playlist_row(1);
    click_on("Button", "B_FadeList");
    ASSERT_TRUE(eventually([&] { return read_file(working_copy()).find(",FADE(1,2000)\r\n") != std::string::npos; }, 5s))
        << read_file(working_copy());
    EXPECT_EQ(row_of("Icon", 1), "BM_WAV_FADE");
    click_playlist_row(0);  // so that the faded row is drawn without the selection's light
    const int top = row_top("PlaylistFileLister", "C_PlaylistFileLister", 1);
    const int left = std::atoi(get("ListView", "LV_PlaylistFileLister", "X").c_str());
    auto wedge_shown = [&] {
        const auto corner = beside("ListView", "LV_PlaylistFileLister", left, top);
        for (unsigned colour : hands().pixels(corner.x, corner.y, 40, 14))
            if (colour == 0xFAC85A) return true;
        return false;
    };
    EXPECT_TRUE(eventually(wedge_shown, 5s));

    // "No fade" takes it back.
    click_playlist_row(1);
    click_on("Button", "B_NoFadeList");
    EXPECT_TRUE(eventually([&] { return row_of("Icon", 1) == "BM_WAV"; }, 5s)) << output();
    EXPECT_NE(read_file(working_copy()).find(",FADE(0,2000)\r\n"), std::string::npos);
    EXPECT_TRUE(working_copy_is({"two.wav", "three.wav", "one.wav", "four.wav"}));
}

TEST_F(lists, a_playlist_saved_under_a_second_name_leaves_the_first_file_alone) {
    playlist_of({"one.wav", "two.wav"});
    const fs::path lists_folder = user_folder() / "lists";
    fs::create_directories(lists_folder);
    ASSERT_TRUE(start()) << output();
    ASSERT_TRUE(eventually([&] { return ask("PlaylistFileLister", "C_PlaylistFileLister", "Model", "Count") == "2"; }, 5s))
        << output();
    auto save_as = [&](const fs::path& file) {
        click_on("Button", "B_SaveList");
        if (!wait_for_window("Save As")) return false;
        // The dialog proposes the file last saved: its name is replaced.
        hands().key("a", {"Control"});
        hands().type(file.string());
        hands().key("Return");
        return eventually([&] { return fs::exists(file); }, 5s);
    };
    ASSERT_TRUE(save_as(lists_folder / "first.m3u")) << output();
    const std::string first = read_file(lists_folder / "first.m3u");

    click_playlist_row(0);
    hands().key("Delete");
    ASSERT_TRUE(working_copy_is({"two.wav"})) << output();
    ASSERT_TRUE(save_as(lists_folder / "second.m3u")) << output();
    EXPECT_EQ(read_file(lists_folder / "first.m3u"), first);
    const std::string second = read_file(lists_folder / "second.m3u");
    EXPECT_EQ(second.find("one.wav"), std::string::npos) << second;
    EXPECT_NE(second.find("two.wav"), std::string::npos) << second;
}

TEST_F(lists, the_browsers_playlists_list_the_chosen_folder_and_scroll) {
    // Thirty playlists in the program's playlist folder, more than the list shows at once.
    const std::string one = song("songs", "one.wav");
    for (int i = 0; i < 30; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Playlist/Mine/list%02d.m3u", i);
        write(name, "#EXTM3U\r\n" + one + "\r\n");
    }
    ASSERT_TRUE(start()) << output();

    // Tools, then "Playlists": the browser at its playlists' tab.
    click_on("Bitmap", "BM_OpenTools");
    ASSERT_TRUE(eventually([&] { return get("Szene", "S_Tools", "Status") == "open"; }, 5s)) << output();
    click_on("Bitmap", "BM_OpenPlaylists");
    ASSERT_TRUE(eventually([&] { return get("Szene", "S_Explorer", "Status") == "open"; }, 5s)) << output();
    ASSERT_TRUE(eventually([&] { return get("ButtonBar", "BBAR_Outlook", "Active") == "2"; }, 5s)) << output();
    // The folder "Mine", chosen in the tree, lists its playlists.
    int mine = -1;
    ASSERT_TRUE(eventually([&] {
        for (int r = 0; r < 4 && mine < 0; ++r) {
            const std::string path = ask("PlaylistTree", "C_Playlist", "Model", "FullPath." + std::to_string(r));
            if (path.size() > 5 && path.compare(path.size() - 5, 5, "\\Mine") == 0) mine = r;
        }
        return mine >= 0;
    }, 5s)) << output();
    const auto folder = row_point("PlaylistTree", "C_Playlist", mine, 32);
    hands().click(folder.x, folder.y);
    ASSERT_TRUE(eventually([&] { return ask("PlaylistLister", "C_PlaylistLister", "Model", "Count") == "30"; }, 5s))
        << output();

    // The scroll bar's lower arrow, at the list's right edge, scrolls the list down.
    const auto bar = place_of("Scroller", "SBV_PlaylistLister");
    EXPECT_EQ(get("ListView", "LV_PlaylistLister", "Ystart"), "0");
    for (int i = 0; i < 20; ++i) hands().click(bar.x + bar.width / 2, bar.y + bar.height - 6);
    EXPECT_TRUE(eventually([&] { return std::atoi(get("ListView", "LV_PlaylistLister", "Ystart").c_str()) > 0; }, 5s))
        << output();
}

}  // namespace
}  // namespace orvix::test

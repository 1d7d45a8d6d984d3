// The browser as a user works it in the default skin: the tabs of its button bar switch between
// the computer's folders, the archive and the playlist folders, each with its list; songs
// played and added from the archive; a playlist opened by a double-click; the splitter dragged
// between tree and list; and the archive's size for the folder chosen in it.
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/paths.h"
#include "tests/e2e/desktop.h"
#include "tests/support/file_bytes.h"

namespace orvix::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class browser : public desktop {
protected:
    // The button bar's tabs, first to last.
    static constexpr const char* tabs[] = {"B_Files", "B_MusicFiles", "B_Playlist"};

    // A minute of silence (long enough not to end during a test); its native path.
    fs::path song(const fs::path& file) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << wave_bytes(1, 1, 8000, 16, std::string(960000, '\0'));
        return file;
    }
    // The archive (the program's "Archive") lives in the user's music folder.
    fs::path archive() const { return user_folder() / "Music"; }

    bool open_browser() {
        click_on("Bitmap", "BM_OpenExplorer");
        return shown("S_Explorer");
    }
    // A scene is "open" when it is made, "show" when it is shown again.
    bool shown(const std::string& scene) {
        return eventually([&] {
            const std::string status = get("Szene", scene, "Status");
            return status == "open" || status == "show";
        }, 5s);
    }
    // The bar places its tabs: those up to the active one at its top, the others at its bottom.
    void click_tab(int tab) { click_on("Button", tabs[tab]); }
    bool tab_shows(int tab) {
        return eventually([&] { return get("ButtonBar", "BBAR_Outlook", "Active") == std::to_string(tab); }, 5s);
    }
    // The row of a tree or lister whose property ends with this text; -1 when none does.
    int row_ending(const std::string& typ, const std::string& name, const std::string& property,
                   const std::string& end) {
        int found = -1;
        eventually([&] {
            const int count = std::atoi(ask(typ, name, "Model", "Count").c_str());
            for (int r = 0; r < count && found < 0; ++r) {
                const std::string v = ask(typ, name, "Model", property + "." + std::to_string(r));
                if (v.size() >= end.size() && v.compare(v.size() - end.size(), end.size(), end) == 0) found = r;
            }
            return found >= 0;
        }, 5s);
        return found;
    }
    int row_top(const std::string& typ, const std::string& name, int row) {
        return std::atoi(ask(typ, name, "Model", "Y." + std::to_string(row)).c_str());
    }
    x_input::point tree_row(const std::string& typ, const std::string& name, int row) {
        return row_point(typ, name, row, 32);
    }
    x_input::point list_row(const std::string& typ, const std::string& name, int row) {
        return row_point(typ, name, row, 38);
    }
    void click_at(x_input::point p) { hands().click(p.x, p.y); }
    std::string count(const std::string& typ, const std::string& name) { return ask(typ, name, "Model", "Count"); }
    bool counts(const std::string& typ, const std::string& name, const std::string& n) {
        return eventually([&] { return count(typ, name) == n; }, 5s);
    }
    int number(const std::string& typ, const std::string& name, const std::string& property) {
        return std::atoi(get(typ, name, property).c_str());
    }
    std::string playing() {
        const std::string path = get("PlayerCommand", "PC_PlayerCommand", "PlayingFile");
        return path.substr(path.find_last_of("\\/") + 1);
    }
    fs::path working_copy() const { return user_folder() / "data" / "orvix" / "temp.m3u"; }
};

TEST_F(browser, the_tabs_switch_between_files_archive_and_playlists_each_with_its_list) {
    write("temp.m3u", "#EXTM3U\r\n");
    song(user_folder() / "songs" / "a.wav");
    song(archive() / "Rock" / "r1.wav");
    song(archive() / "Rock" / "r2.wav");
    const std::string listed = song(user_folder() / "listed" / "x.wav").string();
    write("Playlist/Mine/one.m3u", "#EXTM3U\r\n" + listed + "\r\n");
    write("Playlist/Mine/two.m3u", "#EXTM3U\r\n" + listed + "\r\n" + listed + "\r\n");
    ASSERT_TRUE(start()) << output();
    ASSERT_TRUE(open_browser()) << output();
    ASSERT_TRUE(tab_shows(0)) << output();
    // The pointer resting on a tab tells what it shows.
    const auto archive_tab = centre_of("Button", tabs[1]);
    hands().move(archive_tab.x - 2, archive_tab.y);
    hands().move(archive_tab.x, archive_tab.y);
    EXPECT_TRUE(eventually([&] {
        return hands().window_area("QuickTip") && get("TextOutput", "TO_QuickTip", "Text") == "Your archive of songs";
    }, 5s)) << output();
    hands().key("Escape");
    send({"set", "ExplorerTree", "C_Explorer", "Goto", platform::from_native((user_folder() / "songs").string())});
    ASSERT_TRUE(counts("ExplorerLister", "C_ExplorerLister", "1")) << output();

    // The playlists' tab: a folder chosen lists its playlists, a double-click on one makes it
    // the current playlist.
    click_tab(2);
    ASSERT_TRUE(tab_shows(2)) << output();
    const int mine = row_ending("PlaylistTree", "C_Playlist", "FullPath", "\\Mine");
    ASSERT_GE(mine, 0) << output();
    click_at(tree_row("PlaylistTree", "C_Playlist", mine));
    ASSERT_TRUE(counts("PlaylistLister", "C_PlaylistLister", "2")) << output();
    EXPECT_EQ(get("ExplorerLister", "C_ExplorerLister", "Visible"), "disable");
    const int two = row_ending("PlaylistLister", "C_PlaylistLister", "FullPath", "two.m3u");
    ASSERT_GE(two, 0);
    const auto p = list_row("PlaylistLister", "C_PlaylistLister", two);
    hands().click(p.x, p.y);
    hands().click(p.x, p.y);
    EXPECT_TRUE(counts("PlaylistFileLister", "C_PlaylistFileLister", "2")) << output();

    // The archive's tab: its folder lists its songs; one is played, the other added.
    click_tab(1);
    ASSERT_TRUE(tab_shows(1)) << output();
    const int rock = row_ending("ArchivTree", "C_Archiv", "FullPath", "\\Rock");
    ASSERT_GE(rock, 0) << output();
    click_at(tree_row("ArchivTree", "C_Archiv", rock));
    ASSERT_TRUE(counts("ArchivLister", "C_ArchivLister", "2")) << output();
    EXPECT_EQ(get("PlaylistLister", "C_PlaylistLister", "Visible"), "disable");
    const int r2 = row_ending("ArchivLister", "C_ArchivLister", "Name", "r2.wav");
    ASSERT_GE(r2, 0);
    click_at(list_row("ArchivLister", "C_ArchivLister", r2));
    click_on("Bitmap", "BM_ArchivPlay");
    EXPECT_TRUE(eventually([&] { return playing() == "r2.wav"; }, 5s)) << playing() << output();
    click_at(list_row("ArchivLister", "C_ArchivLister", 1 - r2));
    click_on("Bitmap", "BM_ArchivAdd");
    EXPECT_TRUE(counts("PlaylistFileLister", "C_PlaylistFileLister", "3")) << output();
    EXPECT_TRUE(eventually([&] { return read_file(working_copy()).find("r1.wav") != std::string::npos; }, 5s))
        << read_file(working_copy());

    // Back on the files' tab, the list shows the explorer's folder again.
    click_tab(0);
    ASSERT_TRUE(tab_shows(0)) << output();
    EXPECT_TRUE(eventually([&] { return get("ExplorerLister", "C_ExplorerLister", "Visible") == "enable"; }, 5s))
        << output();
    EXPECT_EQ(count("ExplorerLister", "C_ExplorerLister"), "1");
    EXPECT_EQ(get("ArchivLister", "C_ArchivLister", "Visible"), "disable");
}

TEST_F(browser, the_splitter_gives_the_tree_what_the_list_loses_within_its_limits) {
    ASSERT_TRUE(start()) << output();
    ASSERT_TRUE(open_browser()) << output();
    const int split = number("Splitter", "SPV_Browser", "X");
    const int tree = number("ListView", "LV_Explorer", "Width");
    const int list_x = number("ListView", "LV_ExplorerLister", "X");
    const int list_right = list_x + number("ListView", "LV_ExplorerLister", "Width");

    // Dragged 60 pixels to the right: every tree widens, every list narrows, their outer
    // edges stay.
    const auto face = place_of("Splitter", "SPV_Browser");
    const int middle = face.height / 2;
    hands().drag(point_in("Splitter", "SPV_Browser", 3, middle), point_in("Splitter", "SPV_Browser", 63, middle));
    ASSERT_TRUE(eventually([&] { return number("Splitter", "SPV_Browser", "X") == split + 60; }, 5s)) << output();
    for (const char* view : {"LV_Explorer", "LV_Archiv", "LV_Playlist"})
        EXPECT_EQ(number("ListView", view, "Width"), tree + 60) << view;
    for (const char* view : {"LV_ExplorerLister", "LV_ArchivLister", "LV_PlaylistLister"}) {
        EXPECT_EQ(number("ListView", view, "X"), list_x + 60) << view;
        EXPECT_EQ(number("ListView", view, "X") + number("ListView", view, "Width"), list_right) << view;
    }
    // Its face is drawn where it now stands: the dark rim at its left edge.
    const auto rim = point_in("Splitter", "SPV_Browser", 0, middle);
    EXPECT_TRUE(eventually([&] { return hands().pixels(rim.x, rim.y, 1, 1).at(0) == 0x141E32; }, 5s));

    // Dragged far beyond its limit, it stops where the list keeps room for a song's name.
    const int now = number("Splitter", "SPV_Browser", "X");
    const auto window = place_of("Window", "W_Explorer");
    hands().drag(point_in("Splitter", "SPV_Browser", 3, middle), {window.x + window.width - 18, face.y + middle});
    ASSERT_TRUE(eventually([&] { return number("Splitter", "SPV_Browser", "X") != now; }, 5s)) << output();
    const int last = number("Splitter", "SPV_Browser", "X");
    EXPECT_EQ(last, number("Splitter", "SPV_Browser", "MaxValue") - 3);
    EXPECT_EQ(number("ListView", "LV_ExplorerLister", "X") + number("ListView", "LV_ExplorerLister", "Width"),
              list_right);
    EXPECT_EQ(number("ListView", "LV_Archiv", "Width"), tree + (last - split));
}

TEST_F(browser, the_archive_size_counts_the_folder_chosen_in_the_archive) {
    // Three megabytes of songs in one folder, none in the other.
    std::ofstream(song(archive() / "Rock" / "big.wav"), std::ios::binary)
        << wave_bytes(1, 1, 8000, 16, std::string(3 * 1024 * 1024 + 4096, '\0'));
    fs::create_directories(archive() / "Empty");
    ASSERT_TRUE(start()) << output();
    // The message's picture, with the folder of this name chosen in the archive's tree.
    std::string step;
    auto size_message = [&](const std::string& folder) {
        std::vector<unsigned> picture;
        step = "browser";
        if (!open_browser()) return picture;
        click_tab(1);
        step = "tab";
        if (!tab_shows(1)) return picture;
        step = "row";
        const int row = row_ending("ArchivTree", "C_Archiv", "FullPath", "\\" + folder);
        if (row < 0) return picture;
        step = "chosen";
        click_at(tree_row("ArchivTree", "C_Archiv", row));
        if (!eventually([&] { return ask("ArchivTree", "C_Archiv", "DragDrop", "FullPath.0").find(folder) != std::string::npos; }, 5s))
            return picture;
        click_on("Bitmap", "BM_OpenOptions");
        step = "options";
        if (!shown("S_Options")) return picture;
        click_on("Bitmap", "BM_ArchivSize");
        step = "box";
        const auto box = wait_for_window("ORVIX");
        if (!box) return picture;
        std::this_thread::sleep_for(300ms);
        picture = hands().pixels(box->x, box->y, box->width, box->height);
        click_box_button("ORVIX", 0, 1);
        click_on("Bitmap", "BM_CloseOptions");
        return picture;
    };
    const auto empty = size_message("Empty");
    ASSERT_FALSE(empty.empty()) << step << output();
    const auto rock = size_message("Rock");
    ASSERT_FALSE(rock.empty()) << step << output();
    // "0 MB" and "3 MB" differ in their text.
    EXPECT_NE(empty, rock);
}

}  // namespace
}  // namespace orvix::test

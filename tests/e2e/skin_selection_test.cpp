// Several rows of the playlist chosen at once in the default skin, through real pointer and
// keys: Shift- and Ctrl-clicks choose them, "Fade" marks every one of them, Delete removes
// them, and Ctrl+A chooses the whole list. Clicks that do not drag never move a row, and a
// plain click on one of several chosen rows chooses that row alone, in the playlist and in
// the explorer.
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>
#include <vector>

#include "tests/e2e/desktop.h"
#include "tests/support/file_bytes.h"

namespace orvix::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class chosen_rows : public desktop {
protected:
    // The working copy with these songs, each a second of silence under the user's folder.
    void playlist_of(const std::vector<std::string>& names) {
        std::string text = "#EXTM3U\r\n";
        for (const auto& name : names) {
            const fs::path native = user_folder() / "songs" / name;
            fs::create_directories(native.parent_path());
            std::ofstream(native, std::ios::binary) << wave_bytes(1, 1, 8000, 16, std::string(16000, '\0'));
            text += "#EXTINF:1,-\r\n" + native.string() + "\r\n";
        }
        write("temp.m3u", text);
    }
    fs::path working_copy() const { return user_folder() / "data" / "orvix" / "temp.m3u"; }
    // The working copy's entries: each song's file name with its info line ("" when none).
    std::map<std::string, std::string> info_lines() const {
        std::map<std::string, std::string> lines;
        std::ifstream in(working_copy(), std::ios::binary);
        std::string info;
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.rfind("#EXTINF", 0) == 0) info = line;
            if (line.empty() || line[0] == '#') continue;
            lines[line.substr(line.find_last_of("\\/") + 1)] = info;
            info.clear();
        }
        return lines;
    }
    // The working copy's songs, by file name, in their order.
    std::vector<std::string> order() const {
        std::vector<std::string> names;
        std::ifstream in(working_copy(), std::ios::binary);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!line.empty() && line[0] != '#') names.push_back(line.substr(line.find_last_of("\\/") + 1));
        }
        return names;
    }
    std::string chosen_count() { return ask("PlaylistFileLister", "C_PlaylistFileLister", "DragDrop", "Count"); }
    std::string first_chosen() {
        return ask("PlaylistFileLister", "C_PlaylistFileLister", "DragDrop", "SelectionNr.0");
    }
    ::testing::AssertionResult rows_are(const std::string& n) {
        std::string now;
        if (eventually([&] { return (now = ask("PlaylistFileLister", "C_PlaylistFileLister", "Model", "Count")) == n; },
                       5s))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the playlist has " << now << " rows, not " << n;
    }
    // A point in a playlist row, where the list view last drew it.
    x_input::point row(int r) { return row_point("PlaylistFileLister", "C_PlaylistFileLister", r, 44); }
    void click_row(int r, const std::vector<std::string>& held = {}) {
        const auto p = row(r);
        if (held.empty())
            hands().click(p.x, p.y);
        else
            hands().click_holding(held, p.x, p.y);
    }
    // The playlist's "Fade" button.
    void press_fade() { click_on("Button", "B_FadeList"); }
};

TEST_F(chosen_rows, shift_and_ctrl_clicks_choose_rows_that_fade_and_go_together) {
    playlist_of({"one.wav", "two.wav", "three.wav", "four.wav", "five.wav"});
    ASSERT_TRUE(start()) << output();
    ASSERT_TRUE(rows_are("5")) << output();

    click_row(0);
    click_row(1, {"Shift"});
    click_row(3, {"Control"});
    ASSERT_EQ(chosen_count(), "3") << output();

    press_fade();
    const std::string faded = "#EXTINF:1,-,FADE(1,2000)";
    ASSERT_TRUE(eventually([&] { return info_lines()["four.wav"] == faded; }, 5s)) << output();
    auto lines = info_lines();
    EXPECT_EQ(lines["one.wav"], faded);
    EXPECT_EQ(lines["two.wav"], faded);
    EXPECT_EQ(lines["three.wav"].find("FADE"), std::string::npos) << lines["three.wav"];
    EXPECT_EQ(lines["five.wav"].find("FADE"), std::string::npos) << lines["five.wav"];
    // The rows stay chosen for the next command.
    EXPECT_EQ(chosen_count(), "3");

    hands().key("Delete");
    ASSERT_TRUE(rows_are("2")) << output();
    lines = info_lines();
    EXPECT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines.count("three.wav"), 1u);
    EXPECT_EQ(lines.count("five.wav"), 1u);
}

TEST_F(chosen_rows, ctrl_a_chooses_the_whole_list) {
    playlist_of({"one.wav", "two.wav", "three.wav", "four.wav"});
    ASSERT_TRUE(start()) << output();
    ASSERT_TRUE(rows_are("4")) << output();

    click_row(2);
    hands().key("a", {"Control"});
    ASSERT_TRUE(eventually([&] { return chosen_count() == "4"; }, 5s)) << output();
    hands().key("Delete");
    EXPECT_TRUE(rows_are("0")) << output();
}

TEST_F(chosen_rows, clicks_that_do_not_drag_never_move_rows) {
    playlist_of({"a.wav", "b.wav", "c.wav"});
    ASSERT_TRUE(start()) << output();
    ASSERT_TRUE(rows_are("3")) << output();
    const std::vector<std::string> kept{"a.wav", "b.wav", "c.wav"};

    // A row, then the empty list space below the rows.
    click_row(0);
    const auto view = place_of("ListView", "LV_PlaylistFileLister");
    hands().click(view.x + 44, view.y + view.height - 12);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(order(), kept);
    EXPECT_TRUE(rows_are("3")) << output();

    // Ctrl+A, then Ctrl+click on the second row: it leaves the choice, nothing moves.
    hands().key("a", {"Control"});
    ASSERT_TRUE(eventually([&] { return chosen_count() == "3"; }, 5s)) << output();
    click_row(1, {"Control"});
    ASSERT_TRUE(eventually([&] { return chosen_count() == "2"; }, 5s)) << output();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(order(), kept);

    // A plain click on one of several chosen rows chooses it alone once released.
    hands().key("a", {"Control"});
    ASSERT_TRUE(eventually([&] { return chosen_count() == "3"; }, 5s)) << output();
    click_row(1);
    EXPECT_TRUE(eventually([&] { return chosen_count() == "1"; }, 5s)) << chosen_count();
    EXPECT_EQ(first_chosen(), "1");
    EXPECT_EQ(order(), kept);

    // A drag past the threshold that ends over the list still moves: the first row to the end.
    std::this_thread::sleep_for(600ms);  // no double click
    hands().drag(row(0), {view.x + 44, view.y + view.height - 12});
    EXPECT_TRUE(eventually(
        [&] {
            return order() == std::vector<std::string>{"b.wav", "c.wav", "a.wav"};
        },
        5s))
        << output();
}

TEST_F(chosen_rows, a_click_in_the_explorers_choice_chooses_that_song_alone) {
    for (const char* name : {"one.wav", "two.wav", "three.wav"}) {
        const fs::path song = user_folder() / "Music" / name;
        fs::create_directories(song.parent_path());
        std::ofstream(song, std::ios::binary) << wave_bytes(1, 1, 8000, 16, std::string(16000, '\0'));
    }
    ASSERT_TRUE(start()) << output();
    click_on("Bitmap", "BM_OpenExplorer");
    ASSERT_TRUE(scene_shown("S_Explorer")) << output();
    const auto explorer = [&](const std::string& property, const std::string& question) {
        return ask("ExplorerLister", "C_ExplorerLister", property, question);
    };
    ASSERT_TRUE(eventually([&] { return explorer("Model", "Count") == "3"; }, 5s)) << output();
    auto at = [&](int r) { return row_point("ExplorerLister", "C_ExplorerLister", r, 44); };
    const auto first = at(0), last = at(2), middle = at(1);
    hands().click(first.x, first.y);
    hands().click_holding({"Shift"}, last.x, last.y);
    ASSERT_TRUE(eventually([&] { return explorer("DragDrop", "Count") == "3"; }, 5s)) << output();

    hands().click(middle.x, middle.y);
    EXPECT_TRUE(eventually([&] { return explorer("DragDrop", "Count") == "1"; }, 5s)) << output();
    EXPECT_EQ(explorer("DragDrop", "SelectionNr.0"), "1");
}

}  // namespace
}  // namespace orvix::test

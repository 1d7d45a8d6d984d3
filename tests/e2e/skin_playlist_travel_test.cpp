// Playlists that leave the program and come into it: a saved list that a plain M3U reader
// understands, a list written by another player opened with every song playable, a save over
// an existing list that asks first, a name typed with umlauts, and hundreds of songs added
// with the window answering.
#include <filesystem>
#include <fstream>

#include "tests/e2e/desktop.h"
#include "tests/support/file_bytes.h"

namespace orvix::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class travel : public desktop {
protected:
    // Three seconds of silence; its native path.
    static fs::path song(const fs::path& file) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << wave_bytes(1, 1, 8000, 16, std::string(48000, '\0'));
        return file;
    }
    std::string count() { return ask("PlaylistFileLister", "C_PlaylistFileLister", "Model", "Count"); }
    ::testing::AssertionResult count_is(const std::string& n, std::chrono::milliseconds limit = 5s) {
        std::string now;
        if (eventually([&] { return (now = count()) == n; }, limit)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the playlist counts \"" << now << "\", not " << n;
    }
    std::string row_of(const std::string& property, int row) {
        return ask("PlaylistFileLister", "C_PlaylistFileLister", "Model", property + "." + std::to_string(row));
    }
    void press_open() { click_on("Button", "B_OpenList"); }
    void press_save() { click_on("Button", "B_SaveList"); }
    // Types a path into the file dialog of this title and takes it.
    bool type_in_dialog(const std::string& title, const std::string& path) {
        if (!wait_for_window(title)) return false;
        hands().key("a", {"Control"});
        hands().type(path);
        hands().key("Return");
        return true;
    }
    bool dialog_closed(const std::string& title) {
        return eventually([&] { return !hands().window_area(title).has_value(); }, 5s);
    }
    fs::path lists() const { return user_folder() / "lists"; }
    fs::path working_copy() const { return user_folder() / "data" / "orvix" / "temp.m3u"; }
};

// What a plain M3U reader makes of a file: every line not starting with "#" is a path,
// relative to the file's folder unless it starts with "/".
std::vector<fs::path> plainly_read(const fs::path& file) {
    std::vector<fs::path> out;
    std::ifstream in(file, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        out.push_back(line[0] == '/' ? fs::path(line) : file.parent_path() / line);
    }
    return out;
}

// "C:\home\ann\a.wav": a native path in the drive form of older lists (drive C: is "/").
std::string old_form(const fs::path& native, char separator) {
    std::string path = "C:" + native.string();
    for (char& c : path)
        if (c == '/') c = separator;
    return path;
}

TEST_F(travel, a_saved_playlist_names_songs_that_a_plain_reader_finds) {
    // The working copy as earlier versions wrote it: drive forms with either separator.
    const fs::path one = song(user_folder() / "songs" / "Tone C 523 long.wav");
    const fs::path two = song(user_folder() / "songs" / "B\xC3\xA4r.wav");
    const fs::path three = song(lists() / "mine" / "three.wav");
    write("temp.m3u", "#EXTM3U\r\n#EXTINF:3,Tone\r\n" + old_form(one, '\\') + "\r\n" + old_form(two, '/') +
                          "\r\n" + three.string() + "\r\n");
    ASSERT_TRUE(start()) << output();
    ASSERT_TRUE(count_is("3")) << output();

    const fs::path saved = lists() / "My Mix.m3u";
    press_save();
    ASSERT_TRUE(type_in_dialog("Save As", saved.string())) << output();
    ASSERT_TRUE(dialog_closed("Save As")) << output();
    ASSERT_TRUE(eventually([&] { return fs::exists(saved); }, 5s)) << output();
    const std::string written = read_file(saved);
    EXPECT_NE(written.find("#EXTINF:3,Tone\r\n"), std::string::npos) << written;
    EXPECT_NE(written.find("\r\nmine/three.wav\r\n"), std::string::npos) << "below the list: relative\n" << written;
    const auto named = plainly_read(saved);
    ASSERT_EQ(named.size(), 3u) << written;
    for (const auto& path : named) EXPECT_TRUE(fs::exists(path)) << path << "\n" << written;
}

TEST_F(travel, a_playlist_of_another_player_opens_with_every_song_playable_and_its_length) {
    // As other players write them: a byte-order mark, CR LF, file URIs escaped, relative
    // entries, lengths unknown ("-1") or unmeasured ("0").
    const fs::path other = lists() / "other";
    song(user_folder() / "my songs" / "\xC3\x9C" "ber Song.wav");
    song(user_folder() / "my songs" / "a b.wav");
    song(other / "near" / "n.wav");
    song(user_folder() / "far.wav");
    const std::string songs_uri = "file://" + (user_folder() / "my%20songs").string();
    const fs::path list = other / "exported.m3u8";
    std::ofstream(list, std::ios::binary) << "\xEF\xBB\xBF#EXTM3U\r\n"
                                          << "#EXTINF:-1,\xC3\x9C" "ber\r\n" << songs_uri << "/%C3%9Cber%20Song.wav\r\n"
                                          << "#EXTINF:0,Near\r\nnear/n.wav\r\n"
                                          << "../../far.wav\r\n"
                                          << "file://localhost" << (user_folder() / "my%20songs").string()
                                          << "/a%20b.wav\r\n";
    ASSERT_TRUE(start()) << output();
    ASSERT_TRUE(count_is("0")) << output();

    press_open();
    ASSERT_TRUE(type_in_dialog("Open", list.string())) << output();
    ASSERT_TRUE(count_is("4")) << output();
    // The program asks the list's rows itself while it takes a new list in, through the same
    // property that carries our answer: an answer taken by its question is asked for again.
    auto row_shows = [&](const std::string& property, int row, const std::string& value) {
        std::string now;
        if (eventually([&] { return (now = row_of(property, row)) == value; }, 5s)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << property << " is \"" << now << "\", not " << value;
    };
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        EXPECT_NE(row_of("Missing", row), "true") << row_of("FullPath", row);
        // Three seconds, shown as the program shows every length: two seconds more.
        EXPECT_TRUE(row_shows("Duration", row, "5"));
    }
    EXPECT_TRUE(row_shows("Name", 0, "\xC3\x9C" "ber Song.wav(00:05)"));
}

TEST_F(travel, saving_over_an_existing_playlist_asks_first) {
    write("temp.m3u", "#EXTM3U\r\n" + song(user_folder() / "songs" / "one.wav").string() + "\r\n");
    const fs::path mine = lists() / "mine.m3u";
    fs::create_directories(lists());
    std::ofstream(mine, std::ios::binary) << "#EXTM3U\r\nkept.wav\r\n";
    ASSERT_TRUE(start()) << output();
    ASSERT_TRUE(count_is("1")) << output();

    // The name without its extension is the same file: "No" keeps it and the dialog open.
    press_save();
    ASSERT_TRUE(type_in_dialog("Save As", (lists() / "mine").string())) << output();
    ASSERT_TRUE(click_box_button("Confirm Save As", 1, 2)) << output();
    ASSERT_TRUE(hands().window_area("Save As").has_value()) << output();
    hands().key("Escape");
    ASSERT_TRUE(dialog_closed("Save As")) << output();
    EXPECT_EQ(read_file(mine), "#EXTM3U\r\nkept.wav\r\n");

    // "Yes" replaces it.
    press_save();
    ASSERT_TRUE(type_in_dialog("Save As", mine.string())) << output();
    ASSERT_TRUE(click_box_button("Confirm Save As", 0, 2)) << output();
    ASSERT_TRUE(dialog_closed("Save As")) << output();
    EXPECT_TRUE(eventually([&] { return read_file(mine).find("one.wav") != std::string::npos; }, 5s))
        << read_file(mine);
}

// Where "Save..." starts: the user's playlists folder of the data folder, not the program's.
TEST_F(travel, a_typed_name_is_saved_in_utf8_where_the_dialog_shows_and_its_questions_take_keys) {
    write("temp.m3u", "#EXTM3U\r\n" + song(user_folder() / "songs" / "one.wav").string() + "\r\n");
    const fs::path playlists = user_folder() / "data" / "orvix" / "Playlist" / "New";
    fs::create_directories(playlists);
    std::ofstream(playlists / "marker.m3u", std::ios::binary) << "#EXTM3U\r\nkept.wav\r\n";
    ASSERT_TRUE(start()) << output();
    ASSERT_TRUE(count_is("1")) << output();

    // "ä" and a capital "Ä" typed as a German keyboard types them.
    press_save();
    ASSERT_TRUE(wait_for_window("Save As")) << output();
    hands().type("Mix \xC3\xA4 eins \xC3\x84");
    hands().key("Return");
    ASSERT_TRUE(dialog_closed("Save As")) << output();
    const fs::path typed = playlists / "Mix \xC3\xA4 eins \xC3\x84.m3u";
    ASSERT_TRUE(eventually([&] { return fs::exists(typed); }, 5s)) << output();
    const auto read = plainly_read(typed);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_TRUE(fs::exists(read[0])) << read[0];

    // The dialog lists the folder the file went to: its first file row is the marker, and taking
    // it asks before replacing. Escape answers that question with No and Return with Yes,
    // with no click on the box first.
    press_save();
    const auto dialog = wait_for_window("Save As");
    ASSERT_TRUE(dialog) << output();
    hands().click(dialog->x + 70, dialog->y + 56 + 1 + 18 + 9);  // the row under ".."
    hands().key("Return");
    const auto question = wait_for_window("Confirm Save As");
    ASSERT_TRUE(question) << output();
    EXPECT_TRUE(eventually([&] { return hands().has_keyboard(*question); }, 5s));
    hands().key("Escape");
    ASSERT_TRUE(eventually([&] { return !hands().window_area("Confirm Save As"); }, 5s)) << output();
    ASSERT_TRUE(hands().window_area("Save As").has_value()) << output();
    EXPECT_TRUE(eventually([&] { return hands().has_keyboard(*dialog); }, 5s));
    EXPECT_EQ(read_file(playlists / "marker.m3u"), "#EXTM3U\r\nkept.wav\r\n");
    hands().key("Return");
    ASSERT_TRUE(wait_for_window("Confirm Save As")) << output();
    hands().key("Return");
    ASSERT_TRUE(dialog_closed("Save As")) << output();
    EXPECT_TRUE(
        eventually([&] { return read_file(playlists / "marker.m3u").find("one.wav") != std::string::npos; }, 5s))
        << read_file(playlists / "marker.m3u");
}

TEST_F(travel, five_hundred_songs_are_added_with_the_window_answering) {
    const fs::path many = user_folder() / "Music" / "Many";
    for (int i = 0; i < 500; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "song %03d.wav", i);
        song(many / name);
    }
    ASSERT_TRUE(start()) << output();
    ASSERT_TRUE(count_is("0")) << output();

    // The archive's folder chosen in the browser, then "Add to playlist" from its menu.
    click_on("Bitmap", "BM_OpenExplorer");
    ASSERT_TRUE(eventually([&] { return get("Szene", "S_Explorer", "Status") == "open"; }, 5s)) << output();
    click_on("Button", "B_MusicFiles");  // the archive's tab
    ASSERT_TRUE(eventually([&] { return get("ButtonBar", "BBAR_Outlook", "Active") == "1"; }, 5s)) << output();
    int row = -1;
    ASSERT_TRUE(eventually([&] {
        const int rows = std::atoi(ask("ArchivTree", "C_Archiv", "Model", "Count").c_str());
        for (int r = 0; r < rows && row < 0; ++r)
            if (ask("ArchivTree", "C_Archiv", "Model", "FullPath." + std::to_string(r)).ends_with("\\Many")) row = r;
        return row >= 0;
    }, 5s)) << output();
    const auto folder = row_point("ArchivTree", "C_Archiv", row, 32);
    hands().click(folder.x, folder.y);
    ASSERT_TRUE(eventually([&] { return ask("ArchivTree", "C_Archiv", "DragDrop", "FullPath.0").ends_with("\\Many"); }, 5s))
        << output();
    hands().click(folder.x, folder.y, 3);
    ASSERT_TRUE(wait_for_window("Menu").has_value()) << output();
    hands().key("Down");
    hands().key("Return");

    // The message server answers every question while the songs go in; the progress dialog
    // was shown, its bar at the end.
    ASSERT_TRUE(eventually([&] { return count() == "500"; }, 60s)) << output();
    const std::string shown = get("Szene", "S_Progress", "Status");
    EXPECT_TRUE(shown == "open" || shown == "show") << shown;
    EXPECT_EQ(get("Progress", "P_Progress", "SetProgress"), "1000") << output();
    EXPECT_EQ(row_of("Name", 0), "song 000.wav(00:05)");
    EXPECT_EQ(row_of("Name", 499), "song 499.wav(00:05)");
    EXPECT_EQ(plainly_read(working_copy()).size(), 500u);
}

}  // namespace
}  // namespace orvix::test

// The rows of the current playlist: what each kind of entry shows, durations and their
// cache, the total time, and opening a playlist file over an edited one.
#include "models/playlist_file_model.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/file_listing.h"
#include "framework/control_manager.h"
#include "models/playlist_document.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "tests/framework/framework_fixture.h"

namespace orvix::test {
namespace {

// A WAV file of `seconds` of 8-bit silence.
std::string wave_of_seconds(std::uint32_t seconds) {
    auto u32 = [](std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto u16 = [](std::uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    const std::uint32_t byte_rate = 4000;
    return "RIFF" + u32(36 + byte_rate * seconds) + "WAVE" + "fmt " + u32(16) + u16(1) + u16(1) + u32(4000) + u32(byte_rate) + u16(1) +
           u16(8) + "data" + u32(byte_rate * seconds) + std::string(byte_rate * seconds, '\x80');
}

// Answers "SavePlaylist" as the player does: the chosen file, "" when the user cancelled.
class save_stand_in : public control {
public:
    save_stand_in() { bind("SavePlaylist", &save_stand_in::save); }
    bool save(const std::string& property, const std::string& value) {
        log().push_back(value);
        set(property, chosen());
        return true;
    }
    static std::string& chosen() {
        static std::string file;
        return file;
    }
    static std::vector<std::string>& log() {
        static std::vector<std::string> lines;
        return lines;
    }
};

// "key:path|info" of every entry, in key order.
std::vector<std::string> entries_of(const playlist_document& doc) {
    std::vector<std::string> out;
    for (const auto& [key, e] : doc.entries()) out.push_back(std::to_string(key) + ":" + e.path + "|" + e.info);
    return out;
}

class playlist_file_model_test : public framework_test {
protected:
    void SetUp() override {
        framework_test::SetUp();
        current_playlist = playlist_document();
        current_playlist_file.clear();
        duration_cache.clear();
        playlist_total_time.clear();
        save_stand_in::chosen().clear();
        save_stand_in::log().clear();
        platform::take_shown_message_boxes();
    }
    void TearDown() override {
        platform::reset_drives();
        platform::take_shown_message_boxes();
        current_playlist = playlist_document();
        framework_test::TearDown();
    }
    // The working copy with these lines (CR LF ends), after the header.
    void working_copy(const std::vector<std::string>& lines) {
        std::string text = "#EXTM3U\r\n";
        for (const auto& line : lines) text += line + "\r\n";
        folder.write("temp.m3u", text);
    }
    // Every property of row r as a map.
    static std::map<std::string, std::string> row(playlist_file_model& m, int r) {
        std::map<std::string, std::string> out;
        EXPECT_TRUE(m.go_to(static_cast<std::uint32_t>(r)));
        for (const auto& [name, value] : m.properties()) out[name] = value;
        return out;
    }
    static std::vector<std::string> names(playlist_file_model& m) {
        std::vector<std::string> out;
        for (m.first(); !m.at_end(); m.next()) out.push_back(m.text());
        return out;
    }
};

TEST_F(playlist_file_model_test, each_kind_of_entry_gets_its_texts_and_kind) {
    working_copy({
        "#EXTINF:215,Best Title", "C:\\Music\\Song.MP3",
        "#EXTINF:0,-", "http://radio.example:8000/live/stream.mp3",
        "#EXTINF:10,-", "D:\\Track01.cda",
        "#EXTINF:10,-,FADE(0,500)", "C:\\a\\zero.wav",
        "#EXTINF:10,-,FADE(1,500)", "C:\\a\\one.wav",
        "#EXTINF:10,-", "C:\\a\\tune.ogg",
        "#EXTINF:10,-", "http://host/page",
    });
    // The songs are there (drive C: is the test's folder), so none shows as missing.
    platform::set_drive({"C:", platform::drive_kind::fixed, folder.path().string(), ""});
    for (const char* song : {"Music/Song.MP3", "a/zero.wav", "a/one.wav", "a/tune.ogg"})
        folder.write(song, "");
    playlist_file_model m(false);
    ASSERT_EQ(m.count(), 7);
    struct expectation {
        int row;
        std::map<std::string, std::string> has;
        std::vector<std::string> lacks;
    };
    const expectation cases[] = {
        {0,
         {{"Text", "Song"}, {"File", "Song.MP3"}, {"Value", "Song.MP3"}, {"Extension", "mp3"},
          {"Duration", "217"}, {"Name", "Song.MP3(03:37)"}, {"MimeType", "audio/mp3"}, {"Icon", "BM_MP3"},
          {"Path", "C:/Music"}, {"FullPath", "C:\\Music\\Song.MP3"}, {"ListIndex", "0"}, {"Typ", "File"},
          {"Level", "0"}, {"Address", "0"}, {"Size", "0"}, {"Status", "Closed"}, {"ShowStatus", "ShowClosed"},
          {"Browsable", "n"}, {"LinkFile", ""}},
         {"FadeTyp", "Drive", "Track", "Http"}},
        {1,
         {{"Http", "true"}, {"Host", "radio.example"}, {"Port", "8000"},
          {"Url", "http://radio.example:8000/live/stream.mp3"}, {"FullPath", "http://radio.example:8000/live/stream.mp3"},
          {"Text", "(radio.example) stream.mp3"}, {"File", "(radio.example) stream.mp3"}, {"Duration", "2"},
          {"Size", "0"}, {"Path", ""}, {"Extension", "mp3"}, {"Icon", "BM_MP3"}},
         {"Drive"}},
        {2,
         {{"Drive", "D"}, {"File", "Track01.cda"}, {"Value", "Track01.cda"}, {"Track", "Track01.cda"},
          {"Text", "Track01"}, {"Path", ""}, {"Icon", "BM_CDDA"}, {"MimeType", "audio/cdda"}},
         {"Http"}},
        {3, {{"FadeTyp", "0"}, {"FadeTime", "500"}, {"Icon", "BM_WAV"}, {"MimeType", "audio/wav"}}, {}},
        {4, {{"FadeTyp", "1"}, {"Icon", "BM_WAV_FADE"}}, {}},
        {5, {{"Extension", "ogg"}}, {"MimeType", "Icon"}},
        // Not an ".mp3" URL: taken as a file path.
        {6, {{"Extension", ""}, {"Text", "page"}}, {"Http"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("row " + std::to_string(c.row));
        const auto props = row(m, c.row);
        for (const auto& [property, value] : c.has) {
            auto it = props.find(property);
            ASSERT_NE(it, props.end()) << property;
            EXPECT_EQ(it->second, value) << property;
        }
        for (const auto& property : c.lacks) EXPECT_EQ(props.count(property), 0u) << property;
    }
    // The info line's title is shown nowhere.
    for (int r = 0; r < m.count(); ++r)
        for (const auto& [property, value] : row(m, r)) EXPECT_EQ(value.find("Best Title"), std::string::npos);
    // "Current" is the (never filled) folder; nothing at the end.
    EXPECT_TRUE(m.go_to(0));
    EXPECT_EQ(m.get("Current"), "");
    m.go_to(7);
    EXPECT_TRUE(m.at_end());
    EXPECT_EQ(m.get("Name"), "");
    EXPECT_EQ(m.text(), "");
    // Past the end the cursor stays where it was.
    EXPECT_TRUE(m.go_to(2));
    EXPECT_FALSE(m.go_to(99));
    EXPECT_EQ(m.current_index(), 2);
}

// A song that is not where the list says stays in the list, shown as missing.
TEST_F(playlist_file_model_test, a_song_that_is_not_there_stays_in_the_list_shown_as_missing) {
    folder.write("here.wav", wave_of_seconds(3));
    working_copy({"here.wav", "#EXTINF:7,-", "gone.wav", "http://h/x.mp3"});
    playlist_file_model m(false);
    EXPECT_EQ(names(m), (std::vector<std::string>{"here.wav(00:05)", "gone.wav(missing)", "(h) x.mp3(00:02)"}));
    EXPECT_EQ(row(m, 1)["Missing"], "true");
    EXPECT_EQ(row(m, 0).count("Missing"), 0u);
    EXPECT_EQ(row(m, 2).count("Missing"), 0u);
    m.refresh();
    EXPECT_EQ(m.count(), 3);
    EXPECT_NE(read_file(folder.path() / "temp.m3u").find("gone.wav"), std::string::npos);
}

// A song whose Linux name holds a "\\", added as the browser lists it: the row shows its name,
// the song is there, and the working copy and a list saved with Save... name its native path
// (as other Linux players read it); read back, the list holds the same song.
TEST_F(playlist_file_model_test, a_native_name_with_a_backslash_is_shown_and_saved_as_itself) {
    folder.write("songs/back\\slash.wav", wave_of_seconds(3));
    const std::string native = (std::filesystem::canonical(folder.path()) / "songs" / "back\\slash.wav").string();
    file_listing listed;
    listed.list_directory(platform::from_native(std::filesystem::path(native).parent_path().string()));
    ASSERT_EQ(listed.entries.size(), 1u);
    EXPECT_EQ(listed.entries[0].name, "back\\slash.wav");
    working_copy({});
    playlist_file_model m(false);
    playlist_insert_file(listed.entries[0].full_path, 0);
    m.refresh();
    ASSERT_EQ(m.count(), 1);
    EXPECT_EQ(names(m), std::vector<std::string>{"back\\slash.wav(00:05)"});
    EXPECT_EQ(row(m, 0).count("Missing"), 0u);
    EXPECT_EQ(platform::to_native(row(m, 0)["FullPath"]), native);
    ASSERT_TRUE(current_playlist.save());
    EXPECT_NE(read_file(folder.path() / "temp.m3u").find("\r\n" + native + "\r\n"), std::string::npos)
        << read_file(folder.path() / "temp.m3u");
    // Saved beside the song, where a relative line would be read as a path of folders.
    const std::string saved = (std::filesystem::canonical(folder.path()) / "songs" / "mine.m3u").string();
    ASSERT_TRUE(current_playlist.write_m3u(platform::from_native(saved), true));
    EXPECT_NE(read_file(saved).find("\r\n" + native + "\r\n"), std::string::npos) << read_file(saved);
    playlist_document back;
    ASSERT_TRUE(back.read_m3u(platform::from_native(saved), true));
    ASSERT_EQ(back.entries().size(), 1u);
    EXPECT_EQ(platform::to_native(back.entries().begin()->second.path), native);
}

TEST_F(playlist_file_model_test, a_long_list_keeps_its_order_and_each_row_its_own_entry_after_a_refresh) {
    // Long enough for its rows to be looked up by name; one song twice.
    std::vector<std::string> lines;
    for (int i = 0; i < 300; ++i) {
        lines.push_back("#EXTINF:" + std::to_string(60 + i) + ",-");
        lines.push_back("song" + std::to_string(i == 299 ? 7 : i) + ".mp3");
        if (i < 299) folder.write("song" + std::to_string(i) + ".mp3", "");  // present, not missing
    }
    working_copy(lines);
    playlist_file_model m(false);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        ASSERT_EQ(m.count(), 300);
        const auto shown = names(m);
        ASSERT_EQ(shown.size(), 300u);
        for (int r : {0, 7, 150, 298, 299}) {
            SCOPED_TRACE(r);
            const std::string song = "song" + std::to_string(r == 299 ? 7 : r) + ".mp3";
            const std::string length = "0" + std::to_string((62 + r) / 60) + ":" + (((62 + r) % 60) < 10 ? "0" : "") +
                                       std::to_string((62 + r) % 60);
            EXPECT_EQ(shown[r], song + "(" + length + ")");
            EXPECT_EQ(row(m, r)["ListIndex"], std::to_string(r));
            EXPECT_EQ(row(m, r)["Duration"], std::to_string(62 + r));
        }
        m.refresh();
    }
}

TEST_F(playlist_file_model_test, lengths_come_from_the_info_line_else_once_from_the_sound_file) {
    folder.write("a.wav", wave_of_seconds(3));
    working_copy({"#EXTINF:0,-", "a.wav", "a.wav", "a.wav"});
    playlist_file_model m(false);
    // A length of 0 is unknown: the song is measured as one without an info line, and the
    // next write of the list keeps what was found.
    EXPECT_EQ(row(m, 0)["Duration"], "5");
    EXPECT_EQ(row(m, 0)["Name"], "a.wav(00:05)");
    EXPECT_EQ(row(m, 1)["Duration"], "5");
    ASSERT_TRUE(current_playlist.save());
    EXPECT_EQ(read_file(folder.path() / "temp.m3u"), "#EXTM3U\r\n#EXTINF:3,-\r\na.wav\r\na.wav\r\na.wav\r\n");
    EXPECT_EQ(row(m, 2)["Name"], "a.wav(00:05)");
    EXPECT_EQ(row(m, 1)["Size"], std::to_string(wave_of_seconds(3).size()));
    // A changed file keeps its first length for the run.
    folder.write("a.wav", wave_of_seconds(100));
    m.refresh();
    EXPECT_EQ(row(m, 1)["Duration"], "5");
    duration_cache.clear();
    m.refresh();
    EXPECT_EQ(row(m, 1)["Duration"], "102");
}

TEST_F(playlist_file_model_test, the_total_time_adds_the_rows_seconds) {
    struct total_case {
        const char* what;
        std::vector<std::string> lines;
        const char* total;
    };
    const total_case cases[] = {
        {"empty list", {}, "00:00"},
        {"60 + 61 + 3599 seconds", {"#EXTINF:58,-", "a.mp3", "#EXTINF:59,-", "b.mp3", "#EXTINF:3597,-", "c.mp3"},
         "62:00"},
        {"over 99 minutes", {"#EXTINF:7798,-", "a.mp3"}, "130:00"},
        {"an absurd length saturates", {"#EXTINF:99999999999999999999,-", "a.mp3"}, "35791394:09"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        working_copy(c.lines);
        playlist_file_model m(false);
        EXPECT_EQ(playlist_total_time, c.total);
    }
}

TEST_F(playlist_file_model_test, construction_takes_up_the_working_copy_or_creates_it) {
    playlist_file_model empty(false);
    EXPECT_EQ(read_file(folder.path() / "temp.m3u"), "#EXTM3U\r\n");
    EXPECT_EQ(current_playlist.file_name, "temp.m3u");
    EXPECT_EQ(empty.count(), 0);

    working_copy({"#EXTINF:10,-", "a.mp3", "b.wav"});
    for (const char* song : {"a.mp3", "b.wav", "x.mp3"}) folder.write(song, "");
    playlist_file_model m(false);
    EXPECT_EQ(names(m), (std::vector<std::string>{"a.mp3(00:12)", "b.wav(00:02)"}));
    EXPECT_EQ(current_playlist_file, "");
    // The rows follow the document once it changes.
    playlist_document::edit(current_playlist).entries() = {{0, {"x.mp3", "#EXTINF:1,-"}}};
    current_playlist.changed();
    EXPECT_EQ(names(m), (std::vector<std::string>{"x.mp3(00:03)"}));
}

TEST_F(playlist_file_model_test, opening_a_playlist_over_an_edited_one_asks_first) {
    class_override player{"PlayerCommand", &make_control<save_stand_in>};
    load("(PlayerCommand\n(PC_PlayerCommand\n.X = 0\n)\n)\n");
    folder.write("other.m3u", "#EXTM3U\r\n#EXTINF:5,-\r\nnew.mp3\r\n");
    const std::string old_copy = "#EXTM3U\r\nold.mp3\r\n";
    for (const char* song : {"new.mp3", "old.mp3"}) folder.write(song, "");
    // Not a button: the question is left with Escape, or its window closed.
    const auto escape = static_cast<platform::box_answer>(-1);
    struct open_case {
        const char* what;
        bool modified;
        platform::box_answer answer;
        const char* chosen;  // the save dialog's answer
        const char* file;    // the playlist file opened
        bool replaced;
    };
    const open_case cases[] = {
        {"unedited: no question", false, platform::box_answer::none, "", "other.m3u", true},
        {"Cancel", true, platform::box_answer::cancel, "", "other.m3u", false},
        {"Escape, or the box closed", true, escape, "", "other.m3u", false},
        {"Yes, save cancelled", true, platform::box_answer::yes, "", "other.m3u", false},
        {"Yes, saved", true, platform::box_answer::yes, "C:\\saved.m3u", "other.m3u", true},
        {"No: the edits are given up", true, platform::box_answer::no, "", "other.m3u", true},
        {"unreadable file", false, platform::box_answer::none, "", "missing.m3u", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        folder.write("temp.m3u", old_copy);
        current_playlist = playlist_document();
        current_playlist_file = "C:\\before.m3u";
        save_stand_in::log().clear();
        save_stand_in::chosen() = c.chosen;
        playlist_file_model m(false);
        current_playlist.modified = c.modified;
        if (c.answer == escape)
            platform::push_message_box_escape();
        else if (c.answer != platform::box_answer::none)
            platform::push_message_box_answer(c.answer);
        m.confirm_leave_playlist(c.file);
        EXPECT_EQ(platform::take_shown_message_boxes().size(), c.modified ? 1u : 0u);
        const bool asked_to_save = c.answer == platform::box_answer::yes;
        EXPECT_EQ(save_stand_in::log(), asked_to_save ? std::vector<std::string>{"C_PlaylistTree"}
                                                       : std::vector<std::string>{});
        if (c.replaced) {
            EXPECT_EQ(names(m), std::vector<std::string>{"new.mp3(00:07)"});
            EXPECT_EQ(read_file(folder.path() / "temp.m3u"),
                      "#EXTM3U\r\n#EXTINF:5,-\r\n" + (folder.path() / "new.mp3").string() + "\r\n");
            EXPECT_EQ(current_playlist_file, c.file);
            EXPECT_FALSE(current_playlist.modified);
        } else {
            EXPECT_EQ(names(m), std::vector<std::string>{"old.mp3(00:02)"});
            EXPECT_EQ(read_file(folder.path() / "temp.m3u"), old_copy);
            EXPECT_EQ(current_playlist_file, "C:\\before.m3u");
            EXPECT_EQ(current_playlist.modified, c.modified);
        }
    }
}

// A refresh after an edit makes again only the rows that changed: every row must read as in a
// list built afresh, and what set() wrote goes with the refresh.
TEST_F(playlist_file_model_test, a_refresh_after_an_edit_reads_as_a_fresh_build) {
    struct edit_case {
        const char* what;
        void (*edit)();
    };
    const edit_case cases[] = {
        {"insert at the top", [] { playlist_insert_file("new.mp3", 0); }},
        {"insert in the middle", [] { playlist_insert_file("new.mp3", 2); }},
        {"insert at the end", [] { playlist_insert_file("new.mp3", -1); }},
        {"insert a song the list holds", [] { playlist_insert_file("b.wav", 3); }},
        {"remove the first", [] { playlist_remove_entry("0"); }},
        {"remove the last", [] { playlist_remove_entry("4"); }},
        {"move down", [] { playlist_move_entry(0, 3); }},
        {"fade", [] { playlist_set_fade_type(1, 1); }},
        {"append", [] { playlist_append_file("c.mp3"); }},
        {"clear", [] { playlist_clear(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* song : {"a.mp3", "b.wav", "new.mp3"}) folder.write(song, "");
        std::filesystem::remove(folder.path() / "c.mp3");
        working_copy({"#EXTINF:10,-", "a.mp3", "b.wav", "#EXTINF:20,-,FADE(0,300)", "a.mp3", "gone.mp3",
                      "#EXTINF:5,-", "c.mp3"});
        current_playlist = playlist_document();
        playlist_file_model m(false);
        for (int r = 0; r < m.count(); ++r) {
            m.go_to(static_cast<std::uint32_t>(r));
            m.set("X", "17");
        }
        c.edit();
        folder.write("c.mp3", "there now");  // a song that turns up is no longer missing
        m.refresh();
        // The entries in memory are what the working copy gives when it is read.
        playlist_document written;
        ASSERT_TRUE(written.read_m3u("temp.m3u"));
        EXPECT_EQ(entries_of(current_playlist), entries_of(written));
        playlist_file_model fresh(false);
        ASSERT_EQ(m.count(), fresh.count());
        for (int r = 0; r < fresh.count(); ++r) {
            SCOPED_TRACE(r);
            EXPECT_EQ(row(m, r), row(fresh, r));
        }
        EXPECT_EQ(names(m), names(fresh));
    }
}

}  // namespace
}  // namespace orvix::test

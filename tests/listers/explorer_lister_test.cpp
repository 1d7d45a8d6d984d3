// The explorer lister on a temporary drive and a simulated CD drive, drawn by a real ListView
// in a scene of the headless window system. The controls it writes to are stood in by
// a `listener`, which logs every write. What it shares with the archive lister is tested there.
#include "listers/explorer_lister.h"

#include <filesystem>

#include "core/play_state.h"
#include "models/cd_toc.h"
#include "models/cddb_info.h"
#include "platform/paths.h"
#include "tests/listers/lister_fixture.h"

namespace orvix::test {
namespace {

using ::testing::ElementsAre;

// Logs the writes to the properties a lister sends.
class explorer_listener : public listener {
public:
    explorer_listener() : listener({"Visible", "State", "Play", "PlaySong", "Option.LastListerPath"}) {}
};

// Table of contents of the simulated disc, with three tracks and a leadout; a case writes it to
// cd/toc.txt in the folder behind d:.
const char* const three_tracks = "track 1 00:02:00\ntrack 2 03:02:00\ntrack 3 06:02:00\nleadout 09:02:00\n";

// Only LV_ExplorerLister has a real place. The other two ListViews exist so Fill can switch them
// off, and each stood-in class has entries under the names the lister writes to.
const char* const skin =
    "(Window\n(W_Explorer\n.Title = Explorer\n.Width = 240\n.Height = 300\n)\n)\n"
    "(Szene\n(S_Explorer\n.Window = W_Explorer\n)\n)\n"
    "(ListView\n"
    "(LV_ExplorerLister\n.Window = W_Explorer\n.X = 10\n.Y = 20\n.Width = 150\n.Height = 200\n.Font.Size = 12\n)\n"
    "(LV_ArchivLister\n.Window = W_Explorer\n.Width = 10\n.Height = 10\n)\n"
    "(LV_PlaylistLister\n.Window = W_Explorer\n.Width = 10\n.Height = 10\n)\n"
    ")\n"
    "(ExplorerLister\n(C_ExplorerLister\n.View = ListView.LV_ExplorerLister\n.Window = W_Explorer\n)\n)\n"
    "(ArchivLister\n(C_ArchivLister\n.X = 0\n)\n)\n"
    "(PlaylistLister\n(C_PlaylistLister\n.X = 0\n)\n)\n"
    "(Scroller\n(SBV_ExplorerLister\n.X = 0\n)\n(SBH_ExplorerLister\n.X = 0\n)\n(SBV_ArchivLister\n.X = 0\n)\n"
    "(SBH_ArchivLister\n.X = 0\n)\n(SBV_PlaylistLister\n.X = 0\n)\n(SBH_PlaylistLister\n.X = 0\n)\n)\n"
    "(PlayerCommand\n(PC_PlayerCommand\n.X = 0\n)\n)\n"
    "(Script\n(PY_Options\n.X = 0\n)\n)\n"
    "(Button\n(B_MusicFiles\n.X = 0\n)\n)\n"
    "(Bitmap\n(BM_MP3\n.File = icon.bmp\n)\n(BM_WAV\n.File = icon.bmp\n)\n(BM_CDDA\n.File = icon.bmp\n)\n)\n";

class explorer_lister_test : public lister_fixture<ExplorerLister> {
protected:
    void SetUp() override {
        scene_fixture::SetUp();
        listener::log().clear();
        // C: is dropped before c: is mapped as a fixed drive on folder c and d: as a CD drive on
        // folder cd. c/music holds two songs, a picture and a subfolder, and Fill lists only A.wav
        // and b.mp3 of these.
        platform::remove_drive("C:");
        make("c/music/");
        for (const char* song : {"c/music/b.mp3", "c/music/A.wav", "c/music/cover.jpg"}) folder.write(song, "");
        make("c/music/sub/");
        make("cd/");
        ASSERT_TRUE(platform::set_drive({"c:", platform::drive_kind::fixed, (folder.path() / "c").string(), ""}));
        ASSERT_TRUE(platform::set_drive({"d:", platform::drive_kind::cdrom, (folder.path() / "cd").string(), ""}));
        picture("icon.bmp", 12, 10, 0x3050A0);
        load(skin);
        scene("S_Explorer")->activate("Visible", "true");
        platform::headless::run_pending();
        // Both ASSERTs stop the test if the skin made no ExplorerLister or gave it no view.
        lister = dynamic_cast<ExplorerLister*>(manager().get_control("ExplorerLister", "C_ExplorerLister"));
        ASSERT_NE(lister, nullptr);
        ASSERT_NE(lister->view, nullptr);
        // Cleared again so a test starts without the writes made while the scene opened.
        listener::log().clear();
    }
    void TearDown() override {
        platform::reset_drives();
        // now_playing() is shared state that a test sets, so it is reset after each test.
        now_playing() = {};
        scene_fixture::TearDown();
    }
    void make(const std::string& folder_name) { std::filesystem::create_directories(folder.path() / folder_name); }
    // The titles of the disc in d: in the title cache.
    void titles_in_cache() {
        // The disc id comes from the toc read off d:, so cd/toc.txt must be in place. The cache
        // file then names the album and three tracks under that id.
        cd_toc toc;
        ASSERT_TRUE(toc.read("d:"));
        folder.write("cddb.db", "ID:" + cddb_id_text(toc.disc_id) +
                                    "\r\nTITLE:Artist / Album\r\nBEGIN:3\r\nTRACK[0]:Intro\r\nTRACK[1]:Two\r\n"
                                    "TRACK[2]:Three\r\nEND:3\r\n");
    }
    // Every row as its "Name".
    std::vector<std::string> rows() {
        std::vector<std::string> out;
        // Walks the model from first() to at_end(), reading each row's "Name".
        for (entries().first(); !entries().at_end(); entries().next()) out.push_back(entries().get("Name"));
        return out;
    }
    std::string ask(const std::string& query) {
        // The queries a player reads about the selection, answered through the lister's "DragDrop"
        // call.
        return lister->call("ExplorerLister", "C_ExplorerLister", "DragDrop", query);
    }
    static std::vector<std::string>& log() { return listener::log(); }

    // These members are built with the fixture, before SetUp loads the skin, so each named class
    // is made as explorer_listener.
    class_override listeners[6] = {
        {"ArchivLister", &make_control<explorer_listener>}, {"PlaylistLister", &make_control<explorer_listener>},
        {"Scroller", &make_control<explorer_listener>},     {"PlayerCommand", &make_control<explorer_listener>},
        {"Script", &make_control<explorer_listener>},       {"Button", &make_control<explorer_listener>},
    };
};

TEST_F(explorer_lister_test, fill_lists_a_folder_or_the_tracks_of_a_cd) {
    struct row {
        const char* name;
        const char* toc;  // of the disc in d:; "" none
        bool titles;      // in the title cache
        const char* path;
        std::vector<std::string> rows;
        const char* working;  // the model's folder afterwards
    };
    // Each case clears the disc folder and the cache, writes the toc and titles it asks for, puts
    // row 1 in the selection and then fills. A folder gives A.wav and b.mp3; "CDROM:d:" gives its
    // tracks, named from the cache when there. The selection is empty afterwards, and the stored
    // path gets the prefix "0.".
    const row cases[] = {
        {"a folder: its playable files", "", false, "c:\\music", {"A.wav", "b.mp3"}, "c:\\music"},
        {"an audio CD without titles: its track files",
         three_tracks, false, "CDROM:d:", {"Track01.cda", "Track02.cda", "Track03.cda"}, "d:"},
        {"an audio CD with titles: its named tracks",
         three_tracks, true, "CDROM:d:", {"Album - Intro", "Album - Two", "Album - Three"}, "d:"},
    };
    for (const row& r : cases) {
        SCOPED_TRACE(r.name);
        std::filesystem::remove_all(folder.path() / "cd");
        std::filesystem::remove(folder.path() / "cddb.db");
        make("cd/");
        if (*r.toc) folder.write("cd/toc.txt", r.toc);
        if (r.titles) titles_in_cache();
        log().clear();
        entries().selection.insert(1);
        lister->activate("Fill", r.path);
        EXPECT_EQ(rows(), r.rows);
        EXPECT_EQ(entries().get("Current"), r.working);
        EXPECT_EQ(entries().selection.count(), 0);
        EXPECT_EQ(lister->get("WorkingDirectory"), r.path);
        EXPECT_EQ(manager().get_value("Script.PY_Options.Option.LastListerPath"), std::string("0.") + r.path);
        // B_MusicFiles is set first, then the explorer's scrollers are enabled and the other
        // listers and their scrollers disabled, in this order; the stored path comes last.
        EXPECT_THAT(log(), ElementsAre("B_MusicFiles:State=Passiv",  // through its own "enable"
                                       "SBV_ExplorerLister:Visible=enable", "SBH_ExplorerLister:Visible=enable",
                                       "C_ArchivLister:Visible=disable", "SBV_ArchivLister:Visible=disable",
                                       "SBH_ArchivLister:Visible=disable", "C_PlaylistLister:Visible=disable",
                                       "SBV_PlaylistLister:Visible=disable", "SBH_PlaylistLister:Visible=disable",
                                       std::string("PY_Options:Option.LastListerPath=0.") + r.path));
    }
    // Fill also switches off the other listers' views while this lister and its view stay on.
    auto* archive_view = dynamic_cast<ListView*>(manager().find_control("LV_ArchivLister"));
    ASSERT_NE(archive_view, nullptr);
    EXPECT_FALSE(archive_view->enabled);
    EXPECT_TRUE(lister->view->enabled);
    EXPECT_TRUE(lister->enabled);
}

TEST_F(explorer_lister_test, a_cd_track_answers_what_the_player_reads_and_keeps_its_name_on_reload) {
    folder.write("cd/toc.txt", three_tracks);
    titles_in_cache();
    lister->activate("Fill", "CDROM:d:");
    // Row 1 of the disc is Track02.cda; the queries give its type, file, drive and cached title.
    entries().selection.insert(1);
    EXPECT_EQ(ask("Count"), "1");
    EXPECT_EQ(ask("MimeType.0") + "|" + ask("Track.0") + "|" + ask("Drive.0") + "|" + ask("CDDBName.0"),
              "audio/cdda|Track02.cda|d:|Album - Two");

    // The drive is listed again with its titles, the selection gone.
    std::filesystem::remove(folder.path() / "cddb.db");
    // "reload.0" reads the drive again. With the cache file gone the rows keep their titles, and
    // the reload empties the selection, so Count is 0.
    lister->activate("Visible", "reload.0");
    EXPECT_THAT(rows(), ElementsAre("Album - Intro", "Album - Two", "Album - Three"));
    EXPECT_EQ(ask("Count"), "0");

    // A folder is read again as it is now.
    lister->activate("Fill", "c:\\music");
    // c.mp3 is written after the fill, so only the reload shows it.
    folder.write("c/music/c.mp3", "");
    lister->activate("Visible", "reload.0");
    EXPECT_THAT(rows(), ElementsAre("A.wav", "b.mp3", "c.mp3"));
}

TEST_F(explorer_lister_test, enable_sets_the_button_and_next_song_is_only_stored) {
    lister->activate("Fill", "c:\\music");
    entries().selection.insert(0);
    log().clear();
    // "enable" writes only the button state, which is "Passiv" for this lister.
    lister->activate("Visible", "enable");
    EXPECT_THAT(log(), ElementsAre("B_MusicFiles:State=Passiv"));

    // The selected entry is the song playing: an archive lister would start the list over.
    now_playing().song_playing = true;
    now_playing().current_song_path = "c:\\music\\a.wav";
    log().clear();
    // Row 0 is A.wav, and the playing path differs from it only in letter case. The value is still
    // only stored: nothing is written and the selection stays on 0.
    lister->activate("NextSong", "true");
    EXPECT_EQ(lister->get("NextSong"), "true");
    EXPECT_TRUE(log().empty());
    EXPECT_THAT(std::vector<int>(entries().selection.indices.begin(), entries().selection.indices.end()),
                ElementsAre(0));
}

}  // namespace
}  // namespace orvix::test

// Song focus and navigation: which lister gets the focus, which keys it is handed, and
// which song then plays; NextSong, Pause and GetSongFokus.
#include "tests/playback/song_lister_stand_in.h"

namespace orvix::test {
namespace {

using player_songs = play_road_test;

// How a song lister is set up for one row.
struct lister_setup {
    // Lister set-ups that are not live are skipped by arrange().
    int entries = 0;  // -1: the lister is not live
    // Indices of the entries that are selected before the command runs.
    std::vector<int> selected;
    // false sets the lister's Visible property to "disable".
    bool active = true;
};

// One case: the name that has the focus before the command, the three lister set-ups, the focus
// expected afterwards, and the song each command should play.
struct focus_row {
    const char* what;
    const char* focused;
    lister_setup playlist, archive, explorer;
    const char* focus_after;
    const char* play_song;  // path PlaySong plays, "" for none
    const char* prev_song;  // path PrevSong plays, "" for none
};

// entries -1 keeps the lister from ever being filled, so it never becomes live.
lister_setup absent() { return {-1, {}, true}; }
lister_setup with(int entries, std::vector<int> selected = {}, bool active = true) {
    return {entries, std::move(selected), active};
}

class player_song_focus : public player_songs {
protected:
    // Fills only the live listers and disables the inactive ones, then sets the focus name last so
    // that filling cannot change it.
    void arrange(const focus_row& row) {
        const std::pair<const char*, const lister_setup*> listers[] = {
            {"C_PlaylistFileLister", &row.playlist},
            {"C_ArchivLister", &row.archive},
            {"C_ExplorerLister", &row.explorer},
        };
        for (const auto& [name, setup] : listers) {
            if (setup->entries < 0) continue;
            fill(name, setup->entries, setup->selected);
            if (!setup->active) manager().set(typ_of(name), name, "Visible", "disable");
        }
        focused_control_name = row.focused;
    }
    // The path expected for entry i, e.g. song("C_ArchivLister", 2) gives
    // "C:\C_ArchivLister\Song2.mp3".
    static std::string song(const char* lister, int i) {
        return std::string("C:\\") + lister + "\\Song" + std::to_string(i) + ".mp3";
    }
};

TEST_F(player_song_focus, play_song_and_prev_song_play_the_song_in_focus) {
    const std::string playlist4 = song("C_PlaylistFileLister", 4), playlist3 = song("C_PlaylistFileLister", 3);
    const std::string archive0 = song("C_ArchivLister", 0), archive2 = song("C_ArchivLister", 2);
    // A selection in the focused playlist plays entry 4 for PlaySong and entry 3 for PrevSong;
    // without a selection both play entry 0; a lister that is inactive or empty passes the focus
    // on, and with no lister live the focus stays where it was.
    const focus_row rows[] = {
        {"focused playlist with entry 4 selected", "C_PlaylistFileLister", with(6, {4}), with(3, {1}), absent(),
         "C_PlaylistFileLister", playlist4.c_str(), playlist3.c_str()},
        {"focused archive, nothing selected, 10 entries", "C_ArchivLister", absent(), with(10), absent(),
         "C_ArchivLister", archive0.c_str(), archive0.c_str()},
        {"a tree has the focus, the playlist a selection", "C_Archiv", with(6, {4}), with(3), absent(),
         "C_PlaylistFileLister", playlist4.c_str(), playlist4.c_str()},
        {"inactive playlist, active archive with a selection", "C_Archiv", with(6, {4}, false), with(3, {2}),
         absent(), "C_ArchivLister", archive2.c_str(), archive2.c_str()},
        {"focused playlist without entries", "C_PlaylistFileLister", with(0), with(10), absent(),
         "C_ArchivLister", archive0.c_str(), archive0.c_str()},
        {"no song lister live", "C_Archiv", absent(), absent(), absent(), "C_Archiv", "", ""},
        {"listers without entries", "", with(0), with(0), with(0), "", "", ""},
    };
    for (const char* command : {"PlaySong", "PrevSong"}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(command) + ": " + row.what);
            // Each row starts from a reset manager, a reloaded database and cleared jobs and
            // writes, so no selection or focus carries over from the row before.
            control_manager::instance().reset();
            load(play_road_database(), "road.db");
            manager().get_control("Script", "PY_Options");
            reset_job_counter();
            writes().clear();
            arrange(row);

            const bool played = command == std::string("PlaySong") ? player().PlaySong("PlaySong", "")
                                                                   : player().PrevSong("PrevSong", "");

            EXPECT_EQ(focused_control_name, row.focus_after);
            const char* expected = command == std::string("PlaySong") ? row.play_song : row.prev_song;
            // An empty expected path means that no job may be sent.
            if (*expected)
                EXPECT_EQ(jobs(), std::vector<std::string>{file_job(1, expected)});
            else
                EXPECT_TRUE(jobs().empty());
            // PrevSong reports whether a song played, and it sets both B_Back and B_Forward to
            // Passiv either way.
            if (command == std::string("PrevSong")) {
                EXPECT_EQ(played, *expected != '\0');
                EXPECT_TRUE(wrote("B_Back:State=Passiv"));
                EXPECT_TRUE(wrote("B_Forward:State=Passiv"));
            } else {
                // PlaySong reports true even when no song plays.
                EXPECT_TRUE(played);
            }
        }
    }
}

TEST_F(player_songs, a_lister_without_entries_never_gets_the_home_key) {
    fill("C_PlaylistFileLister", 0);
    fill("C_ArchivLister", 0);
    fill("C_ExplorerLister", 2);
    focused_control_name = "C_PlaylistFileLister";
    EXPECT_TRUE(player().focus_song_in_lister(focused_control_name));
    // The two empty listers are passed over, and the only key goes to the explorer lister, the
    // first one with entries.
    EXPECT_EQ(song_lister_stand_in::keys(), std::vector<std::string>{"C_ExplorerLister:5/0"});
}

TEST_F(player_songs, a_selection_the_user_made_is_kept) {
    fill("C_ArchivLister", 5, {3});
    focused_control_name = "C_ArchivLister";
    // A selection the user made keeps the focus as it is: the call returns false, hands out no key
    // and writes no SetFokus.
    EXPECT_FALSE(player().focus_song_in_lister(focused_control_name));
    EXPECT_TRUE(song_lister_stand_in::keys().empty());
    EXPECT_FALSE(wrote("W_MainScreen:SetFokus=C_ArchivLister"));
}

TEST_F(player_songs, play_song_hands_the_key_to_whatever_has_the_focus) {
    load("(Bitmap\n(B_Other\n.X = 0\n)\n)\n", "other.db");
    manager().get_control("Bitmap", "B_Other");
    // B_Other is a bitmap and no song lister, so PlaySong plays nothing, yet it returns true and
    // turns PlayFade off.
    focused_control_name = "B_Other";
    player().set("PlayFade", "true");
    EXPECT_TRUE(player().PlaySong("PlaySong", ""));
    EXPECT_EQ(player().get("PlayFade"), "false");
    EXPECT_TRUE(jobs().empty());
}

TEST_F(player_songs, next_song_leaves_the_choice_to_the_script) {
    command("NextSong", "true");
    // The choice of the next song is left to the player script through its NextSong property, so
    // no job is sent.
    EXPECT_TRUE(wrote("PY_Player:NextSong=true"));
    EXPECT_TRUE(jobs().empty());
}

TEST_F(player_songs, every_pause_sends_the_same_job) {
    command("Pause", "true");
    command("Pause", "true");
    // The two jobs differ only in their numbers, 1 and 2; a pause has no toggle of its own in the
    // job.
    EXPECT_EQ(jobs(), (std::vector<std::string>{engine_job_text(1, "command\rpause\rdummy\rdummy\r"),
                                                engine_job_text(2, "command\rpause\rdummy\rdummy\r")}));
}

TEST_F(player_songs, pause_turns_the_paused_state_of_a_playing_song_over_and_stop_clears_it) {
    now_playing().song_playing = false;
    // song_paused flips only while a song plays, and Stop clears it whatever its state.
    command("Pause", "true");  // nothing plays: the engine has nothing to pause
    EXPECT_FALSE(now_playing().song_paused);
    now_playing().song_playing = true;
    command("Pause", "true");
    EXPECT_TRUE(now_playing().song_paused);
    command("Pause", "true");
    EXPECT_FALSE(now_playing().song_paused);
    command("Pause", "true");
    command("Stop", "true");
    EXPECT_FALSE(now_playing().song_paused);
    // The now-playing state is cleared so that the next test does not start with it.
    now_playing() = {};
}

TEST_F(player_songs, get_song_fokus_publishes_the_focused_name) {
    focused_control_name = "C_Archiv";
    command("GetSongFokus", "true");
    // GetSongFokus copies the focused control's name into the property of the same name.
    EXPECT_EQ(player().get("GetSongFokus"), "C_Archiv");
}

}  // namespace
}  // namespace orvix::test

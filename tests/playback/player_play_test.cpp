// The play commands: what the engine receives for each kind of item, what the hub records,
// how the player script takes requests over, and where the commands stop early.
#include <functional>

#include "tests/playback/song_lister_stand_in.h"

namespace orvix::test {
namespace {

using player_play = play_road_test;

// One row per item: a label, the attributes the lister returns, the radio option, the expected job
// body, the expected lower-cased path recorded for the song, and the expected stream flag.
struct item_row {
    const char* what;
    std::map<std::string, std::string> item;
    const char* radio_option;
    std::string job_lines;
    const char* playing_file;
    bool stream;
};

TEST_F(player_play, sends_one_job_per_kind_of_item_and_records_the_song) {
    // A file path is recorded lower-cased. An http item goes out as playhttp. A CD track plays
    // analog only for exactly "analog"; any other case plays digital. The drive letter is taken
    // from "D:\\" or "E:". Track 07 becomes 7, "Intro" becomes 0, a missing drive leaves out its
    // line, and a missing FullPath records an empty path.
    const item_row rows[] = {
        {"file in mixed case",
         {{"FullPath", "C:\\Music\\Song.MP3"}, {"Text", "Song"}},
         "analog", "command\rplay\rfile000\rC:\\Music\\Song.MP3\r", "c:\\music\\song.mp3", false},
        {"http stream",
         {{"FullPath", "http://radio.example/Live"}, {"Http", "true"}, {"Text", "Radio"}},
         "analog", "command\rplayhttp\rfile000\rhttp://radio.example/Live\r", "http://radio.example/live", true},
        {"cd track, analog",
         {{"MimeType", "audio/cdda"}, {"Track", "Track07.cda"}, {"Drive", "D:\\"},
          {"FullPath", "D:\\Track07.cda"}, {"Text", "Seven"}},
         "analog", "command\rplay_audio_cd_analog\rD\r7\r", "d:\\track07.cda", false},
        {"cd track, option in other case",
         {{"MimeType", "audio/cdda"}, {"Track", "07"}, {"Drive", "E:"}, {"FullPath", "E:\\Track07.cda"}},
         "Analog", "command\rplay_audio_cd_digital\rE\r7\r", "e:\\track07.cda", false},
        {"cd track, empty option and no drive",
         {{"MimeType", "audio/cdda"}, {"Track", "3"}, {"FullPath", "D:\\Track03.cda"}},
         "", "command\rplay_audio_cd_digital\r3\r", "d:\\track03.cda", false},
        {"cd track without digits",
         {{"MimeType", "audio/cdda"}, {"Track", "Intro"}, {"Drive", "D:"}},
         "digital", "command\rplay_audio_cd_digital\rD\r0\r", "", false},
    };
    // The options script holds the radio option that each row sets.
    control* options = manager().find_control("PY_Options");
    // Creates the time display so that its reset to 00:00 is recorded.
    manager().get_control("Bitmap", "TO_Time");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Restarts numbering so that each row's job is number 1.
        reset_job_counter();
        writes().clear();
        options->set_path("Option.Radio.Play", row.radio_option);
        // One item, selected at index 0; get_control makes the lister live.
        song_lister_stand_in::contents()["C_ArchivLister"] = {{row.item}, {0}};
        manager().get_control("ArchivLister", "C_ArchivLister");
        // Starts each row from the opposite stream flag and job_sent false, so each check proves
        // the command wrote the value.
        now_playing().current_song_is_stream = !row.stream;
        player().job_sent = false;

        EXPECT_TRUE(player().Play("Play", "C_ArchivLister"));

        EXPECT_EQ(jobs(), std::vector<std::string>{engine_job_text(1, row.job_lines)});
        EXPECT_TRUE(player().job_sent);
        EXPECT_EQ(now_playing().current_song_is_stream, row.stream);
        EXPECT_EQ(now_playing().current_song_path, row.playing_file);
        EXPECT_EQ(now_playing().current_song_lister, "C_ArchivLister");
        EXPECT_EQ(player().get("PlayingFile"), row.playing_file);
        EXPECT_EQ(player().get("PlayingLister"), "C_ArchivLister");
        const auto text = row.item.find("Text");
        // A missing title clears the display instead of leaving the last song's title.
        EXPECT_TRUE(wrote("TO_Title:SetText=" + (text == row.item.end() ? std::string() : text->second)));
        EXPECT_TRUE(wrote("TO_Time:SetText=00:00"));
    }
}

TEST_F(player_play, play_single_ends_the_song_without_asking_for_the_next) {
    const struct {
        const char* command;
        bool before;
        bool after;
    } rows[] = {
        {"PlaySingle", true, false},
        {"PlayList", false, true},
        {"Play", false, true},
    };
    fill("C_ArchivLister", 2, {1});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.command);
        player().continue_flag = row.before;
        command(row.command, "C_ArchivLister");
        EXPECT_EQ(jobs().size(), 1u);
        EXPECT_EQ(player().continue_flag, row.after);
    }
}

TEST_F(player_play, a_later_file_ends_the_stream_state) {
    // First item is a stream, the second a plain file, index 0 selected.
    song_lister_stand_in::contents()["C_ArchivLister"] = {
        {{{"FullPath", "http://radio.example/a"}, {"Http", "true"}}, {{"FullPath", "C:\\a.mp3"}}}, {0}};
    manager().get_control("ArchivLister", "C_ArchivLister");
    command("Play", "C_ArchivLister");
    EXPECT_TRUE(now_playing().current_song_is_stream);
    song_lister_stand_in::contents()["C_ArchivLister"].selected = {1};
    command("Play", "C_ArchivLister");
    // Selecting the file clears the stream state; both requests sent a job.
    EXPECT_FALSE(now_playing().current_song_is_stream);
    EXPECT_EQ(jobs().size(), 2u);
}

TEST_F(player_play, the_script_can_take_the_request_over) {
    const struct {
        const char* what;
        const char* takes;
        const char* lister;
        bool fade_offered;
    } rows[] = {
        {"on Play, any lister", "Play", "C_ArchivLister", false},
        {"on PlayFade, the playlist", "PlayFade", "C_PlaylistFileLister", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        writes().clear();
        script_stand_in::takes_over() = row.takes;
        fill(row.lister, 6, {4});
        player().set("PlayingFile", "-");

        EXPECT_TRUE(player().Play("Play", row.lister));

        EXPECT_TRUE(jobs().empty());
        // With the request claimed, no job goes out, PlayingFile keeps "-", the player script is
        // marked not playing and PlayFade stays false.
        EXPECT_EQ(player().get("PlayingFile"), "-");
        EXPECT_EQ(get_property("Script", "PY_Player", "Playing"), "false");
        EXPECT_EQ(wrote("PY_Player:PlayFadeNr=4"), row.fade_offered);
        EXPECT_EQ(player().get("PlayFade"), "false");
    }
}

TEST_F(player_play, a_playlist_song_the_script_leaves_alone_still_plays) {
    fill("C_PlaylistFileLister", 6, {4});
    EXPECT_TRUE(player().Play("Play", "C_PlaylistFileLister"));
    // The hub still offers the fade first, and on being refused sends the file job itself.
    EXPECT_TRUE(wrote("PY_Player:PlayFadeNr=4"));
    EXPECT_TRUE(wrote("PY_Player:PlayFade=true"));
    EXPECT_EQ(jobs(), std::vector<std::string>{file_job(1, "C:\\C_PlaylistFileLister\\Song4.mp3")});
}

TEST_F(player_play, a_source_the_hub_does_not_accept_plays_nothing) {
    const struct {
        const char* what;
        const char* allow;  // value of DragDrop.Play.Allow ("" keeps the list of the listers)
        const char* value;
        bool asks_script;
    } rows[] = {
        {"plain request, not accepted", "", "true", true},
        {"plain request, accepted but no item", "all", "true", true},
        {"lister not in the list", "", "C_Elsewhere", false},
        {"lister accepted but nothing selected", "", "C_ExplorerLister", true},
    };
    song_lister_stand_in::contents()["C_Elsewhere"] = {{{{"FullPath", "C:\\x.mp3"}}}, {0}};
    load("(ArchivLister\n(C_Elsewhere\n.X = 0\n)\n)\n", "elsewhere.db");
    manager().get_control("ArchivLister", "C_Elsewhere");
    fill("C_ExplorerLister", 3);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        writes().clear();
        player().set_path("DragDrop.Play.Allow", row.allow);

        EXPECT_FALSE(player().Play("Play", row.value));

        EXPECT_TRUE(jobs().empty());
        EXPECT_EQ(wrote("PY_Player:FindNextSong=true"), row.asks_script);
        EXPECT_TRUE(player().get("PlayingFile").empty());
    }
    // Refused requests use up no job number.
    EXPECT_EQ(next_job_number(), 1);
}

TEST_F(player_play, without_the_options_script_no_job_goes_out_but_its_number_is_used) {
    fill("C_ArchivLister", 1, {0});
    // Rebuilds the controls without creating the options script.
    manager().reset();
    load(play_road_database(), "road.db");
    player();
    manager().get_control("Bitmap", "TO_Time");
    song_lister_stand_in::contents()["C_ArchivLister"].selected = {0};
    manager().get_control("ArchivLister", "C_ArchivLister");

    // The title is written and a job number is used, but no job goes out and nothing is recorded
    // as playing.
    EXPECT_FALSE(player().Play("Play", "C_ArchivLister"));
    EXPECT_TRUE(jobs().empty());
    EXPECT_TRUE(wrote("TO_Title:SetText=Song 0"));
    EXPECT_FALSE(player().job_sent);
    EXPECT_TRUE(now_playing().current_song_path.empty());

    manager().get_control("Script", "PY_Options");
    EXPECT_TRUE(player().Play("Play", "C_ArchivLister"));
    // Once the options script exists the job goes out as number 2, since 1 was used above.
    EXPECT_EQ(jobs(), std::vector<std::string>{file_job(2, "C:\\C_ArchivLister\\Song0.mp3")});
}

TEST_F(player_play, a_path_holding_a_line_break_never_reaches_the_engine) {
    // The \r would split the job into extra lines, so the path is refused before any job or state
    // is written.
    song_lister_stand_in::contents()["C_ArchivLister"] = {{{{"FullPath", "C:\\a.mp3\rcommand\rstop"}}}, {0}};
    manager().get_control("ArchivLister", "C_ArchivLister");
    EXPECT_FALSE(player().Play("Play", "C_ArchivLister"));
    EXPECT_TRUE(jobs().empty());
    EXPECT_FALSE(player().job_sent);
    EXPECT_TRUE(player().get("PlayingFile").empty());
}

TEST_F(player_play, play_model_plays_an_entry_by_its_index) {
    const struct {
        const char* value;
        bool result;
        const char* path;  // "" when no job is expected
    } rows[] = {
        {"C_ArchivLister.2", true, "C:\\C_ArchivLister\\Song2.mp3"},
        {"C_ArchivLister.1.more", true, "C:\\C_ArchivLister\\Song1.mp3"},
        {"C_ArchivLister", false, ""},
        {"C_Missing.0", false, ""},
        {"C_ArchivLister.9", false, ""},
    };
    fill("C_ArchivLister", 3, {0});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        writes().clear();
        reset_job_counter();
        EXPECT_EQ(player().PlayModel("PlayModel", row.value), row.result);
        EXPECT_TRUE(wrote("PY_Player:Play=true"));
        EXPECT_FALSE(wrote("PY_Player:FindNextSong=true"));
        const auto sent = jobs();
        if (*row.path) {
            EXPECT_EQ(sent, std::vector<std::string>{file_job(1, row.path)});
            EXPECT_EQ(player().get("PlayingLister"), "C_ArchivLister");
        } else {
            EXPECT_TRUE(sent.empty());
        }
    }
}

TEST_F(player_play, play_model_offers_a_playlist_entry_to_the_script_by_its_index) {
    script_stand_in::takes_over() = "PlayFade";
    fill("C_PlaylistFileLister", 5);
    // A playlist entry goes to the script by its index as a fade offer, and the claimed request
    // sends no job.
    EXPECT_TRUE(player().PlayModel("PlayModel", "C_PlaylistFileLister.3"));
    EXPECT_TRUE(wrote("PY_Player:PlayFadeNr=3"));
    EXPECT_TRUE(jobs().empty());
}

// A fade list the script plays after a Stop must still go on with the next entry when it ends,
// as a song the hub sent itself does; PlaySingle alone ends with its song.
TEST_F(player_play, a_fade_list_the_script_takes_over_after_a_stop_goes_on_unless_single) {
    script_stand_in::takes_over() = "PlayFade";
    fill("C_PlaylistFileLister", 5, {2});
    const struct {
        const char* what;
        std::function<bool(PlayerCommand&)> request;
        bool goes_on;
    } rows[] = {
        {"Play", [](PlayerCommand& p) { return p.Play("Play", "C_PlaylistFileLister"); }, true},
        {"PlayList", [](PlayerCommand& p) { return p.PlayList("PlayList", "C_PlaylistFileLister"); }, true},
        {"PlayModel", [](PlayerCommand& p) { return p.PlayModel("PlayModel", "C_PlaylistFileLister.3"); }, true},
        {"PlaySingle", [](PlayerCommand& p) { return p.PlaySingle("PlaySingle", "C_PlaylistFileLister"); }, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Stop clears the continue flag, so each row starts from false.
        EXPECT_TRUE(player().Stop("Stop", "true"));
        ASSERT_FALSE(player().continue_flag);
        // Drops the jobs Stop sent, so the empty check sees only the request's.
        drain_jobs();

        EXPECT_TRUE(row.request(player()));

        EXPECT_TRUE(jobs().empty());
        EXPECT_EQ(player().continue_flag, row.goes_on);
    }
}

}  // namespace
}  // namespace orvix::test

// Files handed over by the shell, the hand-over to the wave editor and the file dialogs.
#include <algorithm>
#include <filesystem>
#include <functional>

#include "core/play_state.h"
#include "core/process_values.h"
#include "core/string_utils.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "tests/playback/player_fixture.h"

namespace orvix::test {
namespace {

// The stand-ins the hand-overs write to, each with an entry.
const char* const stand_ins =
    "(ExplorerTree\n(C_Explorer\n.X = 0\n)\n)\n"
    "(Button\n(B_Files\n.X = 0\n)\n)\n"
    "(ButtonBar\n(BBAR_Outlook\n.X = 0\n)\n)\n"
    "(Bitmap\n(TO_Title\n.X = 0\n)\n)\n"
    "(Script\n(PY_SzeneSwitcher\n.X = 0\n)\n(PY_EditSzene\n.X = 0\n)\n)\n"
    "(ArchivLister\n(C_ArchivLister\n.X = 0\n)\n)\n"
    "(Texte\n(T_Texte\n.ArchivPathDialog.Text = Choose the archive\n)\n)\n"
    "(Window\n(W_MainScreen\n.X = 0\n)\n)\n";

// Fixture that turns every control class named in stand_ins into a recorder, so each hand-over can
// be checked as the "Name:Property=value" lines that writes() collects.
class shell_test : public player_test {
protected:
    void SetUp() override {
        player_test::SetUp();
        recorder::bound().insert(recorder::bound().end(), {"Execute", "LoadFile"});
        load(stand_ins, "stand_ins.db");
        // Drains the dialogs shown so far, so that dialogs_ask_what_their_callers_want counts only
        // its own three.
        platform::take_shown_dialogs();
    }
    void TearDown() override {
        // Drains again so that a dialog shown by this test does not show up in the next one.
        platform::take_shown_dialogs();
        player_test::TearDown();
    }
    // The options script, live, with its CD play mode.
    void options(const std::string& play_mode) {
        // A one-control database whose Option.Radio.Play holds play_mode; the CD test changes that
        // value per row on the live control.
        load("(Script\n(PY_Options\n.Option.Radio.Play = " + play_mode + "\n)\n)\n", "options.db");
        // In a helper an ASSERT ends only options() and not the calling test, so a test that goes
        // on without the script fails on its own checks.
        ASSERT_NE(manager().get_control("Script", "PY_Options"), nullptr);
    }
    // Matches a whole written line exactly; where only a control's prefix matters, the tests use
    // rfind(prefix, 0) instead.
    bool written(const std::string& line) const {
        return std::find(writes().begin(), writes().end(), line) != writes().end();
    }
    // The job text the engine is expected to get, e.g. job(1, "play\rfile000\rX\r") gives
    // "#Anfang#\rAuftragsnummer\r1\rcommand\rplay\rfile000\rX\r#Ende#".
    static std::string job(int number, const std::string& lines) {
        return "#Anfang#\rAuftragsnummer\r" + std::to_string(number) + "\rcommand\r" + lines + "#Ende#";
    }

    // One override for each of the eight classes in stand_ins, kept as members so that they hold
    // for the whole test.
    class_override classes_[8] = {{"ExplorerTree", &make_control<recorder>}, {"Button", &make_control<recorder>},
                                  {"ButtonBar", &make_control<recorder>},    {"Bitmap", &make_control<recorder>},
                                  {"Script", &make_control<recorder>},       {"ArchivLister", &make_control<recorder>},
                                  {"Texte", &make_control<recorder>},        {"Window", &make_control<recorder>}};
};

TEST_F(shell_test, a_song_plays_by_its_long_path_and_shows_in_the_explorer) {
    options("digital");
    folder.write("music/Song.MP3", "x");
    std::filesystem::create_directories(folder.path() / "music" / "sub");
    // A roundabout path comes back in its long, clean form.
    const std::string handed = platform::from_native((folder.path() / "music/sub/../Song.MP3").string());
    const std::string path = platform::from_native((folder.path() / "music/Song.MP3").string());
    // PlayingFile and the now-playing state keep the lower-cased path, while the job keeps the
    // path in its own case.
    std::string lower = path;
    to_lower(lower);
    // The explorer is sent the song's folder with forward slashes, e.g. "C:\x\music\Song.MP3"
    // becomes "C:/x/music".
    std::string slashed = path.substr(0, path.rfind('\\'));
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    PlayerCommand& p = player();

    command("PlayShell", handed);

    EXPECT_EQ(jobs(), std::vector<std::string>{job(1, "play\rfile000\r" + path + "\r")});
    EXPECT_TRUE(written("C_Explorer:Goto=" + slashed));
    EXPECT_TRUE(written("B_Files:State=Aktiv"));
    EXPECT_TRUE(written("BBAR_Outlook:Active=0"));
    EXPECT_TRUE(written("TO_Title:SetText=Song.MP3"));
    // A song handed over by the shell belongs to no lister, so PlayingLister is "-" and the lister
    // name in the now-playing state stays empty.
    EXPECT_EQ(p.get("PlayingFile"), lower);
    EXPECT_EQ(p.get("PlayingLister"), "-");
    EXPECT_EQ(p.get("PlayFade"), "false");
    EXPECT_EQ(now_playing().current_song_path, lower);
    // Kept as sent, for a restarted engine to take the song up again.
    EXPECT_EQ(p.playing_job_lines, "command\rplay\rfile000\r" + path + "\r");
    EXPECT_EQ(p.playing_job_path, lower);
    EXPECT_TRUE(now_playing().current_song_lister.empty());
    // job_sent marks a play job as sent and not yet reported by the engine; continue_flag stays
    // false for a single song handed over.
    EXPECT_TRUE(p.job_sent);
    EXPECT_FALSE(p.continue_flag);
}

TEST_F(shell_test, a_cd_track_plays_by_drive_letter_and_track_number) {
    struct row {
        const char* mode;
        const char* path;
        const char* lines;
    };
    const row rows[] = {
        {"analog", "D:\\Track03.cda", "play_audio_cd_analog\rD\r3\r"},
        {"Analog", "D:\\Track03.CDA", "play_audio_cd_digital\rD\r3\r"},
        {"", "e:\\Track12.cda", "play_audio_cd_digital\re\r12\r"},
        // The digits of a disc title are no part of the number.
        {"", "E:\\(Song 2)Track05.cda", "play_audio_cd_digital\rE\r5\r"},
    };
    options("digital");
    PlayerCommand& p = player();
    for (const row& r : rows) {
        SCOPED_TRACE(r.path);
        // The mode is changed on the control that is already live, so all rows share one options
        // script.
        manager().find_control("PY_Options")->set_path("Option.Radio.Play", r.mode);
        // Resetting the counter lets every row expect job number 1.
        reset_job_counter();
        command("PlayShell", r.path);
        EXPECT_EQ(jobs(), std::vector<std::string>{job(1, r.lines)});
        // The track number stands for the song from here on.
        const std::string track = PlayerCommand::track_number(r.path);
        EXPECT_EQ(p.get("PlayingFile"), track);
        EXPECT_EQ(now_playing().current_song_path, track);
    }
}

TEST_F(shell_test, other_texts_play_nothing) {
    options("digital");
    struct row {
        const char* value;
        // The contrast is the next test, where a dropped job still uses up number 1 and the next
        // number is 2.
        int next_number;  // a number is taken once the explorer was told
    };
    const row rows[] = {{"hello", 1},
                        {"C:\\music\\a.ogg", 1},
                        {"", 1},
                        {"C:\\my.folder\\song", 1},
                        // A line end in the path would become lines of the job: the name
                        // is refused as no playlist can hold it, before any job.
                        {"C:\\music\\a\rstop\r.mp3", 1}};
    PlayerCommand& p = player();
    for (const row& r : rows) {
        SCOPED_TRACE(r.value);
        reset_job_counter();
        recorder::log().clear();
        // Called directly, unlike the command() helper, so that the refusal can be seen in its
        // return value.
        EXPECT_FALSE(p.PlayShell("PlayShell", r.value));
        EXPECT_TRUE(jobs().empty());
        EXPECT_EQ(next_job_number(), r.next_number);
        // A title write would mean the text got as far as being shown as a song.
        EXPECT_FALSE(std::any_of(writes().begin(), writes().end(),
                                 [](const std::string& w) { return w.rfind("TO_Title:", 0) == 0; }));
        EXPECT_TRUE(p.get("PlayingFile").empty());
        EXPECT_FALSE(p.job_sent);
    }
}

// options() is never called, so PY_Options is not live: the job number is taken, yet no job
// reaches the engine and job_sent stays false.
TEST_F(shell_test, without_the_options_script_the_job_is_dropped_but_its_number_used) {
    PlayerCommand& p = player();
    EXPECT_FALSE(p.PlayShell("PlayShell", "C:\\music\\a.mp3"));
    EXPECT_TRUE(jobs().empty());
    EXPECT_EQ(next_job_number(), 2);
    EXPECT_FALSE(p.job_sent);
}

TEST_F(shell_test, a_playlist_goes_to_the_playlist_and_not_to_the_explorer) {
    options("digital");
    PlayerCommand& p = player();
    // The extension is upper case, so telling a playlist apart does not depend on case; no job is
    // checked here, only that the explorer is left alone.
    EXPECT_TRUE(p.PlayShell("PlayShell", "C:\\lists\\My.M3U"));
    EXPECT_FALSE(std::any_of(writes().begin(), writes().end(),
                             [](const std::string& w) { return w.rfind("C_Explorer:", 0) == 0; }));
    EXPECT_EQ(p.get("PlayFade"), "false");
}

// A stream reaches the engine as it was given, never as a cleaned path, and opens no folder.
TEST_F(shell_test, a_stream_plays_by_its_url_as_given) {
    options("digital");
    PlayerCommand& p = player();
    // One URL has a numeric host and a port, the other only a path, and both must reach the engine
    // unchanged.
    for (const char* url : {"http://127.0.0.1:8000/x.mp3", "http://radio.example/live"}) {
        SCOPED_TRACE(url);
        reset_job_counter();
        recorder::log().clear();
        EXPECT_TRUE(p.PlayShell("PlayShell", url));
        // A stream is sent with "playhttp" where a file gets "play", and its URL keeps its case,
        // unlike the lower-cased PlayingFile of a file.
        EXPECT_EQ(jobs(), std::vector<std::string>{job(1, std::string("playhttp\rfile000\r") + url + "\r")});
        EXPECT_FALSE(std::any_of(writes().begin(), writes().end(),
                                 [](const std::string& w) { return w.rfind("C_Explorer:", 0) == 0; }));
        EXPECT_EQ(p.get("PlayingFile"), url);
        EXPECT_TRUE(now_playing().current_song_is_stream);
    }
}

TEST_F(shell_test, a_utf8_playlist_goes_to_the_playlist_too) {
    options("digital");
    // The list opens with a byte order mark and an #EXTM3U header, and names its one song relative
    // to its own folder.
    folder.write("lists/mix.m3u8", "\xEF\xBB\xBF#EXTM3U\nsong.wav\n");
    PlayerCommand& p = player();
    EXPECT_TRUE(p.PlayShell("PlayShell", platform::from_native((folder.path() / "lists/mix.m3u8").string())));
    EXPECT_FALSE(std::any_of(writes().begin(), writes().end(),
                             [](const std::string& w) { return w.rfind("C_Explorer:", 0) == 0; }));
    // The working copy names the song below the list's own folder by its native path.
    EXPECT_NE(read_file(folder.path() / "temp.m3u").find("\r\n" + (folder.path() / "lists/song.wav").string() + "\r\n"),
              std::string::npos)
        << read_file(folder.path() / "temp.m3u");
}

TEST_F(shell_test, wave_edit_hands_the_chosen_file_to_the_editor_scene) {
    // Stands in for the first drag-and-drop entry of the lister, given with forward slashes and a
    // doubled separator.
    recorder::answers()["C_ArchivLister.DragDrop.FullPath.0"] = "C:/music//a.wav";
    PlayerCommand& p = player();
    // The editor's command line goes to standard output, so it is captured for the check below.
    testing::internal::CaptureStdout();
    // No permission is needed: the value only names the source.
    EXPECT_TRUE(p.WaveEdit("WaveEdit", "ArchivLister.C_ArchivLister"));
    // The path comes out with backslashes and the doubled separator folded, so "C:/music//a.wav"
    // becomes "C:\music\a.wav".
    EXPECT_NE(testing::internal::GetCapturedStdout().find("edit C:\\music\\a.wav\n"), std::string::npos);
    // Editor.Reload holds the lister's name, the part of the value after the dot.
    EXPECT_EQ(p.get_path("Editor.Reload"), "C_ArchivLister");
    // The scene switch is written before the file is loaded into the edit scene.
    EXPECT_TRUE(written("PY_SzeneSwitcher:Execute=S_Edit"));
    EXPECT_TRUE(written("PY_EditSzene:LoadFile=C:\\music\\a.wav"));
}

TEST_F(shell_test, wave_edit_without_a_chosen_entry_opens_nothing) {
    recorder::answers()["C_ArchivLister.DragDrop.FullPath.0"] = "";
    PlayerCommand& p = player();
    // With an empty entry the call fails, and so does a value like "nothing", which has no
    // "class.name" form.
    EXPECT_FALSE(p.WaveEdit("WaveEdit", "ArchivLister.C_ArchivLister"));
    EXPECT_FALSE(p.WaveEdit("WaveEdit", "nothing"));
    EXPECT_TRUE(p.get_path("Editor.Reload").empty());
    EXPECT_FALSE(std::any_of(writes().begin(), writes().end(),
                             [](const std::string& w) { return w.rfind("PY_", 0) == 0; }));
}

TEST_F(shell_test, dialogs_ask_what_their_callers_want) {
    PlayerCommand& p = player();
    // One answer is queued for each of the three dialogs, taken in the order they are shown.
    for (int i = 0; i < 3; ++i) platform::push_dialog_answer({"C:\\chosen\\x", {}});
    EXPECT_EQ(p.save_file_dialog(p.get_gc(), "C:/lists//old", "", "Playlist", "*.m3u"), "C:\\chosen\\x");
    EXPECT_EQ(p.open_file_dialog(p.get_gc(), "", "Bitmap", "*.bmp"), "C:\\chosen\\x");
    EXPECT_EQ(p.browse_for_folder(p.get_gc()), "C:\\chosen\\x");

    const auto shown = platform::take_shown_dialogs();
    ASSERT_EQ(shown.size(), 3u);
    const auto& save = shown[0];
    EXPECT_EQ(save.kind, platform::dialog_kind::save_file);
    // The save dialog's folder "C:/lists//old" arrives with backslashes and its doubled separator
    // folded.
    EXPECT_EQ(save.initial_folder, "C:\\lists\\old");
    ASSERT_EQ(save.filters.size(), 1u);
    EXPECT_EQ(save.filters[0].name, "Playlist");
    EXPECT_EQ(save.filters[0].pattern, "*.m3u");
    EXPECT_TRUE(save.ask_overwrite);
    const auto& open = shown[1];
    EXPECT_EQ(open.kind, platform::dialog_kind::open_file);
    EXPECT_TRUE(open.initial_folder.empty());
    ASSERT_EQ(open.filters.size(), 1u);
    EXPECT_EQ(open.filters[0].pattern, "*.bmp");
    EXPECT_TRUE(open.must_exist);
    const auto& browse = shown[2];
    EXPECT_EQ(browse.kind, platform::dialog_kind::folder);
    // The folder dialog takes its title from T_Texte's ArchivPathDialog.Text in stand_ins.
    EXPECT_EQ(browse.title, "Choose the archive");
    EXPECT_TRUE(browse.folders_only);
}

TEST_F(shell_test, a_dialog_blocks_events_and_keeps_the_current_folder) {
    PlayerCommand& p = player();
    std::filesystem::create_directories(folder.path() / "elsewhere");
    const auto before = std::filesystem::current_path();
    // The three dialogs are wrapped as callables so that the same checks run on each of them.
    std::function<std::string()> dialogs[] = {
        [&] { return p.save_file_dialog(p.get_gc(), "", "a", "Playlist", "*.m3u"); },
        [&] { return p.open_file_dialog(p.get_gc(), "", "Bitmap", "*.bmp"); },
        [&] { return p.browse_for_folder(p.get_gc()); },
    };
    for (auto& show : dialogs) {
        bool blocked = false;
        // The user wanders to another folder and cancels.
        platform::push_dialog_answer({std::nullopt, [&] {
                                          blocked = dispatch_blocked;
                                          std::filesystem::current_path(folder.path() / "elsewhere");
                                      }});
        // A cancelled dialog returns the empty string.
        EXPECT_EQ(show(), "");
        EXPECT_TRUE(blocked);
        // Once the dialog has returned, dispatch is allowed again and the working directory is
        // back where it was.
        EXPECT_FALSE(dispatch_blocked);
        EXPECT_EQ(std::filesystem::current_path(), before);
    }
}

}  // namespace
}  // namespace orvix::test

// The hub after the watchdog has started the engine again: the song that was playing is sent
// again and, once the new engine plays it, sought back to where it was (and paused again
// when it was held); a stream starts again, a fade list's entry plays on as a plain song,
// and nothing else is started.
#include <gmock/gmock.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/engine_processes.h"
#include "tests/playback/player_fixture.h"

namespace orvix::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

const char* const skin =
    "(Bitmap\n(TO_Time\n.Window = W_MainScreen\n)\n(TO_Title\n.Window = W_MainScreen\n)\n)\n"
    "(MultiBitmap\n(MBM_POSITION\n.Window = W_MainScreen\n)\n)\n"
    "(Script\n(PY_Player\n.Window = W_MainScreen\n)\n)\n";

// A full status with its length (field 10); the job taken last (field 1) is the song's own, as
// after a play job, and 0 for an engine that has taken none.
std::string full_status(const std::string& state, int progress, int time_ms, const std::string& key, int length_ms) {
    const std::string taken = key.empty() ? "0" : std::isdigit(static_cast<unsigned char>(key[0])) ? key : "1";
    return "#technik\r" + taken + "\r" + state + "\r3\r" + std::to_string(progress) + "\r5\r" + std::to_string(time_ms) + "\r7\r" +
           key + "\r9\r" + std::to_string(length_ms) + "\r11\r\r13\r\r\r\r";
}

class player_restart : public player_test {
protected:
    void SetUp() override {
        player_test::SetUp();
        load(skin, "skin.db");
        testing::internal::CaptureStdout();  // the restart's own line
    }
    void TearDown() override {
        testing::internal::GetCapturedStdout();
        player_test::TearDown();
    }
    bool tick(const std::string& text) {
        status(text);
        auto e = base::make<base::commandevent>();
        e.command = "timer";
        return player().on_command(e);
    }
    // Jobs are numbered on through a run: the song's own job came before those sent later.
    static void jobs_numbered_past(int key) {
        while (next_job_number() <= key) take_job_number();
    }
    // The watchdog's restart of technik; the program folder holds no engine, so none starts.
    static void engine_restarted() { restart_technik_1_clearing(0); }

    class_override bitmaps{"Bitmap", &make_control<recorder>};
    class_override sliders{"MultiBitmap", &make_control<recorder>};
    class_override scripts{"Script", &make_control<recorder>};
};

struct restart_row {
    const char* what;
    const char* state;      // of the last status before the engine went missing
    int progress, time_ms, length_ms;
    const char* key;
    bool fade;              // the song is an entry of the script's fade list
    const char* job_lines;  // the play job the hub sent for it ("" for none)
    const char* job_path;   // the path that job was sent for
    const char* playing;    // the song shown as playing (a fade list's entry: its tick sets it)
    const char* resent;     // the job sent after the restart ("" for none)
    bool held;              // paused again once it plays, before the seek
    const char* seek;       // the seek once it plays ("" for none)
};

const restart_row rows[] = {
    {"a file at 3 of 10 seconds", "play", 300, 3000, 10000, "5", false, "command\rplay\rfile000\rC:\\Music\\Long.WAV\r",
     "c:\\music\\long.wav", "c:\\music\\long.wav", "command\rplay\rfile000\rC:\\Music\\Long.WAV\r", false,
     "command\rseek\r300\rdummy\r"},
    {"a CD track at its 2 of 8 seconds", "play", 250, 2000, 8000, "6", false, "command\rplay_audio_cd_digital\rD\r7\r",
     "d:\\track07.cda", "d:\\track07.cda", "command\rplay_audio_cd_digital\rD\r7\r", false,
     "command\rseek\r250\rdummy\r"},
    {"a file just begun", "play", 0, 0, 10000, "7", false, "command\rplay\rfile000\rC:\\A.wav\r", "c:\\a.wav",
     "c:\\a.wav", "command\rplay\rfile000\rC:\\A.wav\r", false, ""},
    {"a stream starts again", "play", 0, 65000, 0, "8", false,
     "command\rplayhttp\rfile000\rhttp://radio.example/Live\r", "http://radio.example/live",
     "http://radio.example/live", "command\rplayhttp\rfile000\rhttp://radio.example/Live\r", false, ""},
    {"a fade list entry plays on alone", "play", 500, 4000, 8000, "f3", true, "", "", "",
     "command\rplay\rfile000\rC:\\Music\\Fade.WAV\r", false, "command\rseek\r500\rdummy\r"},
    {"a song that had ended", "play", 1000, 10000, 10000, "9", false, "command\rplay\rfile000\rC:\\A.wav\r",
     "c:\\a.wav", "c:\\a.wav", "", false, ""},
    {"a song the user holds is held again at its place", "pause", 400, 4000, 10000, "10", false,
     "command\rplay\rfile000\rC:\\A.wav\r", "c:\\a.wav", "c:\\a.wav", "command\rplay\rfile000\rC:\\A.wav\r", true,
     "command\rseek\r400\rdummy\r"},
    {"a song started another way", "play", 400, 4000, 10000, "11", false, "command\rplay\rfile000\rC:\\A.wav\r",
     "c:\\other.wav", "c:\\a.wav", "", false, ""},
};

TEST_F(player_restart, the_song_that_played_starts_again_where_it_was) {
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        now_playing() = {};
        jobs_numbered_past(std::atoi(r.key));
        PlayerCommand& p = player();
        p.set("PlayFade", r.fade ? "true" : "false");
        p.set_path("PlayFadeList.f3.Name", "Fade");
        p.set_path("PlayFadeList.f3.FullPath", "C:\\Music\\Fade.WAV");
        p.playing_job_lines = r.job_lines;
        p.playing_job_path = r.job_path;
        p.resume_key.clear();
        p.continue_flag = true;
        now_playing().current_song_path = r.playing;
        p.set("PlayingFile", now_playing().current_song_path);
        tick(full_status(r.state, r.progress, r.time_ms, r.key, r.length_ms));
        const std::string playing = p.get("PlayingFile");
        drain_jobs();

        // The new engine's first status is read on the tick that sees the restart.
        engine_restarted();
        const int number = next_job_number();
        tick(full_status("stop", 0, 0, "", 0));
        if (std::string(r.resent).empty()) {
            EXPECT_THAT(jobs(), IsEmpty());
            continue;
        }
        EXPECT_THAT(jobs(), ElementsAre(engine_job_text(number, r.resent)));
        EXPECT_EQ(p.get("PlayingFile"), playing);
        if (r.fade) {
            EXPECT_EQ(p.get("PlayFade"), "false");
        }
        // The dead engine's last status is still there, then the new engine's empty one
        // until it reads the job: the song stays the playing one.
        tick(full_status(r.state, r.progress, r.time_ms, r.key, r.length_ms));
        tick(full_status("stop", 0, 0, "", 0));
        EXPECT_EQ(p.get("PlayingFile"), playing);
        EXPECT_THAT(jobs(), IsEmpty());

        // It plays from the start; a held song is paused again, the seek follows once, then
        // the song goes on (or stays held) as any.
        tick(full_status("play", 0, 0, std::to_string(number), r.length_ms));
        std::vector<std::string> expected;
        if (r.held) expected.push_back(engine_job_text(number + 1, "command\rpause\rdummy\rdummy\r"));
        if (*r.seek) expected.push_back(engine_job_text(number + 1 + (r.held ? 1 : 0), r.seek));
        EXPECT_EQ(jobs(), expected);
        tick(full_status(r.held ? "pause" : "play", r.held ? r.progress : 1, r.held ? r.time_ms : 10,
                         std::to_string(number), r.length_ms));
        EXPECT_THAT(jobs(), IsEmpty());
        EXPECT_EQ(p.get("PlayingFile"), playing);
        EXPECT_EQ(now_playing().song_paused, r.held);
    }
}

TEST_F(player_restart, a_second_restart_before_the_song_plays_sends_it_again_to_the_same_place) {
    jobs_numbered_past(3);
    PlayerCommand& p = player();
    const std::string lines = "command\rplay\rfile000\rC:\\Music\\Long.WAV\r";
    p.playing_job_lines = lines;
    p.playing_job_path = now_playing().current_song_path = "c:\\music\\long.wav";
    p.set("PlayingFile", now_playing().current_song_path);
    tick(full_status("play", 600, 6000, "3", 10000));
    drain_jobs();

    engine_restarted();
    tick(full_status("stop", 0, 0, "", 0));
    drain_jobs();
    engine_restarted();
    const int number = next_job_number();
    tick(full_status("stop", 0, 0, "", 0));
    EXPECT_THAT(jobs(), ElementsAre(engine_job_text(number, lines)));
    tick(full_status("play", 0, 0, std::to_string(number), 10000));
    EXPECT_THAT(jobs(), ElementsAre(engine_job_text(number + 1, "command\rseek\r600\rdummy\r")));

    // A Stop meanwhile: the next restart starts nothing.
    p.Stop("Stop", "");
    drain_jobs();
    engine_restarted();
    tick(full_status("stop", 0, 0, "", 0));
    EXPECT_THAT(jobs(), IsEmpty());
    EXPECT_EQ(p.get("PlayingFile"), "-");
}

}  // namespace
}  // namespace orvix::test

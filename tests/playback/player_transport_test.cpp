// Transport commands and radio streams: the jobs they send and the state Stop resets.
#include <gmock/gmock.h>

#include "tests/playback/player_fixture.h"

namespace orvix::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The skin database loaded in SetUp, with one bitmap, one multi-bitmap, two buttons and one
// script, all on W_MainScreen. Their names are the targets in the expected writes, such as
// "MBM_POSITION:StepTo=0".
const char* const skin =
    "(Bitmap\n(BM_NOTHING\n.Window = W_MainScreen\n)\n)\n"
    "(MultiBitmap\n(MBM_POSITION\n.Window = W_MainScreen\n)\n)\n"
    "(Button\n(B_Pause\n.Window = W_MainScreen\n)\n(B_Radio1\n.Window = W_MainScreen\n)\n)\n"
    "(Script\n(PY_Player\n.Window = W_MainScreen\n)\n)\n";

// The type and name pairs created in SetUp before the writes are cleared. B_Radio1 is not among
// them, so the radio-button test creates it itself and clears the writes again.
const std::pair<const char*, const char*> stand_ins[] = {
    {"Bitmap", "BM_NOTHING"}, {"MultiBitmap", "MBM_POSITION"}, {"Button", "B_Pause"}, {"Script", "PY_Player"}};

class player_transport : public player_test {
protected:
    void SetUp() override {
        player_test::SetUp();
        load(skin, "skin.db");
        player();
        for (const auto& [typ, name] : stand_ins) manager().get_control(typ, name);
        // Clears what creating the player and controls left behind. After this, the first job a
        // test sends carries number 1, as the Stop and radio tests expect.
        writes().clear();
        drain_jobs();
    }
    // The job text `lines` would have under the next job number.
    static std::string next_job(const std::string& lines) { return engine_job_text(next_job_number(), lines); }

    // Each override builds controls of its type as a recorder, which is what makes writes() list
    // "name:Property=value" strings. As members, they exist before SetUp creates any control.
    class_override bitmaps{"Bitmap", &make_control<recorder>};
    class_override sliders{"MultiBitmap", &make_control<recorder>};
    class_override buttons{"Button", &make_control<recorder>};
    class_override scripts{"Script", &make_control<recorder>};
};

TEST_F(player_transport, each_command_sends_its_job_under_the_next_job_number) {
    struct row {
        const char* command;
        const char* value;
        const char* lines;
    };
    // SetPitch keeps the integer part, toward zero: 2.9 gives 2 and -3.7 gives -3. 1e30 is held at
    // 2147483647, and a non-number such as "fast" gives 0. ResetJog ignores its value and sends
    // 500. Cancel sends a bare stop, while Stop adds two dummy lines.
    const row rows[] = {
        {"Seek", "500", "command\rseek\r500\rdummy\r"},
        {"SetPitch", "2.9", "command\raudio\rpitch\r2\r"},
        {"SetPitch", "12.7", "command\raudio\rpitch\r12\r"},
        {"SetPitch", "-3.7", "command\raudio\rpitch\r-3\r"},
        {"SetPitch", "1e30", "command\raudio\rpitch\r2147483647\r"},
        {"SetPitch", "fast", "command\raudio\rpitch\r0\r"},
        {"SetJog", "620", "command\raudio\rjog\r620\r"},
        {"SetJog", "-40", "command\raudio\rjog\r-40\r"},
        {"ResetJog", "77", "command\raudio\rjog\r500\r"},
        {"Cancel", "true", "command\rstop\r"},
        {"Stop", "true", "command\rstop\rdummy\rdummy\r"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.command) + " " + r.value);
        // Built before the command runs, so it uses the number the command is about to take.
        const std::string expected = next_job(r.lines);
        command(r.command, r.value);
        // Each row must leave exactly one job.
        EXPECT_THAT(jobs(), ElementsAre(expected));
    }
}

// Job lines are separated by CR, so a value holding CR or LF is refused whole. The second value is
// built with an explicit length of 3 to hold "5\n0".
TEST_F(player_transport, a_seek_position_holding_a_line_break_never_reaches_the_engine) {
    command("Seek", "500\rcommand\rstop");
    command("Seek", std::string("5\n0", 3));
    EXPECT_THAT(jobs(), IsEmpty());
}

TEST_F(player_transport, stop_resets_the_player_and_sends_the_stop_job) {
    PlayerCommand& p = player();
    p.continue_flag = true;
    p.set("PlayFade", "true");
    p.set("PlayingFile", "c:\\a.mp3");
    p.set("PlayingLister", "C_ArchivLister");
    now_playing().current_song_lister = "C_ArchivLister";
    now_playing().current_song_path = "c:\\a.mp3";
    now_playing().song_playing = true;

    // Stop returns true and makes three writes in order: the script's Stop, the position slider to
    // 0, and the pause button to Passiv.
    EXPECT_TRUE(p.Stop("Stop", "true"));
    EXPECT_THAT(writes(), ElementsAre("PY_Player:Stop=true", "MBM_POSITION:StepTo=0", "B_Pause:State=Passiv"));
    EXPECT_THAT(jobs(), ElementsAre(engine_job_text(1, "command\rstop\rdummy\rdummy\r")));
    EXPECT_FALSE(p.continue_flag);
    // Flags reset to "false", and the file and lister fields reset to "-". The now-playing lister
    // and path are emptied instead.
    EXPECT_EQ(p.get("PlayFade"), "false");
    EXPECT_EQ(p.get("PlayingFile"), "-");
    EXPECT_EQ(p.get("PlayingLister"), "-");
    EXPECT_EQ(now_playing().current_song_lister, "");
    EXPECT_EQ(now_playing().current_song_path, "");
    EXPECT_TRUE(now_playing().song_playing) << "follows the engine's next status, not Stop";
}

TEST_F(player_transport, seeking_by_a_step_stays_inside_the_song_and_needs_a_playing_song) {
    struct row {
        bool playing;
        int progress;
        bool forward;
        const char* target;  // "" when nothing is sent
    };
    // The step is 50 on a 0 to 1000 scale. From 500 it goes to 550 or 450. From 980 forward it
    // stops at 1000, from 30 back it stops at 0, and at 1000 forward it stays at 1000. Rows that
    // are not playing send nothing.
    const row rows[] = {
        {true, 500, true, "550"}, {true, 500, false, "450"}, {true, 980, true, "1000"},
        {true, 30, false, "0"},   {true, 1000, true, "1000"}, {false, 500, true, ""},
        {false, 500, false, ""},
    };
    PlayerCommand& p = player();
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.progress) + (r.forward ? " forward" : " back") +
                     (r.playing ? "" : " stopped"));
        now_playing().song_playing = r.playing;
        now_playing().song_progress = r.progress;
        // Built before the call and for every row, but checked only for rows that are playing.
        const std::string expected = next_job(std::string("command\rseek\r") + r.target + "\rdummy\r");
        const bool sent = r.forward ? p.SeekForward("SeekForward", "true") : p.SeekBack("SeekBack", "true");
        // The return value tells whether a seek job was sent.
        EXPECT_EQ(sent, r.playing);
        if (r.playing)
            EXPECT_THAT(jobs(), ElementsAre(expected));
        else
            EXPECT_THAT(jobs(), IsEmpty());
    }
}

TEST_F(player_transport, set_volume_sets_the_output_volume_and_sends_no_job) {
    // SetVolume changes the output volume directly: "37" gives 37 and a non-number gives 0.
    // Neither sends an engine job.
    command("SetVolume", "37");
    EXPECT_EQ(GetVol(), 37);
    command("SetVolume", "loud");
    EXPECT_EQ(GetVol(), 0);
    EXPECT_THAT(jobs(), IsEmpty());
}

TEST_F(player_transport, a_radio_button_stops_the_song_selects_itself_and_starts_the_stream) {
    control* button = manager().get_control("Button", "B_Radio1");
    ASSERT_NE(button, nullptr);
    writes().clear();
    // The call goes through the button control. It stops first, with job 1 and the same three
    // writes as Stop. It then shows STARTING, marks the button Aktiv, shows CONNECTING and sends
    // play_radio as job 2.
    button->call("PlayerCommand", "PC_PlayerCommand", "StartRadio", "http://radio.example/live");
    EXPECT_THAT(jobs(), ElementsAre(engine_job_text(1, "command\rstop\rdummy\rdummy\r"),
                                    engine_job_text(2, "command\rplay_radio\rhttp://radio.example/live\rdummy\r")));
    EXPECT_EQ(player().get("SelectedRadio"), "B_Radio1");
    EXPECT_THAT(writes(), ElementsAre("PY_Player:Stop=true", "MBM_POSITION:StepTo=0", "B_Pause:State=Passiv",
                                      "BM_NOTHING:SetText=STARTING ", "B_Radio1:State=Aktiv",
                                      "BM_NOTHING:SetText=CONNECTING "));
    EXPECT_FALSE(player().continue_flag);
}

TEST_F(player_transport, a_radio_started_by_a_script_selects_no_button) {
    // Started by a command rather than a button, each StartRadio still sends a stop and then
    // play_radio, so two calls give jobs 1 to 4. SelectedRadio keeps its earlier value, and no
    // write names B_Radio1.
    player().set("SelectedRadio", "B_Radio1");
    command("StartRadio", "Radio One");
    command("StartRadio", "Radio Two");
    EXPECT_THAT(jobs(), ElementsAre(engine_job_text(1, "command\rstop\rdummy\rdummy\r"),
                                    engine_job_text(2, "command\rplay_radio\rRadio One\rdummy\r"),
                                    engine_job_text(3, "command\rstop\rdummy\rdummy\r"),
                                    engine_job_text(4, "command\rplay_radio\rRadio Two\rdummy\r")));
    EXPECT_EQ(player().get("SelectedRadio"), "B_Radio1");
    for (const auto& w : writes()) EXPECT_EQ(w.find("B_Radio1"), std::string::npos) << w;
}

TEST_F(player_transport, a_radio_value_holding_a_line_break_is_not_sent) {
    // The stop is still sent as job 1, but the play_radio job whose value holds CR is not.
    command("StartRadio", "Radio One\rcommand\rburniso");
    EXPECT_THAT(jobs(), ElementsAre(engine_job_text(1, "command\rstop\rdummy\rdummy\r")));
}

}  // namespace
}  // namespace orvix::test

// The hub following the engine on its window's timer: displays, end of song, fade-list
// titles, the stopped test, the play and pause buttons and the update question.
#include <gmock/gmock.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <optional>

#include "core/process_values.h"
#include "platform/message_box.h"
#include "platform/settings_trouble.h"
#include "tests/playback/player_fixture.h"

namespace orvix::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

// The controls the tick writes to, all stood in by recorders.
const char* const skin =
    "(Bitmap\n(TO_Time\n.Window = W_MainScreen\n)\n(TO_Title\n.Window = W_MainScreen\n)\n)\n"
    "(MultiBitmap\n(MBM_POSITION\n.Window = W_MainScreen\n)\n)\n"
    "(Button\n(B_Play\n.Window = W_MainScreen\n)\n(B_Pause\n.Window = W_MainScreen\n)\n)\n"
    "(Script\n(PY_Player\n.Window = W_MainScreen\n)\n)\n"
    "(Window\n(W_MainScreen\n.Title = main\n)\n)\n";

class player_status : public player_test {
protected:
    void SetUp() override {
        player_test::SetUp();
        update_available = false;
        run_update_at_exit = false;
        platform::take_shown_message_boxes();
        load(skin, "skin.db");
    }
    void TearDown() override {
        update_available = false;
        run_update_at_exit = false;
        player_test::TearDown();
    }
    // The hub with the given stand-ins live; their writes so far forgotten.
    PlayerCommand& hub(std::initializer_list<std::pair<const char*, const char*>> live = {}) {
        PlayerCommand& p = player();
        for (const auto& [typ, name] : live) manager().get_control(typ, name);
        writes().clear();
        drain_jobs();
        return p;
    }
    bool tick(const std::string& text) {
        status(text);
        auto e = base::make<base::commandevent>();
        e.command = "timer";
        return player().on_command(e);
    }
    bool tick_play(int progress, int ms = 0, const std::string& key = "k1") {
        return tick(status_text("play", progress, ms, key));
    }

    class_override bitmaps{"Bitmap", &make_control<recorder>};
    class_override sliders{"MultiBitmap", &make_control<recorder>};
    class_override buttons{"Button", &make_control<recorder>};
    class_override scripts{"Script", &make_control<recorder>};
    class_override windows{"Window", &make_control<recorder>};
};

TEST_F(player_status, shows_the_position_as_minutes_and_seconds_and_moves_the_slider) {
    hub({{"Bitmap", "TO_Time"}, {"MultiBitmap", "MBM_POSITION"}});
    struct row {
        int ms;
        const char* shown;
    };
    const row rows[] = {
        {7000, "00:07"}, {187000, "03:07"}, {3599999, "59:59"}, {4500000, "75:00"}, {6000000, "100:00"}, {999, "00:00"},
    };
    int progress = 10;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.shown);
        writes().clear();
        EXPECT_TRUE(tick_play(++progress, r.ms));
        EXPECT_THAT(writes(), ElementsAre("MBM_POSITION:StepTo=" + std::to_string(progress),
                                          std::string("TO_Time:SetText=") + r.shown));
    }
}

TEST_F(player_status, an_unchanged_progress_or_a_status_without_hash_touches_nothing) {
    hub({{"Bitmap", "TO_Time"}, {"MultiBitmap", "MBM_POSITION"}, {"Button", "B_Play"}});
    EXPECT_TRUE(tick_play(100, 5000));
    writes().clear();
    EXPECT_FALSE(tick_play(100, 6000));
    EXPECT_THAT(writes(), IsEmpty());

    update_available = true;
    EXPECT_FALSE(tick("status without its mark\r1\rstop\r3\r1000\r"));
    EXPECT_THAT(writes(), IsEmpty());
    EXPECT_TRUE(update_available) << "the question waits for a readable status";
}

TEST_F(player_status, while_the_user_drags_the_slider_only_the_time_follows_the_engine) {
    hub({{"Bitmap", "TO_Time"}, {"MultiBitmap", "MBM_POSITION"}});
    now_playing().position_dragging = true;
    tick_play(300, 61000);
    EXPECT_THAT(writes(), ElementsAre("TO_Time:SetText=01:01"));
}

TEST_F(player_status, the_end_of_a_song_asks_for_the_next_one_once_per_song_key) {
    PlayerCommand& p = hub();
    tick_play(990, 0, "a");
    tick_play(1000, 0, "a");
    EXPECT_TRUE(now_playing().next_song_sent);
    EXPECT_EQ(p.ended_song_key, "a");
    EXPECT_FALSE(now_playing().song_playing);

    // The engine reports the same song again, below and then at its end.
    tick_play(980, 0, "a");
    tick_play(1000, 0, "a");
    EXPECT_FALSE(now_playing().next_song_sent);

    tick_play(10, 0, "b");
    tick_play(1000, 0, "b");
    EXPECT_TRUE(now_playing().next_song_sent);
    EXPECT_EQ(p.ended_song_key, "b");

    // Songs that cannot play end at once: each new key at the same progress still moves on.
    for (const char* key : {"c", "d"}) {
        SCOPED_TRACE(key);
        tick_play(1000, 0, key);
        EXPECT_TRUE(now_playing().next_song_sent);
        EXPECT_EQ(p.ended_song_key, key);
    }
}

TEST_F(player_status, a_song_that_ends_without_continue_clears_the_playing_file) {
    PlayerCommand& p = hub();
    p.continue_flag = false;
    p.set("PlayingFile", "c:\\music\\a.mp3");
    tick_play(1000, 0, "a");
    EXPECT_FALSE(now_playing().next_song_sent);
    EXPECT_EQ(p.ended_song_key, "");
    EXPECT_EQ(p.get("PlayingFile"), "-");
}

TEST_F(player_status, a_stop_left_over_from_before_a_play_job_keeps_the_playing_file) {
    PlayerCommand& p = hub();
    p.set("PlayingFile", "c:\\music\\a.mp3");
    p.job_sent = true;
    tick(status_text("stop", 0, 0, ""));
    EXPECT_EQ(p.get("PlayingFile"), "c:\\music\\a.mp3");
    EXPECT_TRUE(p.job_sent);

    tick_play(5);
    EXPECT_FALSE(p.job_sent);
    EXPECT_TRUE(now_playing().song_playing);
    tick(status_text("stop", 0, 0, ""));
    EXPECT_EQ(p.get("PlayingFile"), "-");
    EXPECT_FALSE(now_playing().song_playing);
}

TEST_F(player_status, the_state_word_and_the_status_length_decide_what_plays) {
    struct row {
        const char* name;
        std::string text;
        bool playing_before;
        bool playing_after;
        bool file_cleared;
    };
    const row rows[] = {
        {"full status of another job", status_text("grab", 400, 0, "g"), true, false, true},
        {"full play status", status_text("play", 400, 0, "g"), false, true, false},
        {"five fields are enough for play", "#s\r1\rplay\r3\r400\r", false, true, false},
        {"short play status is never play", "#s\r1\rplay\r3\r", true, true, false},
        {"short play status while stopped", "#s\r1\rplay\r3\r", false, false, true},
        {"short stop status", "#s\r1\rstop\r", true, false, true},
        {"status without a state word", "#s\r", true, true, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        PlayerCommand& p = hub();
        now_playing() = {};
        now_playing().song_playing = r.playing_before;
        p.set("PlayingFile", "c:\\a.mp3");
        EXPECT_TRUE(tick(r.text));
        EXPECT_EQ(now_playing().song_playing, r.playing_after);
        EXPECT_EQ(p.get("PlayingFile"), r.file_cleared ? "-" : "c:\\a.mp3");
    }
}

TEST_F(player_status, keeps_the_play_and_pause_buttons_unless_the_pointer_is_over_them) {
    struct row {
        const char* name;
        std::string text;
        const char* play_before;
        const char* pause_before;
        std::vector<std::string> written;
        bool paused = false;
    };
    const std::string playing = status_text("play", 500, 0, "k");
    const std::string stopped = status_text("stop", 0, 0, "");
    const std::string held = status_text("pause", 500, 0, "k");
    const row rows[] = {
        {"playing", playing, "Passiv", "Aktiv", {"B_Play:State=Aktiv", "B_Pause:State=Passiv"}},
        {"playing, pointer over play", playing, "RollOver", "Aktiv", {"B_Play:State=Aktiv", "B_Pause:State=Passiv"}},
        {"playing, pointer over pause", playing, "Passiv", "RollOver", {"B_Play:State=Aktiv"}},
        {"stopped", stopped, "Aktiv", "Passiv", {"B_Play:State=Passiv"}},
        {"stopped, pointer over play", stopped, "RollOver", "Passiv", {}},
        // The user paused the song; this tick still saw it move before the engine paused it.
        {"paused", playing, "Aktiv", "Passiv", {"B_Pause:State=Aktiv"}, true},
        {"paused, pointer over pause", playing, "Aktiv", "RollOver", {"B_Pause:State=Aktiv"}, true},
        // Buttons already showing their state are not written again (a write redraws them).
        {"playing, unchanged", playing, "Aktiv", "Passiv", {}},
        {"stopped, unchanged", stopped, "Passiv", "Passiv", {}},
        {"paused, unchanged", playing, "Aktiv", "Aktiv", {}, true},
        // The engine holds the song: play shows that nothing moves, pause stays pressed.
        {"engine paused", held, "Aktiv", "Passiv", {"B_Play:State=Passiv", "B_Pause:State=Aktiv"}},
        {"engine paused, pointer over play", held, "RollOver", "Aktiv", {}},
        {"engine paused, unchanged", held, "Passiv", "Aktiv", {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        now_playing() = {};
        hub({{"Button", "B_Play"}, {"Button", "B_Pause"}});
        manager().set_value("Button.B_Play.State", r.play_before);
        manager().set_value("Button.B_Pause.State", r.pause_before);
        now_playing().song_paused = r.paused;
        tick(r.text);
        EXPECT_EQ(writes(), r.written);
    }
}

TEST_F(player_status, without_a_play_button_no_button_is_touched) {
    hub({{"Button", "B_Pause"}});
    tick_play(500);
    EXPECT_THAT(writes(), IsEmpty());
}

TEST_F(player_status, a_new_song_of_a_fade_list_shows_its_title_and_becomes_the_playing_file) {
    PlayerCommand& p = hub({{"Bitmap", "TO_Title"}});
    p.set("PlayFade", "true");
    p.set_path("PlayFadeList.7.Name", "Second Song");
    p.set_path("PlayFadeList.7.FullPath", "C:\\Music\\Second.MP3");
    tick_play(100, 0, "7");
    EXPECT_THAT(writes(), ElementsAre("TO_Title:SetText=Second Song"));
    EXPECT_EQ(p.get("PlayingFile"), "c:\\music\\second.mp3");
    EXPECT_EQ(p.get("PlayingLister"), "C_PlaylistFileLister");
    EXPECT_EQ(now_playing().current_song_path, "c:\\music\\second.mp3");
    EXPECT_EQ(now_playing().current_song_lister, "C_PlaylistFileLister");
    EXPECT_EQ(now_playing().last_fade_song, "7");

    // The same song moving on shows no title again; without "PlayFade" none is shown.
    writes().clear();
    tick_play(200, 0, "7");
    p.set("PlayFade", "false");
    p.set_path("PlayFadeList.8.Name", "Third");
    tick_play(300, 0, "8");
    EXPECT_THAT(writes(), IsEmpty());
}

TEST_F(player_status, accepting_the_update_closes_the_main_window_and_runs_the_updater_at_exit) {
    hub({{"Bitmap", "TO_Time"}, {"Window", "W_MainScreen"}});
    update_available = true;
    platform::push_message_box_answer(platform::box_answer::yes);
    EXPECT_TRUE(tick_play(100, 5000));
    EXPECT_TRUE(run_update_at_exit);
    EXPECT_FALSE(update_available);
    // The fields of that tick are not used.
    EXPECT_THAT(writes(), ElementsAre("W_MainScreen:Command=Close"));
    const auto boxes = platform::take_shown_message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].buttons, platform::box_buttons::yes_no);
}

TEST_F(player_status, declining_the_update_goes_on_with_the_tick_and_never_asks_again) {
    hub({{"Bitmap", "TO_Time"}, {"Window", "W_MainScreen"}});
    update_available = true;
    platform::push_message_box_answer(platform::box_answer::no);
    tick_play(100, 5000);
    tick_play(200, 6000);
    EXPECT_FALSE(run_update_at_exit);
    EXPECT_THAT(writes(), ElementsAre("TO_Time:SetText=00:05", "TO_Time:SetText=00:06"));
    EXPECT_EQ(platform::take_shown_message_boxes().size(), 1u);
}

TEST_F(player_status, a_file_drop_reads_no_status) {
    hub({{"Bitmap", "TO_Time"}});
    update_available = true;
    status(status_text("play", 100, 5000, "k"));
    auto e = base::make<base::commandevent>();
    e.command = "filedrop";
    player().on_command(e);
    EXPECT_THAT(writes(), Not(Contains("TO_Time:SetText=00:05")));
    EXPECT_TRUE(update_available);
    EXPECT_EQ(now_playing().last_song_progress, -1);
}

// A status as the engine writes it in full: the length in field 10 and, when given, a failure
// ("error", the failing song's key, the reason word, the path) in fields 13 to 16.
std::string full_status(const std::string& state, int progress, int ms, const std::string& key, int length_ms,
                        const std::vector<std::string>& failure = {}) {
    std::string text = "#technik\r1\r" + state + "\rprogress\r" + std::to_string(progress) + "\rtime\r" +
                       std::to_string(ms) + "\rsong\r" + key + "\rlength\r" + std::to_string(length_ms) +
                       "\rmessage\r\r";
    if (!failure.empty()) text += "error\r";
    for (const auto& f : failure) text += f + "\r";
    return text;
}

TEST_F(player_status, later_ticks_are_wanted_only_while_the_status_moves_or_may_move) {
    PlayerCommand& p = hub();
    const std::string stopped = full_status("stop", 0, 0, "", 0);
    struct row {
        const char* what;
        std::string ticked, now;
        bool wants;
    };
    const row rows[] = {
        {"a song that plays", full_status("play", 300, 3000, "k", 10000), full_status("play", 300, 3000, "k", 10000),
         true},
        {"a held song", full_status("pause", 300, 3000, "k", 10000), full_status("pause", 300, 3000, "k", 10000),
         false},
        {"a song at its end", full_status("play", 1000, 10000, "k", 10000),
         full_status("play", 1000, 10000, "k", 10000), false},
        {"a stopped engine", stopped, stopped, false},
        {"a status that moved after the tick", stopped, full_status("play", 0, 0, "k", 10000), true},
        {"no engine status yet", "", "", true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        tick(r.ticked);
        status(r.now);
        EXPECT_EQ(p.wants_ticks(), r.wants);
    }
    // A job the engine has not taken up yet (its number is beyond the status's) moves it soon.
    tick(stopped);
    take_job_number();
    take_job_number();
    EXPECT_TRUE(p.wants_ticks());
}

TEST_F(player_status, the_time_of_a_song_without_a_length_runs_while_its_progress_stays) {
    struct tick_row {
        int progress;
        int ms;
        std::vector<std::string> written;
    };
    const struct {
        const char* name;
        int length_ms;
        std::vector<tick_row> ticks;
    } rows[] = {
        {"a stream",
         0,
         {{0, 0, {"MBM_POSITION:StepTo=0", "TO_Time:SetText=00:00"}},
          {0, 400, {}},  // the same second: nothing to redraw
          {0, 1000, {"TO_Time:SetText=00:01"}},
          {0, 1600, {}},
          {0, 61000, {"TO_Time:SetText=01:01"}}}},
        {"a song with a length stops as before",
         180000,
         {{100, 18000, {"MBM_POSITION:StepTo=100", "TO_Time:SetText=00:18"}}, {100, 19000, {}}, {100, 20000, {}}}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        now_playing() = {};
        hub({{"Bitmap", "TO_Time"}, {"MultiBitmap", "MBM_POSITION"}});
        for (const auto& t : r.ticks) {
            SCOPED_TRACE(t.ms);
            writes().clear();
            tick(full_status("play", t.progress, t.ms, r.name, r.length_ms));
            EXPECT_EQ(writes(), t.written);
        }
    }
}

TEST_F(player_status, a_paused_song_keeps_its_place_and_resuming_shows_it_playing_at_once) {
    PlayerCommand& p = hub({{"Button", "B_Play"}, {"Button", "B_Pause"}});
    p.set("PlayingFile", "c:\\a.mp3");
    tick_play(500);
    tick(status_text("pause", 500, 0, "k1"));
    EXPECT_TRUE(now_playing().song_playing);
    EXPECT_TRUE(now_playing().song_paused);
    EXPECT_EQ(p.get("PlayingFile"), "c:\\a.mp3");
    EXPECT_EQ(get_property("Button", "B_Play", "State"), "Passiv");
    EXPECT_EQ(get_property("Button", "B_Pause", "State"), "Aktiv");

    // Resumed: the song has not moved a thousandth yet, the buttons follow all the same.
    p.Pause("Pause", "true");
    tick_play(500);
    EXPECT_EQ(get_property("Button", "B_Play", "State"), "Aktiv");
    EXPECT_EQ(get_property("Button", "B_Pause", "State"), "Passiv");
}

// A seek while the song is held moves it in the engine: the slider and time follow at once,
// and an unmoved held song is not drawn again on every tick.
TEST_F(player_status, a_held_song_shows_where_a_seek_moved_it) {
    hub({{"Bitmap", "TO_Time"}, {"MultiBitmap", "MBM_POSITION"}});
    tick(status_text("play", 100, 4000, "k1"));
    tick(status_text("pause", 100, 4000, "k1"));
    writes().clear();
    tick(status_text("pause", 100, 4000, "k1"));
    EXPECT_THAT(writes(), IsEmpty());
    tick(status_text("pause", 600, 24000, "k1"));
    EXPECT_THAT(writes(), ElementsAre("MBM_POSITION:StepTo=600", "TO_Time:SetText=00:24"));
    EXPECT_TRUE(now_playing().song_paused);
}

// Songs the engine cannot play: the user reads why in a box that opens only once the next
// song is asked for; the player script hears of each failure before that.
class player_failure : public player_status {
protected:
    void SetUp() override {
        player_status::SetUp();
        recorder::bound().push_back("Failed");
        load(
            "(Texte\n(T_Texte\n"
            ".PlayFailedMissing.Text = %s is not there\n.PlayFailedMissing.Header = ORVIX\n"
            ".PlayFailedUnreadable.Text = %s cannot be read\n"
            ".PlayFailedNotAudio.Text = %s is no sound\n"
            ".PlayFailedRefused.Text = %s refused\n"
            ".PlayFailedConnect.Text = %s: no connection to %s\n"
            ".PlayFailedSilent.Text = %s sent nothing\n"
            ".PlayFailedHttp.Text = %s answered %s\n"
            ".PlayFailedStalled.Text = %s stalled\n"
            ".PlayFailedClosed.Text = %s was closed by its server\n"
            ".PlayFailedDropped.Text = %s broke off (%s)\n"
            ".PlaylistDead.Text = no song could be played\n"
            ".SettingsUnwritable.Text = no settings in %s: %s\n"
            ".SettingsDamaged.Text = %s kept as %s\n)\n)\n",
            "texts.db");
        // The box drawn by a stand-in that can tick inside it, as the real box's loop does; a
        // headless run would only log boxes.
        if (const char* display = std::getenv("ORVIX_DISPLAY")) saved_display = display;
        ::setenv("ORVIX_DISPLAY", "", 1);
        platform::set_message_box_drawer([this](platform::window_handle, const std::string& text,
                                                const std::string& caption, platform::box_buttons,
                                                platform::box_icon) {
            std::vector<std::string> to_script;
            for (const auto& w : writes())
                if (w.rfind("PY_Player:", 0) == 0) to_script.push_back(w);
            boxes.push_back({caption, text, to_script});
            if (inside_box) {
                auto act = std::move(inside_box);
                inside_box = nullptr;
                act();
            }
            return platform::box_answer::ok;
        });
    }
    void TearDown() override {
        platform::set_message_box_drawer(nullptr);
        if (saved_display) ::setenv("ORVIX_DISPLAY", saved_display->c_str(), 1);
        else ::unsetenv("ORVIX_DISPLAY");
        player_status::TearDown();
    }
    // A song that failed and ended at once, as the engine reports it.
    bool tick_failed(const std::string& key, const std::string& reason, const std::string& path) {
        return tick(full_status("play", 1000, 0, key, 0, {key, reason, path}));
    }
    struct box {
        std::string caption;
        std::string text;
        std::vector<std::string> writes_before;  // what the script had heard when it opened
    };
    std::vector<box> boxes;
    std::function<void()> inside_box;  // run once, while the next box is open
    std::optional<std::string> saved_display;
    class_override texts{"Texte", &make_control<recorder>};
};

TEST_F(player_failure, each_reason_shows_its_text_after_the_next_song_is_asked_for) {
    const struct {
        const char* reason;
        const char* text;
    } rows[] = {
        // The song is named as the user knows its path: "C:\\gone.mp3" is "/gone.mp3".
        {"missing", "/gone.mp3 is not there"},
        {"unreadable", "/gone.mp3 cannot be read"},
        {"notaudio", "/gone.mp3 is no sound"},
        {"refused", "/gone.mp3 refused"},
        {"silent", "/gone.mp3 sent nothing"},
        {"http:404", "/gone.mp3 answered 404"},
        // The system's cause and the address, which may hold colons of its own.
        {"connect:Connection refused:127.0.0.1:8000",
         "/gone.mp3: no connection to 127.0.0.1:8000 (Connection refused)"},
        {"connect:Connection timed out:[::1]:80", "/gone.mp3: no connection to [::1]:80 (Connection timed out)"},
        // A stream that ended while it played: stopped coming, closed, or dropped by its server.
        {"stalled", "/gone.mp3 stalled"},
        {"closed", "/gone.mp3 was closed by its server"},
        {"closed:Connection reset by peer", "/gone.mp3 broke off (Connection reset by peer)"},
        {"a word not known yet", "/gone.mp3 cannot be read"},
    };
    int key = 0;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.reason);
        hub({{"Script", "PY_Player"}});
        boxes.clear();
        const std::string k = std::to_string(++key);
        tick_failed(k, r.reason, "C:\\gone.mp3");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, r.text);
        EXPECT_EQ(boxes[0].writes_before,
                  (std::vector<std::string>{"PY_Player:Failed=" + k, "PY_Player:NextSong=true"}));
    }
}

// Settings that cannot be written are told once in a box, whatever failed after; the player
// goes on ticking.
TEST_F(player_failure, settings_trouble_is_told_once_in_a_box) {
    hub({{"Script", "PY_Player"}});
    platform::forget_settings_notices();
    platform::note_unwritable_settings("/home/ann/.config/orvix", ENOTDIR);
    platform::note_unwritable_settings("/home/ann/.config/orvix", EROFS);
    tick(status_text("play", 100, 4000, "k1"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "no settings in /home/ann/.config/orvix: Not a directory");
    platform::note_unwritable_settings("/home/ann/.config/orvix", EACCES);
    tick(status_text("play", 200, 8000, "k1"));
    tick(status_text("play", 300, 12000, "k1"));
    EXPECT_EQ(boxes.size(), 1u);
    // The player goes on: a song that fails later is told as ever.
    tick_failed("9", "missing", "C:\\a.mp3");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, "/a.mp3 is not there");
}

TEST_F(player_failure, a_failure_is_told_once_and_no_box_opens_over_another) {
    PlayerCommand& p = hub({{"Script", "PY_Player"}});
    // A second song fails while the first one's box is open: the box's own loop ticks on.
    inside_box = [&] { tick_failed("8", "missing", "C:\\b.mp3"); };
    tick_failed("7", "missing", "C:\\a.mp3");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "/a.mp3 is not there");
    EXPECT_THAT(writes(), Contains("PY_Player:Failed=8"));
    EXPECT_FALSE(p.box_open);

    // The engine keeps reporting the last failure: it is not told again.
    writes().clear();
    tick(full_status("play", 300, 3000, "9", 10000, {"8", "missing", "C:\\b.mp3"}));
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_THAT(writes(), Not(Contains("PY_Player:Failed=8")));

    // A failure after the box has closed has a box of its own.
    tick_failed("10", "refused", "http://127.0.0.1:9/");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, "http://127.0.0.1:9/ refused");
}

TEST_F(player_failure, a_dead_playlist_is_said_once_also_when_a_failure_box_is_open) {
    hub({{"Script", "PY_Player"}});
    // The script gives up on the failure told inside the open box.
    inside_box = [&] {
        manager().set_value("Script.PY_Player.PlaylistDead", "true");
        tick_failed("8", "missing", "C:\\b.mp3");
    };
    tick_failed("7", "missing", "C:\\a.mp3");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "/a.mp3 is not there");
    EXPECT_EQ(boxes[1].text, "no song could be played");
    EXPECT_EQ(get_property("Script", "PY_Player", "PlaylistDead"), "false");

    tick_failed("9", "missing", "C:\\c.mp3");
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[2].text, "/c.mp3 is not there");
}

}  // namespace
}  // namespace orvix::test

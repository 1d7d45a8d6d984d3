// The default player script with the real command hub: the fade lists it sends the engine, the
// rows it follows through them, and how it gives up on a playlist of which nothing plays.
#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "companion/zun_kom.h"
#include "core/engine_job.h"
#include "core/play_state.h"
#include "core/string_utils.h"
#include "framework/class_registry.h"
#include "models/playlist_document.h"
#include "platform/dialogs.h"
#include "platform/message_box.h"
#include "playback/player_command.h"
#include "tests/core/python_fixture.h"
#include "tests/framework/class_override.h"

namespace orvix::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// One playlist entry as the playlist model answers for it.
struct playlist_entry {
    std::string path;
    std::string fade_type;  // "" without a fade
    std::string fade_time;
    bool missing = false;
};

// The current playlist: answers the model queries the script and the hub ask.
class playlist_stand_in : public control {
public:
    static std::vector<playlist_entry>& entries() {
        static std::vector<playlist_entry> list;
        return list;
    }
    // How long the question whether a song is there takes: a disk that is gone may answer slowly.
    static std::chrono::microseconds& missing_delay() {
        static std::chrono::microseconds delay{0};
        return delay;
    }
    playlist_stand_in() {
        bind("Model", &playlist_stand_in::Model);
        bind("DragDrop", &playlist_stand_in::DragDrop);
    }
    bool Model(const std::string&, const std::string& value) {
        set("Model", answer(value));
        return true;
    }
    bool DragDrop(const std::string&, const std::string& value) {
        set("DragDrop", value == "Count" ? "0" : "");
        return true;
    }

private:
    static std::string answer(const std::string& value) {
        if (value == "Count") return std::to_string(entries().size());
        const auto dot = value.rfind('.');
        if (dot == std::string::npos) return {};
        const std::string property = value.substr(0, dot);
        const long n = parse_int_or_zero(value.substr(dot + 1));
        if (n < 0 || n >= static_cast<long>(entries().size())) return {};
        const playlist_entry& e = entries()[static_cast<std::size_t>(n)];
        if (property == "FullPath") return e.path;
        if (property == "Text") return "Title " + std::to_string(n);
        if (property == "FadeTyp") return e.fade_type;
        if (property == "FadeTime") return e.fade_type.empty() ? "" : e.fade_time;
        if (property == "Missing") {
            std::this_thread::sleep_for(missing_delay());
            return e.missing ? "true" : "";
        }
        return {};
    }
};

// A job as the engine reads it: the lines between the job number and "#Ende#".
std::vector<std::string> job_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto cr = text.find('\r', at);
        if (cr == std::string::npos) break;
        lines.push_back(text.substr(at, cr - at));
        at = cr + 1;
    }
    // "#Anfang#", "Auftragsnummer", the number ... "#Ende#"
    if (lines.size() >= 3) lines.erase(lines.begin(), lines.begin() + 3);
    if (!lines.empty() && lines.back() == "#Ende#") lines.pop_back();
    return lines;
}

class player_script : public python_test {
protected:
    static void SetUpTestSuite() {
        python_test::SetUpTestSuite();
        const std::filesystem::path source = ORVIX_SOURCE_DIR;
        std::filesystem::copy_file(source / "data/db/scripts/Player.py", "db/scripts/Player.py",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    void SetUp() override {
        python_test::SetUp();
        now_playing() = {};
        reset_job_counter();
        playlist_stand_in::entries().clear();
        playlist_stand_in::missing_delay() = {};
        platform::take_shown_message_boxes();
        load("(Script\n(PY_Player\n.SubTyp = ScriptControl\n.Class = Player.Player\n.Playing = false\n)\n"
             "(PY_Options\n.SubTyp = ScriptControl\n.Class = probe.Recorder\n)\n)\n"
             "(PlayerCommand\n(PC_PlayerCommand\n.X = 0\n)\n)\n"
             "(PlaylistFileLister\n(C_PlaylistFileLister\n.X = 0\n)\n)\n"
             "(Texte\n(T_Texte\n.PlaylistDead.Text = no song could be played\n)\n)\n");
        manager().get_control("Script", "PY_Options");
        manager().get_control("PlaylistFileLister", "C_PlaylistFileLister");
        hub = dynamic_cast<PlayerCommand*>(manager().get_control("PlayerCommand", "PC_PlayerCommand"));
        ASSERT_NE(hub, nullptr);
        ASSERT_NE(manager().get_control("Script", "PY_Player"), nullptr);
        jobs();
    }
    void TearDown() override {
        hub = nullptr;
        python_test::TearDown();
        KomClose();
    }
    // Entries "C:\Music\<i>.mp3"; `fades` gives entry i the fade type and time there.
    static void fill(int count, std::map<int, std::pair<std::string, std::string>> fades = {}) {
        auto& list = playlist_stand_in::entries();
        list.clear();
        for (int i = 0; i < count; ++i) {
            playlist_entry e{"C:\\Music\\" + std::to_string(i) + ".mp3", "", "", false};
            if (auto it = fades.find(i); it != fades.end()) std::tie(e.fade_type, e.fade_time) = it->second;
            list.push_back(e);
        }
    }
    static std::string path(int i) { return "C:\\Music\\" + std::to_string(i) + ".mp3"; }
    // Every job sent since the last call, as its lines.
    static std::vector<std::vector<std::string>> jobs() {
        std::vector<std::vector<std::string>> out;
        std::vector<char> buffer(65536);
        while (KomGetString(buffer.data(), static_cast<int>(buffer.size()), 0)) out.push_back(job_lines(buffer.data()));
        return out;
    }
    static std::vector<std::string> plain_play(int i) { return {"command", "play", "file000", path(i)}; }
    // One timer tick of the hub over this status.
    void tick(const std::string& text) {
        KomSetString(text.c_str(), 1);
        auto e = base::make<base::commandevent>();
        e.command = "timer";
        hub->on_command(e);
    }
    void tick_play(const std::string& key, int progress, const std::vector<std::string>& failure = {}) {
        std::string text = "#technik\r1\rplay\rprogress\r" + std::to_string(progress) + "\rtime\r0\rsong\r" + key +
                           "\rlength\r1000\rmessage\r\r";
        if (!failure.empty()) text += "error\r";
        for (const auto& f : failure) text += f + "\r";
        tick(text);
    }
    // Ticks over the same status while the hub looks for a song whose file is there.
    void tick_while_skipping(const std::string& key, int progress, const std::vector<std::string>& failure = {}) {
        for (int i = 0; i < 100000 && hub->skip.active; ++i) tick_play(key, progress, failure);
    }
    // The keys of a fade job: every fourth line after the verb.
    static std::vector<std::string> keys_of(const std::vector<std::string>& lines) {
        std::vector<std::string> keys;
        for (std::size_t i = 2; i < lines.size(); i += 4) keys.push_back(lines[i]);
        return keys;
    }

    PlayerCommand* hub = nullptr;
    class_override playlists{"PlaylistFileLister", &make_control<playlist_stand_in>};
    class_override texts{"Texte", &make_control<control>};
};

TEST_F(player_script, an_entry_with_a_fade_plays_with_the_entries_it_fades_into_as_one_list) {
    const struct {
        const char* what;
        std::map<int, std::pair<std::string, std::string>> fades;
        int start;
        // Rows of the fade list with the type and time sent for each; empty for a plain play.
        std::vector<std::vector<std::string>> list;
    } rows[] = {
        {"two fades in a row",
         {{0, {"1", "2000"}}, {1, {"2", "500"}}},
         0,
         {{path(0), "1", "2000"}, {path(1), "2", "500"}, {path(2), "0", "0"}}},
        {"from the middle of the chain", {{0, {"1", "2000"}}, {1, {"2", "500"}}}, 1,
         {{path(1), "2", "500"}, {path(2), "0", "0"}}},
        {"a fade type 0 is no fade", {{1, {"0", "3000"}}}, 1, {}},
        {"no fade", {{0, {"1", "2000"}}}, 2, {}},
        {"a fade on the last entry", {{3, {"1", "1000"}}}, 3, {{path(3), "1", "1000"}}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        fill(4, r.fades);
        hub->Stop("Stop", "true");
        jobs();
        EXPECT_TRUE(hub->PlayModel("PlayModel", "C_PlaylistFileLister." + std::to_string(r.start)));
        const auto sent = jobs();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(get_property("Script", "PY_Player", "Playing"), "false");
        if (r.list.empty()) {
            EXPECT_EQ(sent[0], plain_play(r.start));
            EXPECT_EQ(hub->get("PlayFade"), "false");
            continue;
        }
        const auto& lines = sent[0];
        ASSERT_EQ(lines.size(), 2 + 4 * r.list.size());
        EXPECT_THAT(std::vector<std::string>(lines.begin(), lines.begin() + 2), ElementsAre("command", "playfade"));
        for (std::size_t i = 0; i < r.list.size(); ++i) {
            SCOPED_TRACE(i);
            const std::string& key = lines[2 + 4 * i];
            EXPECT_EQ(key.rfind("fade", 0), 0u) << key;
            EXPECT_EQ(std::vector<std::string>(lines.begin() + 3 + 4 * i, lines.begin() + 6 + 4 * i), r.list[i]);
            EXPECT_EQ(hub->get_path("PlayFadeList." + key + ".FullPath"), r.list[i][0]);
            EXPECT_EQ(hub->get_path("PlayFadeList." + key + ".Name"),
                      "Title " + std::to_string(r.start + static_cast<int>(i)));
        }
        EXPECT_EQ(hub->get("PlayFade"), "true");
        // Started after a Stop, the list is followed by the next song all the same.
        EXPECT_TRUE(hub->continue_flag);
    }
}

TEST_F(player_script, fade_keys_are_never_used_twice) {
    fill(3, {{0, {"1", "2000"}}});
    std::vector<std::string> seen;
    for (int run = 0; run < 3; ++run) {
        hub->PlayModel("PlayModel", "C_PlaylistFileLister.0");
        for (const auto& lines : jobs())
            for (const auto& key : keys_of(lines)) {
                EXPECT_EQ(std::count(seen.begin(), seen.end(), key), 0) << key;
                seen.push_back(key);
            }
    }
    EXPECT_EQ(seen.size(), 6u);
}

TEST_F(player_script, a_long_chain_is_cut_where_its_job_would_grow_too_large) {
    auto& list = playlist_stand_in::entries();
    for (int i = 0; i < 400; ++i)
        list.push_back({"C:\\Music\\" + std::string(200, 'x') + std::to_string(i) + ".mp3", "1", "1000", false});
    hub->PlayModel("PlayModel", "C_PlaylistFileLister.0");
    const auto sent = jobs();
    ASSERT_EQ(sent.size(), 1u);
    std::size_t size = 0;
    for (const auto& line : sent[0]) size += line.size() + 1;
    EXPECT_LE(size, 28000u);
    EXPECT_GT(keys_of(sent[0]).size(), 50u);
    EXPECT_LT(keys_of(sent[0]).size(), 400u);
}

TEST_F(player_script, after_a_fade_list_the_entry_after_its_last_song_plays) {
    fill(5, {{0, {"1", "2000"}}});
    hub->PlayModel("PlayModel", "C_PlaylistFileLister.0");
    const auto keys = keys_of(jobs().at(0));
    ASSERT_EQ(keys.size(), 2u);
    // The engine plays the list: the first song, the second fading in, the end of the list.
    tick_play(keys[0], 10);
    tick_play(keys[1], 400);
    EXPECT_EQ(hub->get("PlayingFile"), "c:\\music\\1.mp3");
    EXPECT_THAT(jobs(), IsEmpty());
    tick_play(keys[1], 1000);
    EXPECT_THAT(jobs(), ElementsAre(plain_play(2)));

    // The transport's "forward" in the middle of a list goes on from the song playing.
    hub->PlayModel("PlayModel", "C_PlaylistFileLister.0");
    const auto again = keys_of(jobs().at(0));
    tick_play(again[0], 10);
    tick_play(again[1], 10);
    manager().set("Script", "PY_Player", "Next", "true");
    EXPECT_THAT(jobs(), ElementsAre(plain_play(2)));
}

TEST_F(player_script, a_pass_over_a_playlist_that_plays_nothing_stops_with_a_message) {
    const std::string stream = "http://radio.example/live.mp3";
    const struct {
        const char* what;
        int count;
        std::vector<int> present;  // rows whose file is there
        std::vector<std::vector<std::string>> jobs_after_failure;
        bool dead;
        int stream_row = -1;  // a row holding a stream, missing as a file
    } rows[] = {
        {"every file missing", 1000, {}, {}, true},
        {"every file of a long list missing", 100000, {}, {}, true},
        {"a file further down plays", 50, {40}, {plain_play(40)}, false},
        {"a file far down plays", 100000, {99990}, {plain_play(99990)}, false},
        {"a stream counts as there", 50, {}, {{"command", "play", "file000", stream}}, false, 30},
        {"one song alone, missing", 1, {}, {}, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        fill(r.count);
        for (auto& e : playlist_stand_in::entries()) e.missing = true;
        for (int row : r.present) playlist_stand_in::entries()[static_cast<std::size_t>(row)].missing = false;
        if (r.stream_row >= 0) playlist_stand_in::entries()[static_cast<std::size_t>(r.stream_row)].path = stream;
        platform::take_shown_message_boxes();
        hub->Stop("Stop", "true");
        jobs();
        // The user asks for the first row: the engine is asked, and reports it missing.
        manager().set("PlayerCommand", "PC_PlayerCommand", "PlayModel", "C_PlaylistFileLister.0");
        const std::string key = std::to_string(next_job_number() - 1);
        EXPECT_THAT(jobs(), ElementsAre(plain_play(0)));
        tick_play(key, 1000, {key, "missing", path(0)});
        // The missing rows are passed over a slice a tick.
        tick_while_skipping(key, 1000, {key, "missing", path(0)});

        EXPECT_EQ(jobs(), r.jobs_after_failure);
        const auto boxes = platform::take_shown_message_boxes();
        const bool said = std::any_of(boxes.begin(), boxes.end(),
                                      [](const auto& b) { return b.text == "no song could be played"; });
        EXPECT_EQ(said, r.dead);
        // Nothing more is tried.
        tick_play(key, 1000, {key, "missing", path(0)});
        EXPECT_THAT(jobs(), IsEmpty());
    }
}

// The search past missing songs leaves the window between its slices; a stop or another
// song the user asks for meanwhile ends it.
TEST_F(player_script, a_stop_or_a_new_song_ends_the_search_past_missing_songs) {
    const struct {
        const char* what;
        std::function<void(PlayerCommand&)> act;
        std::vector<std::vector<std::string>> jobs;
    } rows[] = {
        {"stop", [](PlayerCommand& hub) { hub.Stop("Stop", "true"); }, {{"command", "stop", "dummy", "dummy"}}},
        {"another song",
         [](PlayerCommand& hub) { hub.PlayModel("PlayModel", "C_PlaylistFileLister.7"); },
         {plain_play(7)}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        fill(2000);
        for (auto& e : playlist_stand_in::entries()) e.missing = true;
        playlist_stand_in::missing_delay() = std::chrono::microseconds(200);
        platform::take_shown_message_boxes();
        hub->Stop("Stop", "true");
        manager().set("PlayerCommand", "PC_PlayerCommand", "PlayModel", "C_PlaylistFileLister.0");
        const std::string key = std::to_string(next_job_number() - 1);
        jobs();
        tick_play(key, 1000, {key, "missing", path(0)});
        ASSERT_TRUE(hub->skip.active) << "the search took no more than one slice";
        EXPECT_TRUE(hub->wants_ticks());
        r.act(*hub);
        EXPECT_FALSE(hub->skip.active);
        tick_play(key, 1000, {key, "missing", path(0)});
        EXPECT_EQ(jobs(), r.jobs);
        const auto boxes = platform::take_shown_message_boxes();
        EXPECT_FALSE(
            std::any_of(boxes.begin(), boxes.end(), [](const auto& b) { return b.text == "no song could be played"; }));
    }
}

TEST_F(player_script, a_failed_song_among_songs_that_play_never_ends_the_list) {
    fill(3);
    manager().set("PlayerCommand", "PC_PlayerCommand", "PlayModel", "C_PlaylistFileLister.0");
    jobs();
    // 0 plays to its end, 1 fails, 2 plays: each end asks for the next row.
    tick_play("1", 500);
    tick_play("1", 1000);
    EXPECT_THAT(jobs(), ElementsAre(plain_play(1)));
    tick_play("2", 1000, {"2", "notaudio", path(1)});
    EXPECT_THAT(jobs(), ElementsAre(plain_play(2)));
    EXPECT_NE(get_property("Script", "PY_Player", "PlaylistDead"), "true");
}

// "Open..." over a changed playlist: the file dialog comes only when the question lets it.
TEST_F(player_script, open_over_a_changed_playlist_shows_no_dialog_when_the_question_is_left) {
    current_playlist = playlist_document();
    const struct {
        const char* what;
        bool escape;
        std::size_t dialogs;
    } rows[] = {{"Escape, or the box closed", true, 0}, {"No", false, 1}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        current_playlist.modified = true;
        platform::take_shown_dialogs();
        if (r.escape)
            platform::push_message_box_escape();
        else
            platform::push_message_box_answer(platform::box_answer::no);
        platform::push_dialog_answer({std::nullopt, {}});
        manager().set("Script", "PY_Player", "OpenList", "true");
        EXPECT_EQ(platform::take_shown_message_boxes().size(), 1u);
        EXPECT_EQ(platform::take_shown_dialogs().size(), r.dialogs);
        EXPECT_TRUE(playlist_is_modified());
    }
    current_playlist = playlist_document();
}

}  // namespace
}  // namespace orvix::test

// An engine that dies while a song plays: a new one is started at once (within seconds, not at
// the watchdog's next look-up) and the song plays on from where it was, shown as the playing
// song throughout; a paused song comes back paused at its place.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "companion/zun_kom.h"
#include "platform/process.h"
#include "platform/window_registry.h"
#include "tests/e2e/desktop.h"
#include "tests/support/file_bytes.h"

namespace orvix::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class engine_restart : public desktop {
protected:
    // The engine's window is looked up on the program's display.
    void SetUp() override {
        desktop::SetUp();
        if (const char* display = std::getenv("DISPLAY")) old_display = display;
        setenv("DISPLAY", display_name().c_str(), 1);
        unsetenv("ORVIX_DISPLAY");
    }
    void TearDown() override {
        KomClose();
        desktop::TearDown();
        if (old_display) setenv("DISPLAY", old_display->c_str(), 1);
        else unsetenv("DISPLAY");
    }
    std::optional<std::string> old_display;
    // A silent 8-bit mono WAV at 8000 Hz; its native path.
    std::string silence(const std::string& name, int seconds) {
        const fs::path songs = user_folder() / "songs";
        fs::create_directories(songs);
        std::ofstream(songs / name, std::ios::binary)
            << wave_bytes(1, 1, 8000, 8, std::string(8000 * static_cast<std::size_t>(seconds), char(128)));
        return (songs / name).string();
    }
    std::string playing() {
        const std::string path = get("PlayerCommand", "PC_PlayerCommand", "PlayingFile");
        return path.substr(path.find_last_of("\\/") + 1);
    }
    // The time display in seconds; -1 when it does not read "mm:ss".
    int shown_seconds() {
        const std::string text = get("Bitmap", "TO_Time", "Text.Label");
        if (text.size() < 5 || text[2] != ':') return -1;
        return std::atoi(text.substr(0, 2).c_str()) * 60 + std::atoi(text.substr(3, 2).c_str());
    }
    static platform::found_window technik() { return platform::find_window("OmbrelORVIX", "OmbrelORVIXw1"); }
    // Starts the playlist's one song with a double click on its row.
    void play_first_row() {
        const auto row = row_point("PlaylistFileLister", "C_PlaylistFileLister", 0, 44);
        hands().click(row.x, row.y);
        hands().click(row.x, row.y);
    }
    // Kills the engine with SIGKILL and waits for the new one.
    ::testing::AssertionResult kill_engine() {
        const auto old = technik();
        if (!old) return ::testing::AssertionFailure() << "no engine window";
        platform::kill_process(old.process);
        if (!eventually([&] { return technik() && technik().process != old.process; }, 5s))
            return ::testing::AssertionFailure() << "no new engine";
        return ::testing::AssertionSuccess();
    }
    bool held() {
        return get("Button", "B_Pause", "State") == "Aktiv" && get("Button", "B_Play", "State") == "Passiv";
    }
    // The engine's own status, read as the program reads it: its state word, time in ms and
    // song key (fields 2, 6 and 8).
    struct engine_state {
        std::string state, key;
        int time_ms = -1;
    };
    static engine_state engine_says() {
        std::vector<char> text(8192);
        KomGetString(text.data(), static_cast<int>(text.size()), 1);
        std::vector<std::string> fields;
        std::istringstream in(text.data());
        for (std::string f; std::getline(in, f, '\r');) fields.push_back(f);
        if (fields.size() < 9) return {};
        return {fields[2], fields[8], std::atoi(fields[6].c_str())};
    }
};

TEST_F(engine_restart, a_song_plays_on_from_its_place_after_its_engine_is_killed) {
    write("temp.m3u", "#EXTM3U\r\n" + silence("long.wav", 40) + "\r\n");
    ASSERT_TRUE(start()) << output();
    ASSERT_TRUE(eventually(
        [&] { return ask("PlaylistFileLister", "C_PlaylistFileLister", "Model", "Name.0").find("long.wav") == 0; }, 5s))
        << output();
    const auto row = row_point("PlaylistFileLister", "C_PlaylistFileLister", 0, 44);
    hands().click(row.x, row.y);
    hands().click(row.x, row.y);
    ASSERT_TRUE(eventually([&] { return playing() == "long.wav"; }, 10s)) << output();
    int before = 0;
    ASSERT_TRUE(eventually([&] { return (before = shown_seconds()) >= 6; }, 15s)) << output();

    const auto old = technik();
    ASSERT_TRUE(old);
    platform::kill_process(old.process);
    ASSERT_TRUE(eventually([&] { return technik() && technik().process != old.process; }, 5s)) << output();

    // Played from the start it would need as long again to get back there.
    EXPECT_TRUE(eventually([&] { return shown_seconds() >= before; }, 4s)) << shown_seconds() << "\n" << output();
    EXPECT_EQ(playing(), "long.wav") << output();
    EXPECT_NE(output().find("long.wav plays again at"), std::string::npos) << output();
    // And it goes on playing.
    const int resumed = shown_seconds();
    EXPECT_TRUE(eventually([&] { return shown_seconds() > resumed; }, 5s)) << output();
    EXPECT_EQ(playing(), "long.wav") << output();
}

TEST_F(engine_restart, a_paused_song_comes_back_paused_at_its_place) {
    write("temp.m3u", "#EXTM3U\r\n" + silence("long.wav", 40) + "\r\n");
    ASSERT_TRUE(start()) << output();
    ASSERT_TRUE(eventually(
        [&] { return ask("PlaylistFileLister", "C_PlaylistFileLister", "Model", "Name.0").find("long.wav") == 0; }, 5s))
        << output();
    play_first_row();
    ASSERT_TRUE(eventually([&] { return playing() == "long.wav"; }, 10s)) << output();
    ASSERT_TRUE(eventually([&] { return shown_seconds() >= 4; }, 15s)) << output();
    send({"set", "PlayerCommand", "PC_PlayerCommand", "Pause", ""});
    ASSERT_TRUE(eventually([&] { return held() && engine_says().state == "pause"; }, 5s)) << output();
    const engine_state paused = engine_says();
    const int before = shown_seconds();

    ASSERT_TRUE(kill_engine()) << output();
    EXPECT_TRUE(eventually([&] { return output().find("long.wav is held again at") != std::string::npos; }, 5s))
        << output();
    // The new engine holds the song sent again, where it was (within the 40 ms a thousandth
    // of this song is), and shows it so.
    engine_state now;
    EXPECT_TRUE(eventually(
        [&] {
            now = engine_says();
            return now.key != paused.key && now.state == "pause" && now.time_ms >= paused.time_ms - 40;
        },
        10s))
        << now.state << " " << now.key << " " << now.time_ms << " / " << paused.time_ms << "\n" << output();
    EXPECT_TRUE(eventually([&] { return held() && shown_seconds() == before; }, 5s))
        << shown_seconds() << " " << before << "\n" << output();
    EXPECT_EQ(playing(), "long.wav") << output();
    // Let go, it plays on from there.
    send({"set", "PlayerCommand", "PC_PlayerCommand", "Pause", ""});
    EXPECT_TRUE(eventually([&] { return !held() && shown_seconds() > before; }, 5s)) << output();
    EXPECT_EQ(playing(), "long.wav") << output();
}

}  // namespace
}  // namespace orvix::test

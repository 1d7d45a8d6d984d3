#pragma once
// The tool windows of the default skin as a user opens them from the "Tools" menu, with songs
// of the test's own: a loud tone, written as a WAV file.
#include <signal.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/desktop.h"
#include "tests/support/file_bytes.h"

namespace orvix::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline std::string read_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Seconds of a loud square wave, in stereo 16-bit frames.
inline std::vector<std::int16_t> tone_frames(int seconds) {
    std::vector<std::int16_t> frames;
    for (int i = 0; i < 44100 * seconds; ++i) {
        const std::int16_t v = (i / 50) % 2 ? 12000 : -12000;
        frames.push_back(v);
        frames.push_back(v);
    }
    return frames;
}

inline std::string tone_wave(int seconds) {
    const auto frames = tone_frames(seconds);
    return wave_bytes(1, 2, 44100, 16, std::string(reinterpret_cast<const char*>(frames.data()), frames.size() * 2));
}

class tool_window : public desktop {
protected:
    // Plays a tone with the visualisation open: its picture moves, and its exported film has
    // a picture for every 40 ms, also when the engine is held up for a while during the export.
    void visualisation_and_film(std::chrono::milliseconds engine_held = 0ms) {
        const fs::path tone = song("tone.wav", tone_wave(30));
        write("temp.m3u", "#EXTM3U\r\n" + tone.string() + "\r\n");
        // A short film keeps the test quick.
        write("config/A_Test.pcd", "Animation.A_WaveVisual.Export.Seconds=2\r\n");
        ASSERT_TRUE(start()) << output();
        ASSERT_TRUE(open_tool(1, "S_Visual")) << output();
        click_on("Button", "B_Play");
        // The picture changes from one look to the next.
        auto screen = place_of("Window", "W_VisualScreen");
        screen = {screen.x + 8, screen.y + 8, screen.width - 16, screen.height - 16};
        const auto first = picture(screen);
        EXPECT_TRUE(eventually([&] { return colours(screen).size() > 2; }, 5s));
        EXPECT_TRUE(eventually([&] { return picture(screen) != first; }, 5s));

        click_on("Bitmap", "BM_ExportVisual");
        hands().move(4, 4);  // off the window: no quick tip while the film is made
        if (engine_held > 0ms) {
            std::this_thread::sleep_for(300ms);
            hold_engine_up(engine_held);
        }
        const fs::path film = tone.parent_path() / "tone.avi";
        // The film appears whole, when it is done.
        std::string bytes;
        ASSERT_TRUE(eventually([&] { return (bytes = read_bytes(film)).size() > 12; }, 30s)) << output();
        EXPECT_EQ(bytes.substr(0, 4), "RIFF");
        EXPECT_EQ(bytes.substr(8, 4), "AVI ");
        EXPECT_NE(bytes.find("movi"), std::string::npos);
        // Two seconds of film at 25 pictures a second, each an uncompressed frame.
        const auto index = bytes.find("idx1");
        int frames = 0;
        for (auto at = bytes.find("00db"); at < index; at = bytes.find("00db", at + 4)) ++frames;
        EXPECT_EQ(frames, 50) << "frames";
        if (engine_held > 0ms) {
            EXPECT_NE(output().find("avi exportnext technik timeout"), std::string::npos) << output();
        }
    }
    // The engine held up for a while, as on a busy machine: it answers late, then on time again.
    // It is the process that runs the program folder's "technik".
    void hold_engine_up(std::chrono::milliseconds hold) {
        const std::vector<pid_t> running = engines();
        ASSERT_FALSE(running.empty()) << "no engine runs " << program_folder() / "technik";
        const pid_t held = running.back();
        ASSERT_EQ(kill(held, SIGSTOP), 0);
        std::this_thread::sleep_for(hold);
        ASSERT_EQ(kill(held, SIGCONT), 0);
    }
    // The running processes of the program folder's "technik".
    std::vector<pid_t> engines() const {
        const fs::path technik = fs::canonical(program_folder() / "technik");
        std::vector<pid_t> found;
        std::error_code none;
        for (const auto& item : fs::directory_iterator("/proc", none)) {
            std::error_code error;
            if (fs::read_symlink(item.path() / "exe", error) == technik)
                found.push_back(std::atoi(item.path().filename().c_str()));
        }
        return found;
    }
    // Chooses the playlist's first song and loads it into the editor with its Load button.
    bool load_first_song_in_editor() {
        const auto first = row_point("PlaylistFileLister", "C_PlaylistFileLister", 0);
        hands().click(first.x, first.y);
        if (!open_tool(2, "S_Edit")) return false;
        click_on("Bitmap", "BM_EditLoad");
        return true;
    }
    // Opens a tool window through the "Tools" button and its menu entry (0 the first).
    bool open_tool(int entry, const std::string& scene) {
        static const char* const entries[] = {"BM_OpenEqualizer", "BM_OpenVisual", "BM_OpenEdit", "BM_OpenGrab",
                                              "BM_OpenPlaylists"};
        click_on("Bitmap", "BM_OpenTools");
        if (!scene_shown("S_Tools")) return false;
        click_on("Bitmap", entries[entry]);
        return scene_shown(scene);
    }
    // A song file under the user's folder; its native path.
    fs::path song(const std::string& name, const std::string& bytes) {
        const fs::path native = user_folder() / "songs" / name;
        fs::create_directories(native.parent_path());
        std::ofstream(native, std::ios::binary) << bytes;
        return native;
    }
    ::testing::AssertionResult reads(const std::string& typ, const std::string& name, const std::string& property,
                                     const std::string& expected) {
        std::string now;
        if (eventually([&] { return (now = get(typ, name, property)) == expected; }, 5s))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << name << "." << property << " reads \"" << now << "\", not \"" << expected << "\"";
    }
    // The distinct colours of a rectangle of the screen.
    std::set<unsigned> colours(const x_input::area& a) {
        const auto p = picture(a);
        return {p.begin(), p.end()};
    }
    std::vector<unsigned> picture(const x_input::area& a) { return hands().pixels(a.x, a.y, a.width, a.height); }
};

}  // namespace orvix::test

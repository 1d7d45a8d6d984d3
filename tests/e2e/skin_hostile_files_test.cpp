// Songs that are no files: a FIFO, a folder and a device named like songs, in the playlist a
// start reads and handed to a running player. None of them holds the window: every request
// is answered at once throughout, and a real song beside them still plays.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/e2e/answer_time.h"
#include "tests/e2e/desktop.h"
#include "tests/support/file_bytes.h"

namespace orvix::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class hostile_files : public desktop {
protected:
    void SetUp() override {
        desktop::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        fs::create_directories(songs());
        ASSERT_EQ(::mkfifo((songs() / "fifo.mp3").c_str(), 0600), 0);
        fs::create_directories(songs() / "folder.wav");
        // A device as a user meets one: /dev/zero never ends, a FIFO never begins.
        fs::create_symlink("/dev/zero", songs() / "device.mp3");
        std::ofstream(songs() / "good.wav", std::ios::binary)
            << wave_bytes(1, 2, 44100, 16, std::string(std::size_t(176400) * 2, '\0'));
    }

    fs::path songs() const { return user_folder() / "songs"; }
    std::vector<std::string> hostile() const {
        return {(songs() / "fifo.mp3").string(), (songs() / "folder.wav").string(), (songs() / "device.mp3").string()};
    }

    std::vector<std::chrono::milliseconds> answer_times(std::chrono::milliseconds span) {
        return test::answer_times(display_name(), span);
    }
    // The failure box, when one is shown.
    void dismiss_box() {
        if (hands().window_area("ORVIX")) click_box_button("ORVIX", 0, 1);
    }
    std::string count() { return ask("PlaylistFileLister", "C_PlaylistFileLister", "Model", "Count"); }
    std::string playing() { return get("PlayerCommand", "PC_PlayerCommand", "PlayingFile"); }
};

TEST_F(hostile_files, in_the_playlist_at_start_they_hold_nothing_and_the_song_after_them_plays) {
    std::string list = "#EXTM3U\r\n";
    for (const auto& item : hostile()) list += item + "\r\n";
    list += (songs() / "good.wav").string() + "\r\n";
    fs::create_directories(user_folder() / "data" / "orvix");
    std::ofstream(user_folder() / "data" / "orvix" / "temp.m3u", std::ios::binary) << list;

    ASSERT_TRUE(start()) << output();
    ASSERT_TRUE(eventually([&] { return count() == "4"; }, 5s)) << count();
    EXPECT_TRUE(answers_at_once(answer_times(2s)));
    // Played from the first: the engine refuses each of them at once, and the player goes on
    // to the song after them.
    click_on("Button", "B_Play");
    EXPECT_TRUE(answers_at_once(answer_times(3s)));
    EXPECT_TRUE(eventually([&] { return playing().ends_with("good.wav"); }, 10s)) << playing() << output();
    EXPECT_NE(output().find("(unreadable)"), std::string::npos) << output();
    dismiss_box();
}

TEST_F(hostile_files, handed_to_a_running_player_they_hold_nothing) {
    ASSERT_TRUE(start()) << output();
    // A second start hands them over, the real song last.
    std::vector<std::string> arguments = hostile();
    arguments.push_back((songs() / "good.wav").string());
    int code = -1;
    std::thread second(
        [&] { run_to_end(program_folder() / "orvix", arguments, program_folder(), environment(), code, 20s); });
    EXPECT_TRUE(answers_at_once(answer_times(3s)));
    second.join();
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(eventually([&] { return count() == "4"; }, 5s)) << count();
    EXPECT_TRUE(answers_at_once(answer_times(1s)));
    EXPECT_TRUE(eventually([&] { return playing().ends_with("good.wav"); }, 10s)) << playing() << output();
    dismiss_box();
}

}  // namespace
}  // namespace orvix::test

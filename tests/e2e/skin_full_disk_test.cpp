// A full disk under the user's data folder: a song handed over by a second start, a playlist
// saved over an old one and a list emptied each show their box at once, the old files stay
// whole, and the list on screen keeps what the user did. The disk is a small tmpfs mounted by
// the test, which needs root; without it the tests skip.
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "tests/e2e/desktop.h"
#include "tests/support/file_bytes.h"

namespace orvix::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class full_disk : public desktop {
protected:
    void SetUp() override {
        desktop::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        fs::create_directories(data());
        if (::mount("tmpfs", data().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=512k,mode=0700") != 0)
            GTEST_SKIP() << "cannot mount a small tmpfs for the data folder: " << std::strerror(errno);
        mounted_ = true;
        fs::create_directories(data() / "orvix");
    }
    void TearDown() override {
        desktop::TearDown();
        if (mounted_) ::umount2(data().c_str(), MNT_DETACH);
    }

    fs::path data() const { return user_folder() / "data"; }
    fs::path working_copy() const { return data() / "orvix" / "temp.m3u"; }
    // Two seconds of silence outside the full disk; its native path.
    fs::path song(const std::string& name) const {
        const fs::path file = user_folder() / "songs" / name;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << wave_bytes(1, 1, 8000, 16, std::string(32000, '\0'));
        return file;
    }
    // Takes every free byte of the disk.
    void fill() {
        std::ofstream filler(data() / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
        }
    }
    std::string count() { return ask("PlaylistFileLister", "C_PlaylistFileLister", "Model", "Count"); }
    // The playlist starts with one song in its working copy.
    void start_with_one_song() {
        std::ofstream(working_copy(), std::ios::binary) << "#EXTM3U\r\n" + song("a.wav").string() + "\r\n";
        ASSERT_TRUE(start()) << output();
        ASSERT_TRUE(eventually([&] { return count() == "1"; }, 5s)) << "the playlist counts " << count();
    }
    // What a failed step leaves for its reader: the program's output and the windows shown.
    std::string seen_state() { return output() + "\nwindows:" + hands().describe_windows(); }
    bool told(const std::string& line) {
        return eventually([&] { return output().find(line) != std::string::npos; }, 5s);
    }

private:
    bool mounted_ = false;
};

TEST_F(full_disk, a_handed_over_song_and_an_emptied_list_are_told_and_stay_on_screen) {
    ASSERT_NO_FATAL_FAILURE(start_with_one_song());
    fill();
    const std::string old_text = read_file(working_copy());

    // A second start hands its song over to the running player and ends.
    int code = -1;
    const std::string second = run_again({song("b.wav").string()}, code);
    ASSERT_EQ(code, 0) << "the second start:\n" << second << "\nthe player:\n" << seen_state();
    // Named by its full path, with the system's cause.
    ASSERT_TRUE(told("cannot write the playlist " + working_copy().string() + ": No space left on device"))
        << seen_state();
    ASSERT_TRUE(click_box_button("ORVIX", 0, 1)) << "the box of the handed song: " << seen_state();
    EXPECT_EQ(read_file(working_copy()), old_text);
    // The handed song stays in the list shown.
    EXPECT_EQ(count(), "2") << seen_state();
    EXPECT_EQ(ask("PlaylistFileLister", "C_PlaylistFileLister", "Model", "Name.1").rfind("b.wav", 0), 0u)
        << seen_state();

    // "New list", not saved first: the emptied list cannot be written either, which is told at
    // once, not at the next add.
    const std::size_t seen = output().size();
    send({"set", "Button", "B_NewList", "CallFunction", "true"});
    ASSERT_TRUE(click_box_button("ORVIX", 1, 3)) << "\"No\" to saving the list first: " << seen_state();
    ASSERT_TRUE(eventually([&] { return output().find("cannot write the playlist", seen) != std::string::npos; }, 5s))
        << "the emptied list's write: " << seen_state();
    ASSERT_TRUE(click_box_button("ORVIX", 0, 1)) << "the box of the emptied list: " << seen_state();
    EXPECT_EQ(count(), "0") << seen_state();
    EXPECT_EQ(read_file(working_copy()), old_text);
}

TEST_F(full_disk, saving_over_a_playlist_is_told_and_keeps_the_old_file) {
    ASSERT_NO_FATAL_FAILURE(start_with_one_song());
    const fs::path mine = data() / "lists" / "mine.m3u";
    fs::create_directories(mine.parent_path());
    const std::string old_list = "#EXTM3U\r\nold.wav\r\n";
    std::ofstream(mine, std::ios::binary) << old_list;
    fill();

    send({"set", "Button", "B_SaveList", "CallFunction", "true"});
    ASSERT_TRUE(wait_for_window("Save As")) << seen_state();
    hands().key("a", {"Control"});
    hands().type(mine.string());
    hands().key("Return");
    ASSERT_TRUE(click_box_button("Confirm Save As", 0, 2)) << seen_state();  // replace it
    ASSERT_TRUE(told("cannot save the playlist as " + mine.string() + ": No space left on device")) << seen_state();
    ASSERT_TRUE(click_box_button("ORVIX", 0, 1)) << "the box of the failed save: " << seen_state();
    EXPECT_EQ(read_file(mine), old_list);
    EXPECT_EQ(count(), "1") << seen_state();
}

}  // namespace
}  // namespace orvix::test

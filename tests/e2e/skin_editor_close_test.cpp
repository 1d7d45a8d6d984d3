// The wave editor of the default skin left as a user leaves it, with the real pointer: an MP3
// song loaded, a range cut, saved, and the editor closed. The song's decoded copies (the work
// files "decode*.wav" in the user's folders) go with the close, and neither the player nor its
// engine keeps a removed file open or mapped, after the save either.
#include <signal.h>

#include <string>
#include <vector>

#include "tests/e2e/tool_window.h"
#include "tests/support/command_output.h"

namespace orvix::test {
namespace {

class skin_editor_close : public tool_window {
protected:
    // Three seconds of the tone as an MP3 song, by lame.
    fs::path mp3_song() {
        const fs::path wav = song("tone.wav", tone_wave(3)), mp3 = wav.parent_path() / "tone.mp3";
        run("lame --quiet -b 128 " + quoted(wav.string()) + " " + quoted(mp3.string()));
        fs::remove(wav);
        return mp3;
    }

    // The work files anywhere in the user's folders.
    std::vector<std::string> work_files() const {
        std::vector<std::string> found;
        for (const auto& item : fs::recursive_directory_iterator(user_folder())) {
            const std::string name = item.path().filename().string();
            if (name.starts_with("decode") && name.ends_with(".wav")) found.push_back(item.path().string());
        }
        return found;
    }

    // The removed files of the user's folders that the player or its engine hold open or
    // mapped: their disk space would stay taken, unseen, until they end.
    std::vector<std::string> removed_but_held() const {
        std::vector<pid_t> processes = engines();
        processes.push_back(program_pid());
        const std::string own = user_folder().string() + "/";
        std::vector<std::string> held;
        const auto keep = [&](const std::string& target) {
            if (target.starts_with(own) && target.ends_with(" (deleted)")) held.push_back(target);
        };
        for (const pid_t pid : processes) {
            const fs::path proc = "/proc/" + std::to_string(pid);
            std::error_code none;
            for (const auto& fd : fs::directory_iterator(proc / "fd", none)) {
                std::error_code failed;
                const fs::path target = fs::read_symlink(fd.path(), failed);
                if (!failed) keep(target.string());
            }
            std::ifstream maps(proc / "maps");
            for (std::string line; std::getline(maps, line);)
                if (const auto slash = line.find('/'); slash != std::string::npos) keep(line.substr(slash));
        }
        return held;
    }
};

TEST_F(skin_editor_close, closing_the_editor_after_an_mp3_save_removes_its_work_files) {
    const fs::path path = mp3_song();
    write("temp.m3u", "#EXTM3U\r\n" + path.string() + "\r\n");
    ASSERT_TRUE(start()) << output();
    ASSERT_TRUE(load_first_song_in_editor()) << output();
    ASSERT_TRUE(reads("Bitmap", "TO_EditLength", "Text.Label", "00:00:03")) << output();
    EXPECT_FALSE(work_files().empty()) << "the song is edited in a decoded copy";

    const auto view = place_of("WaveEdit", "C_Wave");
    const int middle = view.y + view.height / 2;
    hands().drag({view.x + view.width / 4, middle}, {view.x + view.width * 3 / 4, middle});
    ASSERT_TRUE(reads("WaveEdit", "C_Wave", "Marked", "true"));
    click_on("Bitmap", "BM_EditCut");
    ASSERT_TRUE(reads("Bitmap", "TO_EditLength", "Text.Label", "00:00:02")) << output();
    const std::size_t seen = output().size();
    click_on("Bitmap", "BM_EditSave");
    ASSERT_TRUE(eventually(
        [&] { return output().find("editor: the song rests on its saved version", seen) != std::string::npos; }, 30s))
        << output();
    EXPECT_EQ(removed_but_held(), std::vector<std::string>{}) << "after the save";

    click_on("Bitmap", "BM_CloseEdit");
    EXPECT_TRUE(eventually([&] { return scene_status("S_Edit") == "hide"; }, 5s)) << scene_status("S_Edit");
    EXPECT_TRUE(eventually([&] { return work_files().empty(); }, 5s)) << ::testing::PrintToString(work_files());
    EXPECT_EQ(removed_but_held(), std::vector<std::string>{}) << "after the close";

    // Opened again, the editor starts from the song as saved.
    ASSERT_TRUE(open_tool(2, "S_Edit")) << output();
    EXPECT_TRUE(reads("Bitmap", "TO_EditLength", "Text.Label", "00:00:00"));
    click_on("Bitmap", "BM_EditLoad");
    EXPECT_TRUE(reads("Bitmap", "TO_EditLength", "Text.Label", "00:00:02")) << output();
}

}  // namespace
}  // namespace orvix::test

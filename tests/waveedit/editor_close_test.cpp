// The work files of the wave editor's songs ("decode.N.wav", the MP3 songs decoded) as its user
// leaves them: through the editor's Close button and Load as the shipped database and script
// define them, with the player's decode and encode jobs run by the engine. Closing the editor
// or loading another song removes the files nothing plays any more, and no file the editor
// removed stays open or mapped in the program, after an MP3 save too.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/control.h"
#include "framework/control_manager.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "tests/support/command_output.h"
#include "tests/support/temp_folder.h"
#include "tests/waveedit/round_trip_driver.h"
#include "waveedit/work_files.h"

namespace orvix::test {
namespace {

namespace fs = std::filesystem;

class editor_close : public ::testing::Test {
protected:
    void SetUp() override { editor_driver::start(); }

    // Three seconds of a tone, as a WAV file or an MP3 made from it by lame.
    std::string make_song(const std::string& name, bool mp3, int frequency) {
        const std::string wav = (songs.path() / (name + ".wav")).string();
        run("ffmpeg -v error -y -f lavfi -i sine=frequency=" + std::to_string(frequency) +
            ":sample_rate=44100:duration=3 -ac 2 " + quoted(wav));
        if (!mp3) return wav;
        const std::string out = (songs.path() / (name + ".mp3")).string();
        run("lame --quiet -b 128 " + quoted(wav) + " " + quoted(out));
        fs::remove(wav);
        return out;
    }

    // The folder of the player's work file.
    static fs::path work_folder() { return fs::absolute(platform::to_native(wave_work_file_name)).parent_path(); }

    // The work file and the editor's names for it in its folder.
    static std::vector<std::string> work_files() {
        std::vector<std::string> names;
        for (const auto& item : fs::directory_iterator(work_folder())) {
            const std::string name = item.path().filename().string();
            if (name.starts_with("decode.") && name.ends_with(".wav")) names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // The removed files of the work folder (and of the songs' folder) that the program still
    // holds open or mapped: their disk space would stay taken, unseen, until it ends.
    std::vector<std::string> removed_but_held(bool songs_too = true) const {
        const std::string work = work_folder().string() + "/", own = songs.path().string() + "/";
        std::vector<std::string> held;
        const auto keep = [&](const std::string& target) {
            if (target.ends_with(" (deleted)") && (target.starts_with(work) || (songs_too && target.starts_with(own))))
                held.push_back(target);
        };
        for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
            std::error_code failed;
            const fs::path target = fs::read_symlink(fd.path(), failed);
            if (!failed) keep(target.string());
        }
        std::ifstream maps("/proc/self/maps");
        for (std::string line; std::getline(maps, line);) {
            const auto slash = line.find('/');
            if (slash != std::string::npos) keep(line.substr(slash));
        }
        return held;
    }

    // The questions asked (Yes, No, Cancel) since the last call.
    static int questions() {
        int n = 0;
        for (const auto& box : platform::take_shown_message_boxes())
            n += box.buttons == platform::box_buttons::yes_no_cancel;
        return n;
    }

    static std::string length_text() {
        const control* text = control_manager::instance().find_control("TO_EditLength");
        return text ? text->get("SetText") : "none";
    }

    static std::string scene_status() {
        const control* scene = control_manager::instance().find_control("S_Edit");
        return scene ? scene->get("Status") : "none";
    }

    // Edits that leave an undo step and a copy, both playing the loaded sound.
    static void cut_and_copy(editor_driver& editor) {
        editor.mark(44100, 2 * 44100, 0);
        editor.press("BM_EditCut");
        editor.mark(0, 44100 / 2, 0);
        editor.press("BM_EditCopy");
    }

    temp_folder songs;
};

// Saved, then closed: the files the song, its undo steps and its copy played are removed, and
// none stays held; the editor opens again empty, and a load starts from the saved song.
TEST_F(editor_close, closing_the_editor_removes_the_work_files_of_its_song_undo_steps_and_copy) {
    for (const bool mp3 : {true, false}) {
        SCOPED_TRACE(mp3 ? "MP3" : "WAV");
        editor_driver editor;
        const std::string song = make_song("song", mp3, 440);
        ASSERT_TRUE(editor.load(song));
        cut_and_copy(editor);
        editor.press("BM_EditSave");
        EXPECT_EQ(editor.boxes(), std::vector<std::string>{});
        // A WAV song's version before the save is kept for the undo step until the close.
        EXPECT_EQ(removed_but_held(false), std::vector<std::string>{}) << "after the save";
        if (mp3) {
            EXPECT_GE(work_files().size(), 2u) << "the loaded sound is the undo step's and the copy's";
        }
        const std::int64_t saved = editor.length();

        editor.press("BM_CloseEdit");
        EXPECT_EQ(questions(), 0) << "a saved song closes without a question";
        EXPECT_EQ(scene_status(), "hide");
        EXPECT_EQ(work_files(), std::vector<std::string>{});
        EXPECT_EQ(removed_but_held(), std::vector<std::string>{}) << "after the close";
        EXPECT_EQ(length_text(), "00:00:00");

        ASSERT_TRUE(editor.load(song));
        EXPECT_EQ(editor.length(), saved);
        editor.press("BM_EditUndo");
        EXPECT_EQ(editor.length(), saved) << "an undo step outlived the close";
        editor.press("BM_CloseEdit");
        EXPECT_EQ(work_files(), std::vector<std::string>{});
    }
}

// A close with unsaved edits asks as a load does: Cancel keeps the editor open with the song and
// its files, No lets the edits go, Yes saves them first; the file holds what the user chose.
TEST_F(editor_close, a_close_with_unsaved_edits_asks_first) {
    const struct {
        const char* name;
        platform::box_answer answer;
        bool closes, saves;
    } rows[] = {
        {"cancel", platform::box_answer::cancel, false, false},
        {"no", platform::box_answer::no, true, false},
        {"yes", platform::box_answer::yes, true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        editor_driver editor;
        const std::string song = make_song("song", true, 440);
        ASSERT_TRUE(editor.load(song));
        const std::int64_t loaded = editor.length();
        cut_and_copy(editor);
        const std::int64_t edited = editor.length();
        ASSERT_LT(edited, loaded - 40000);

        platform::push_message_box_answer(row.answer);
        editor.press("BM_CloseEdit");
        EXPECT_EQ(questions(), 1);
        EXPECT_EQ(removed_but_held(), std::vector<std::string>{});
        if (!row.closes) {
            EXPECT_NE(scene_status(), "hide");
            EXPECT_EQ(editor.length(), edited);
            EXPECT_FALSE(work_files().empty());
            editor.press("BM_EditUndo");
            EXPECT_EQ(editor.length(), loaded) << "the undo step is kept";
            continue;
        }
        EXPECT_EQ(scene_status(), "hide");
        EXPECT_EQ(work_files(), std::vector<std::string>{});
        // The song on disk: the edited one when it was saved (whole MP3 frames apart).
        ASSERT_TRUE(editor.load(song));
        EXPECT_NEAR(editor.length(), row.saves ? edited : loaded, 4000);
        editor.press("BM_CloseEdit");
    }
}

// A load lets the song before go with its undo steps: its work files are removed at once,
// unless the copy still plays them, and then with the close.
TEST_F(editor_close, loading_another_song_removes_the_work_file_of_the_song_before) {
    editor_driver editor;
    const std::string first = make_song("first", true, 440), second = make_song("second", true, 660),
                      third = make_song("third", false, 880);
    ASSERT_TRUE(editor.load(first));
    const auto first_files = work_files();
    ASSERT_EQ(first_files.size(), 1u);
    editor.mark(44100, 2 * 44100, 0);
    editor.press("BM_EditFadeIn");
    editor.press("BM_EditSave");
    ASSERT_EQ(editor.boxes(), std::vector<std::string>{});

    ASSERT_TRUE(editor.load(second));
    const auto second_files = work_files();
    ASSERT_EQ(second_files.size(), 1u) << "the first song's undo step went with it";
    EXPECT_NE(second_files, first_files);
    EXPECT_EQ(removed_but_held(), std::vector<std::string>{});

    editor.mark(0, 44100 / 2, 0);
    editor.press("BM_EditCopy");
    ASSERT_TRUE(editor.load(third));
    EXPECT_EQ(work_files(), second_files) << "the copy plays it";
    editor.press("BM_CloseEdit");
    EXPECT_EQ(work_files(), std::vector<std::string>{});
    EXPECT_EQ(removed_but_held(), std::vector<std::string>{});
}

}  // namespace
}  // namespace orvix::test

// A long job under the progress dialog whose engine is killed outright: within a few seconds a
// box says that the job did not finish, the user's files are whole, the window answers, and
// the same job runs again on the engine the watchdog starts. A SIGTERM during a job ends the
// player in order, its engines with it.
#include <signal.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/answer_time.h"
#include "tests/e2e/tool_window.h"

namespace orvix::test {
namespace {

// Seconds of CD sound as a WAV file's bytes: noise, which the MP3 encoder takes longest over.
std::string noise(int seconds) {
    std::string samples(static_cast<std::size_t>(176400) * seconds, '\0');
    std::uint32_t state = 1;
    for (char& byte : samples) byte = static_cast<char>((state = state * 1664525u + 1013904223u) >> 24);
    return wave_bytes(1, 2, 44100, 16, samples);
}

enum class job { editor_save, editor_load, grab };

struct row {
    const char* name;
    job kind;
    // Where the job's temporary appears (below the user's folder) and how its name begins.
    const char* folder;
    const char* temporary;
    // What the box says; "%s" stands for the song's path.
    const char* told;
};

void PrintTo(const row& r, std::ostream* out) { *out << r.name; }

class engine_job : public tool_window {
protected:
    // A temporary of the job's writer below the folder, looked for without pause: the job
    // may not last long.
    bool temporary_made(const row& r) const {
        const fs::path folder = user_folder() / r.folder;
        const auto until = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < until) {
            std::error_code none;
            for (auto it = fs::recursive_directory_iterator(folder, none); it != fs::recursive_directory_iterator();
                 it.increment(none))
                if (it->path().filename().string().rfind(r.temporary, 0) == 0) return true;
            std::this_thread::sleep_for(2ms);
        }
        return false;
    }
    // The song the editor rows work on: an MP3 file of noise made by lame.
    fs::path mp3_song() {
        const fs::path wav = song("long.wav", noise(90));
        const fs::path mp3 = wav.parent_path() / "long.mp3";
        EXPECT_EQ(std::system(("lame --quiet -b 128 '" + wav.string() + "' '" + mp3.string() + "'").c_str()), 0);
        fs::remove(wav);
        write("temp.m3u", "#EXTM3U\r\n" + mp3.string() + "\r\n");
        return mp3;
    }
    // A simulated CD drive "E:" with two tracks of noise.
    void disc() {
        const fs::path cd = user_folder() / "cd";
        fs::create_directories(cd);
        std::ofstream(cd / "toc.txt") << "track 1 00:02:00\ntrack 2 01:02:00\nleadout 02:02:00\n";
        const std::string track = noise(60);
        for (const char* name : {"Track01.wav", "Track02.wav"}) std::ofstream(cd / name, std::ios::binary) << track;
        extra_environment["ORVIX_DRIVES"] = "E=cdrom," + cd.string();
    }
    std::string length() { return get("Bitmap", "TO_EditLength", "Text.Label"); }
    void editor_button(const char* name) { click_on("Bitmap", name); }
    // Opens the editor on the playlist's first song.
    bool open_editor() {
        const auto first = row_point("PlaylistFileLister", "C_PlaylistFileLister", 0);
        hands().click(first.x, first.y);
        return open_tool(2, "S_Edit");
    }
    // The song in the editor, every sample of it changed, so the save encodes it whole.
    bool loaded_and_changed() {
        editor_button("BM_EditLoad");
        if (!eventually([&] { return length() != "00:00:00" && !length().empty(); }, 30s)) return false;
        const auto view = place_of("WaveEdit", "C_Wave");
        const int middle = view.y + view.height / 2;
        hands().drag({view.x + 1, middle}, {view.x + view.width - 1, middle});
        if (!reads("WaveEdit", "C_Wave", "Marked", "true")) return false;
        editor_button("BM_EditFadeOut");
        return true;
    }
    bool grabber_open() {
        if (!open_tool(3, "S_Grab")) return false;
        if (!eventually([&] { return !get_tree_row(2).empty(); }, 10s)) return false;
        click_on("Button", "B_GrabMp3");
        return true;
    }
    std::string get_tree_row(int k) { return ask("RecordTree", "C_Record", "Model", "Name." + std::to_string(k)); }
    // The whole files (no temporaries) below a folder of the user's.
    int whole_files(const char* folder) const {
        int count = 0;
        std::error_code none;
        for (auto it = fs::recursive_directory_iterator(user_folder() / folder, none);
             it != fs::recursive_directory_iterator(); it.increment(none))
            if (it->is_regular_file() && it->path().filename().string().front() != '.') ++count;
        return count;
    }

    // Starts the row's job; false when it could not be started.
    bool start_job(const row& r) {
        switch (r.kind) {
        case job::editor_save:
            editor_button("BM_EditSave");
            return true;
        case job::editor_load:
            editor_button("BM_EditLoad");
            return true;
        case job::grab:
            click_on("Bitmap", "BM_Grab");
            return true;
        }
        return false;
    }
    // Up to the moment before the row's job starts.
    void prepare(const row& r) {
        if (r.kind == job::grab)
            disc();
        else
            song_ = mp3_song();
        before_ = read_bytes(song_);
        ASSERT_TRUE(start()) << output();
        if (r.kind == job::grab) {
            ASSERT_TRUE(grabber_open()) << output();
        } else {
            ASSERT_TRUE(open_editor()) << output();
            ASSERT_TRUE(r.kind != job::editor_save || loaded_and_changed()) << output();
        }
    }
    // The job that runs on the new engine did its work.
    bool done_again(const row& r) {
        switch (r.kind) {
        case job::editor_save:
            return eventually([&] { return read_bytes(song_).size() > 1000 && read_bytes(song_) != before_; }, 60s);
        case job::editor_load:
            return eventually([&] { return length() != "00:00:00" && !length().empty(); }, 30s);
        case job::grab:
            return eventually([&] { return whole_files("Music") == 2; }, 60s);
        }
        return false;
    }

    fs::path song_;
    std::string before_;
};

class killed_job : public engine_job, public ::testing::WithParamInterface<row> {};

TEST_P(killed_job, is_told_within_seconds_leaves_the_files_whole_and_runs_again_on_a_new_engine) {
    const row& r = GetParam();
    ASSERT_NO_FATAL_FAILURE(prepare(r));
    const std::vector<pid_t> old = engines();
    ASSERT_EQ(old.size(), 1u);
    const std::size_t seen = output().size();
    ASSERT_TRUE(start_job(r));
    ASSERT_TRUE(temporary_made(r)) << output();
    ASSERT_EQ(::kill(old[0], SIGKILL), 0);

    std::string told = std::string("job failed: ") + r.told;
    if (const auto at = told.find("%s"); at != std::string::npos) told.replace(at, 2, song_.string());
    EXPECT_TRUE(eventually([&] { return output().find(told, seen) != std::string::npos; }, 5s))
        << told << "\n"
        << output().substr(seen);
    EXPECT_TRUE(click_box_button("ORVIX", 0, 1)) << output();
    // The song as it was; of the grab, no file but whole ones (none had been finished).
    EXPECT_EQ(read_bytes(song_), before_);
    EXPECT_EQ(whole_files("Music"), 0);
    EXPECT_TRUE(answers_at_once(answer_times(display_name(), 1s)));

    ASSERT_TRUE(eventually([&] { return engines().size() == 1 && engines()[0] != old[0]; }, 10s)) << output();
    ASSERT_TRUE(start_job(r));
    EXPECT_TRUE(done_again(r)) << output().substr(seen);
    EXPECT_EQ(output().find("job failed:", output().find(told, seen) + told.size()), std::string::npos)
        << output().substr(seen);
}

INSTANTIATE_TEST_SUITE_P(jobs, killed_job,
                         ::testing::Values(row{"editor_mp3_save", job::editor_save, "songs", ".long.mp3.",
                                               "The song was not saved: the engine stopped. %s is as it was."},
                                           row{"editor_mp3_load", job::editor_load, "data", ".decode.wav.",
                                               "%s was not loaded into the editor: the engine stopped."},
                                           row{"grab", job::grab, "Music", ".",
                                               "The grab did not finish: the engine stopped."}),
                         [](const ::testing::TestParamInfo<row>& info) { return std::string(info.param.name); });

// A SIGTERM while the editor's MP3 save runs: the engine stops the job, the player ends in
// order and takes its engines along; the song is as it was.
TEST_F(engine_job, a_sigterm_during_a_job_ends_the_player_in_order) {
    const row save{"editor_mp3_save", job::editor_save, "songs", ".long.mp3.", ""};
    ASSERT_NO_FATAL_FAILURE(prepare(save));
    ASSERT_TRUE(start_job(save));
    ASSERT_TRUE(temporary_made(save)) << output();
    ASSERT_EQ(::kill(program_pid(), SIGTERM), 0);
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(wait_for_end(), 0) << output();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 5s);
    EXPECT_TRUE(eventually([&] { return engines().empty(); }, 3s));
    EXPECT_EQ(read_bytes(song_), before_);
}

}  // namespace
}  // namespace orvix::test

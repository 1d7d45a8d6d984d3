// A long job under the progress dialog whose engine is killed outright, early, halfway or
// just after it renamed its result into place: within a few seconds a box says what the disk
// holds and stays until it is answered, the user's files are whole, the window answers, and
// the same job runs again on the engine the watchdog starts. An effects save given up on a
// killed engine is withdrawn: the new engine writes nothing over the song. A SIGTERM during a
// job ends the player in order, its engines with it.
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_system.h"
#include "tests/e2e/answer_time.h"
#include "tests/e2e/tool_window.h"
#include "tests/support/command_output.h"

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
// When the engine ends: killed once the progress dialog shows, killed once the job's
// temporary is there, or by itself right after it renamed the job's result into place.
enum class moment { early, midway, late };

struct row {
    const char* name;
    job kind;
    moment when;
    // Where the job's temporary appears (below the user's folder) and how its name begins.
    const char* folder;
    const char* temporary;
    // What the box says; "%s" stands for the song's path.
    const char* told;
    // The job's result stands in place all the same: the song's new version, the decoded song.
    bool result_in_place = false;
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
        EXPECT_EQ(exit_code_of("lame --quiet -b 128 " + quoted(wav) + " " + quoted(mp3)), 0);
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
    // The temporaries below the song's folder, the data folder and the cache folder.
    std::vector<std::string> temporaries() const {
        std::vector<std::string> found;
        for (const char* folder : {"songs", "data", ".cache"}) {
            std::error_code none;
            for (auto it = fs::recursive_directory_iterator(user_folder() / folder, none);
                 it != fs::recursive_directory_iterator(); it.increment(none))
                if (platform::is_temporary_name(it->path().filename().string())) found.push_back(it->path().string());
        }
        return found;
    }
    // The notes of the temporaries in flight: each one's path and the writer it names.
    std::map<std::string, pid_t> pending_notes() const {
        std::map<std::string, pid_t> notes;
        std::error_code none;
        for (const auto& note : fs::directory_iterator(user_folder() / "data" / "orvix" / "pending", none)) {
            const std::string name = note.path().filename().string();
            notes[read_bytes(note.path())] = std::atoi(name.substr(name.rfind('.') + 1).c_str());
        }
        return notes;
    }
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

    // Whether the editor counts its song unsaved: Load then first offers to save it, and
    // Cancel keeps the song. Otherwise the load goes on under the progress dialog.
    bool asks_to_save() {
        editor_button("BM_EditLoad");
        bool asked = false;
        eventually(
            [&] {
                if (progress_shown()) return true;
                asked = hands().window_area("ORVIX").has_value() && !progress_shown();
                return asked;
            },
            10s);
        if (asked) {
            EXPECT_TRUE(click_box_button("ORVIX", 2, 3));
        }
        return asked;
    }
    // The progress dialog (whose window has the boxes' title) is open.
    bool progress_shown() { return get("Dialog", "D_Dialog", "Current") == "S_Progress"; }
    // The box that tells the job's end, on the screen 3 s after its line was logged.
    void box_stays() {
        EXPECT_FALSE(progress_shown());
        const auto box = wait_for_window("ORVIX");
        if (!box) {
            ADD_FAILURE() << "no box\n" << hands().describe_windows();
            return;
        }
        std::this_thread::sleep_for(3s);
        EXPECT_TRUE(hands().still_shown(*box)) << hands().describe_windows();
        // Seen, too: no window of the player covers its caption bar.
        const auto bar = picture({box->x + 1, box->y + 1, box->width - 2, 20});
        EXPECT_GT(std::count(bar.begin(), bar.end(), 0x284678u), static_cast<long>(bar.size() / 2))
            << hands().describe_windows();
        EXPECT_TRUE(click_box_button("ORVIX", 0, 1)) << output();
    }

    fs::path song_;
    std::string before_;
};

// A file's identity, size and time of change: what a write over it changes.
std::string identity(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return "missing";
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + " " + std::to_string(st.st_size) + " " +
           std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
}

class killed_job : public engine_job, public ::testing::WithParamInterface<row> {};

TEST_P(killed_job, leaves_a_box_that_tells_what_the_disk_holds_and_runs_again_on_a_new_engine) {
    const row& r = GetParam();
    // The engine's end after its rename is armed by a file, once the song is loaded, that the
    // engine removes as it ends: the engines the watchdog starts after it live on.
    const fs::path armed = user_folder() / "die after rename";
    extra_environment["LD_PRELOAD"] = ORVIX_DIES_AFTER_RENAME_LIBRARY;
    extra_environment["ORVIX_DIES_AFTER_RENAME_PROGRAM"] = "technik";
    extra_environment["ORVIX_DIES_AFTER_RENAME"] = armed.string();
    ASSERT_NO_FATAL_FAILURE(prepare(r));
    if (r.when == moment::late) std::ofstream(armed) << "armed";
    const std::vector<pid_t> old = engines();
    ASSERT_EQ(old.size(), 1u);
    const std::size_t seen = output().size();
    ASSERT_TRUE(start_job(r));
    if (r.when == moment::early) {
        ASSERT_TRUE(scene_shown("S_Progress")) << output();
    }
    if (r.when == moment::midway) {
        ASSERT_TRUE(temporary_made(r)) << output();
    }
    if (r.when != moment::late) {
        ASSERT_EQ(::kill(old[0], SIGKILL), 0);
    }

    std::string told = std::string("job failed: ") + r.told;
    if (const auto at = told.find("%s"); at != std::string::npos) told.replace(at, 2, song_.string());
    EXPECT_TRUE(eventually([&] { return output().find(told, seen) != std::string::npos; }, 10s))
        << told << "\n"
        << output().substr(seen);
    // What the killed engine was writing went before its box. A temporary left then is one
    // that the engine started in its place, which took the job up before it was withdrawn,
    // still writes (its note names that engine); it goes as that engine stops the job.
    const auto notes = pending_notes();
    for (const std::string& left : temporaries()) {
        const auto note = notes.find(left);
        EXPECT_TRUE(note != notes.end() && note->second != old[0]) << left;
    }
    EXPECT_TRUE(eventually([&] { return temporaries().empty(); }, 10s));
    box_stays();
    // The song as it was, or its new version whole; of the grab, no file but whole ones (none
    // had been finished).
    if (r.kind == job::editor_save && r.result_in_place) {
        EXPECT_NE(read_bytes(song_), before_);
        EXPECT_EQ(exit_code_of("mpg123 -q -t " + quoted(song_) + " 2>/dev/null"), 0);
    } else {
        EXPECT_EQ(read_bytes(song_), before_);
    }
    EXPECT_EQ(whole_files("Music"), 0);
    if (r.kind == job::editor_load && r.result_in_place) {
        EXPECT_TRUE(eventually([&] { return length() != "00:00:00" && !length().empty(); }, 10s));
    }
    EXPECT_TRUE(answers_at_once(answer_times(display_name(), 1s)));

    ASSERT_TRUE(eventually([&] { return engines().size() == 1 && engines()[0] != old[0]; }, 10s)) << output();
    // The editor counts the song saved when the disk holds the new version.
    if (r.kind == job::editor_save) {
        EXPECT_EQ(asks_to_save(), !r.result_in_place) << output().substr(seen);
    }
    ASSERT_TRUE(start_job(r));
    EXPECT_TRUE(done_again(r)) << output().substr(seen);
    EXPECT_EQ(output().find("job failed:", output().find(told, seen) + told.size()), std::string::npos)
        << output().substr(seen);
}

constexpr const char* not_saved = "The song was not saved: the engine stopped. %s is as it was.";
constexpr const char* not_loaded = "%s was not loaded into the editor: the engine stopped.";

INSTANTIATE_TEST_SUITE_P(
    jobs, killed_job,
    ::testing::Values(
        row{"editor_mp3_save_early", job::editor_save, moment::early, "songs", ".long.mp3.", not_saved},
        row{"editor_mp3_save_midway", job::editor_save, moment::midway, "songs", ".long.mp3.", not_saved},
        row{"editor_mp3_save_late", job::editor_save, moment::late, "songs", ".long.mp3.",
            "The engine stopped just after it had saved the song: %s holds the new version.", true},
        row{"editor_mp3_load_early", job::editor_load, moment::early, "data", ".decode.wav.", not_loaded},
        row{"editor_mp3_load_midway", job::editor_load, moment::midway, "data", ".decode.wav.", not_loaded},
        row{"editor_mp3_load_late", job::editor_load, moment::late, "data", ".decode.wav.",
            "The engine stopped just after it had decoded %s: the song is loaded into the editor.", true},
        row{"grab", job::grab, moment::midway, "Music", ".", "The grab did not finish: the engine stopped."}),
    [](const ::testing::TestParamInfo<row>& info) { return std::string(info.param.name); });

// An effects save whose engine is killed: the box says so and stays, the song counts as
// unsaved, and the job is withdrawn: the engine the watchdog starts writes nothing over the
// song, however long it is watched.
TEST_F(engine_job, an_effects_save_given_up_is_withdrawn_and_leaves_the_song_unsaved) {
    song_ = song("long.wav", noise(60));
    write("temp.m3u", "#EXTM3U\r\n" + song_.string() + "\r\n");
    ASSERT_TRUE(start()) << output();
    ASSERT_TRUE(open_editor()) << output();
    ASSERT_TRUE(loaded_and_changed()) << output();
    click_on("Button", "B_EditEffects");
    const std::vector<pid_t> old = engines();
    ASSERT_EQ(old.size(), 1u);
    const std::size_t seen = output().size();
    editor_button("BM_EditSave");
    ASSERT_TRUE(eventually([&] { return output().find("editor save ", seen) != std::string::npos; }, 10s));
    ASSERT_EQ(::kill(old[0], SIGKILL), 0);

    const std::string told = "job failed: The song was not saved with its effects: the engine stopped.";
    EXPECT_TRUE(eventually([&] { return output().find(told, seen) != std::string::npos; }, 10s))
        << output().substr(seen);
    EXPECT_EQ(output().find("end edit save", seen), std::string::npos);
    EXPECT_EQ(temporaries(), std::vector<std::string>{});
    box_stays();
    const std::string written = identity(song_);
    ASSERT_TRUE(eventually([&] { return engines().size() == 1 && engines()[0] != old[0]; }, 10s)) << output();
    // Longer than the new engine takes to apply the effects to the whole song.
    const auto until = std::chrono::steady_clock::now() + 8s;
    while (std::chrono::steady_clock::now() < until && identity(song_) == written) std::this_thread::sleep_for(50ms);
    EXPECT_EQ(identity(song_), written) << output().substr(seen);
    EXPECT_TRUE(asks_to_save()) << output().substr(seen);
}

// A SIGTERM while the editor's MP3 save runs: the engine stops the job, the player ends in
// order and takes its engines along; the song is as it was.
TEST_F(engine_job, a_sigterm_during_a_job_ends_the_player_in_order) {
    const row save{"editor_mp3_save", job::editor_save, moment::midway, "songs", ".long.mp3.", ""};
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

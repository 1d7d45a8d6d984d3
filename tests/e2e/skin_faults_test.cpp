// The player under faults a user meets: two starts at the same moment, writes and grabs killed
// halfway, a data folder deleted while it runs, a settings folder that cannot be made, damaged
// settings files, a grab into a read-only folder, a long grab started through the message
// channel, Play on a long playlist whose disk is gone. Nothing is lost, nothing stays behind,
// the window keeps answering and every failure names its true cause.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/paths.h"
#include "tests/e2e/answer_time.h"
#include "tests/e2e/desktop.h"
#include "tests/support/file_bytes.h"

namespace orvix::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Seconds of CD sound, as a WAV file's bytes: noise, which the MP3 encoder takes longest over.
std::string sound(int seconds) {
    std::string samples(static_cast<std::size_t>(176400) * seconds, '\0');
    std::uint32_t noise = 1;
    for (char& byte : samples) byte = static_cast<char>((noise = noise * 1664525u + 1013904223u) >> 24);
    return wave_bytes(1, 2, 44100, 16, samples);
}

class faults : public desktop {
protected:
    void TearDown() override {
        desktop::TearDown();
        if (mounted_) ::umount2(grab_folder().c_str(), MNT_DETACH);
    }

    fs::path data() const { return user_folder() / "data" / "orvix"; }
    fs::path grab_folder() const { return user_folder() / "Music" / "New"; }
    fs::path song(const std::string& name, int seconds = 1) const {
        const fs::path file = user_folder() / "songs" / name;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << sound(seconds);
        return file;
    }
    // A simulated CD drive "E:" with two tracks of that many seconds.
    void disc(int seconds) {
        const fs::path cd = user_folder() / "cd";
        fs::create_directories(cd);
        const int second_track = 2 + seconds, leadout = 2 + 2 * seconds;
        auto at = [](int s) {
            char text[16];
            std::snprintf(text, sizeof text, "%02d:%02d:00", s / 60, s % 60);
            return std::string(text);
        };
        std::ofstream(cd / "toc.txt") << "track 1 00:02:00\ntrack 2 " << at(second_track) << "\nleadout " << at(leadout)
                                      << "\n";
        const std::string track = sound(seconds);
        for (const char* name : {"Track01.wav", "Track02.wav"}) std::ofstream(cd / name, std::ios::binary) << track;
        extra_environment["ORVIX_DRIVES"] = "E=cdrom," + cd.string();
    }
    bool open_grabber() {
        click_on("Bitmap", "BM_OpenTools");
        if (!scene_shown("S_Tools")) return false;
        click_on("Bitmap", "BM_OpenGrab");
        if (!scene_shown("S_Grab")) return false;
        return eventually([&] { return !ask("RecordTree", "C_Record", "Model", "Name.2").empty(); }, 10s);
    }
    // The hidden temporaries of a folder, by name.
    static std::vector<std::string> temporaries(const fs::path& folder) {
        std::vector<std::string> names;
        std::error_code none;
        for (const auto& item : fs::directory_iterator(folder, none))
            if (item.path().filename().string().front() == '.') names.push_back(item.path().filename().string());
        return names;
    }
    bool told(const std::string& text, std::size_t from = 0) {
        return eventually([&] { return output().find(text, from) != std::string::npos; }, 30s);
    }
    // A read-only file system over the grab folder; false when it cannot be mounted (not root).
    bool read_only_grab_folder() {
        fs::create_directories(grab_folder());
        mounted_ = ::mount("tmpfs", grab_folder().c_str(), "tmpfs", MS_RDONLY | MS_NOSUID | MS_NODEV, "size=64k") == 0;
        return mounted_;
    }

private:
    bool mounted_ = false;
};

// Two starts at the same moment: whichever becomes the player, every song given reaches it,
// also when the start without a song wins. Several rounds, as the race goes either way.
TEST_F(faults, two_starts_at_once_both_hand_their_song_to_the_player) {
    fs::create_directories(user_folder() / "config" / "orvix");
    std::ofstream(user_folder() / "config" / "orvix" / "debug");
    const fs::path a = song("a.wav", 5), b = song("b.wav", 5);
    const std::vector<std::vector<fs::path>> rounds = {{a, b}, {{}, b}, {a, {}}, {{}, b}};
    for (std::size_t round = 0; round < rounds.size(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<std::unique_ptr<program_run>> runs;
        for (const fs::path& given : rounds[round]) {
            std::vector<std::string> arguments;
            if (!given.empty()) arguments.push_back(given.string());
            runs.push_back(std::make_unique<program_run>(
                program_folder() / "orvix", arguments, program_folder(), environment(),
                user_folder() / ("run" + std::to_string(runs.size()) + "-" + std::to_string(round))));
        }
        ASSERT_TRUE(eventually([&] { return !runs[0]->running() || !runs[1]->running(); }, 60s));
        program_run& handed = runs[0]->running() ? *runs[1] : *runs[0];
        program_run& player = runs[0]->running() ? *runs[0] : *runs[1];
        EXPECT_EQ(handed.wait(5s), 0) << handed.output();
        for (const fs::path& given : rounds[round]) {
            if (given.empty()) continue;
            const std::string played = "control::set ( PlayShell , " + platform::from_native(given.string()) + " )";
            EXPECT_TRUE(eventually([&] { return player.output().find(played) != std::string::npos; }, 20s))
                << played << "\n"
                << player.output();
        }
        send({"set", "Window", "W_MainScreen", "Command", "Close"});
        ASSERT_EQ(player.wait(20s), 0) << player.output();
    }
}

// What writes killed before their commit left in the program's own folders is removed at the
// next start: only our own temporaries by their exact names, and none that a running writer
// still holds. In the user's folders (the music folder) a name that only looks like one stays:
// the record of temporaries in flight names ours there.
TEST_F(faults, a_start_removes_the_temporaries_killed_writes_left_and_nothing_else) {
    fs::create_directories(data() / "lists");
    fs::create_directories(grab_folder());
    const fs::path left[] = {data() / ".temp.m3u.0123456789abcdef", data() / "lists" / ".mine.m3u.00000000000000ff"};
    const fs::path kept[] = {data() / ".temp.m3u.0123456789ABCDEF",
                             data() / "temp.m3u.0123456789abcdef",
                             data() / ".temp.m3u.0123456789abcde",
                             data() / ".temp.m3u.0123456789abcdef0",
                             grab_folder() / ".hidden",
                             grab_folder() / ".Track01.wav.fedcba9876543210",
                             user_folder() / "outside.0123456789abcdef"};
    for (const auto& f : left) std::ofstream(f) << "half";
    for (const auto& f : kept) std::ofstream(f) << "mine";
    // A link named like a temporary is no temporary of ours: it and its target stay.
    fs::create_symlink(user_folder() / "outside.0123456789abcdef", data() / ".link.m3u.2222222222222222");
    // A write still under way elsewhere holds its temporary.
    const fs::path held = data() / ".held.m3u.1111111111111111";
    std::ofstream(held) << "writing";
    const int fd = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);

    ASSERT_TRUE(start()) << output();
    for (const auto& f : left) EXPECT_FALSE(fs::exists(f)) << f;
    for (const auto& f : kept) EXPECT_TRUE(fs::exists(f)) << f;
    EXPECT_TRUE(fs::is_symlink(data() / ".link.m3u.2222222222222222"));
    EXPECT_TRUE(fs::exists(held));
    ::close(fd);
}

// A grab killed with the player: the next start leaves no half file in the music folder.
TEST_F(faults, a_start_after_a_killed_grab_leaves_no_temporary_behind) {
    disc(90);
    ASSERT_TRUE(start()) << output();
    ASSERT_TRUE(open_grabber()) << output();
    click_on("Button", "B_GrabMp3");
    click_on("Bitmap", "BM_Grab");
    ASSERT_TRUE(eventually([&] { return !temporaries(grab_folder()).empty(); }, 20s)) << output();
    ::kill(program_pid(), SIGKILL);
    wait_for_end();
    // Its engine goes the same way, its file unfinished.
    ::setenv("DISPLAY", display_name().c_str(), 1);
    ::unsetenv("ORVIX_DISPLAY");
    end_stray_engines();
    ASSERT_FALSE(temporaries(grab_folder()).empty());
    ASSERT_TRUE(start()) << output();
    EXPECT_TRUE(eventually([&] { return temporaries(grab_folder()).empty(); }, 20s))
        << testing::PrintToString(temporaries(grab_folder()));
}

// A long grab started through the message channel: the channel answers meanwhile.
TEST_F(faults, the_window_answers_within_200_ms_during_a_long_grab) {
    disc(60);
    ASSERT_TRUE(start()) << output();
    ASSERT_TRUE(open_grabber()) << output();
    click_on("Button", "B_GrabMp3");
    const std::size_t seen = output().size();
    // Sent as another program would, which does not wait for the grab's end.
    std::thread grab([&] { send({"set", "RecordTree", "C_Record", "Start", "true"}); });
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(answers_at_once(answer_times(display_name(), 3s)));
    grab.join();
    // It was a grab that ran meanwhile: its files come only now.
    EXPECT_TRUE(eventually(
        [&] {
            std::error_code none;
            return fs::exists(grab_folder(), none) && temporaries(grab_folder()).empty() &&
                   std::distance(fs::directory_iterator(grab_folder()), fs::directory_iterator()) == 2;
        },
        60s))
        << output().substr(seen);
}

// The data folder deleted while the player runs is made again by the next write.
TEST_F(faults, a_deleted_data_folder_is_made_again) {
    ASSERT_TRUE(start()) << output();
    // Taken away at once, as a file manager's move to the trash does: the player may be
    // writing into it meanwhile, and what it wrote goes with the folder.
    const fs::path gone = data().string() + ".gone";
    fs::rename(data(), gone);
    std::error_code ignored;
    fs::remove_all(gone, ignored);
    const fs::path added = song("added.wav");
    int code = -1;
    run_to_end(program_folder() / "orvix", {added.string()}, program_folder(), environment(), code, 20s);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(eventually(
        [&] {
            std::ifstream list(data() / "temp.m3u", std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(list)), {});
            return text.find(added.string()) != std::string::npos;
        },
        10s))
        << output();
    EXPECT_EQ(output().find("cannot write the playlist"), std::string::npos) << output();
}

// A settings folder that cannot be made (mode bits would not stop root: a file stands in its
// way) is told once, in words that name the folder and the cause, and the player goes on with
// the program folder's texts; the settings it fails to write later, up to its end, are told no
// more, and no other box comes.
struct blocked_folder {
    const char* name;
    const char* blocking_file;  // below the user's folder
};

void PrintTo(const blocked_folder& row, std::ostream* out) { *out << row.name; }

class unmade_settings_folder : public faults, public ::testing::WithParamInterface<blocked_folder> {};

TEST_P(unmade_settings_folder, is_told_once_in_words_and_the_player_goes_on) {
    const fs::path blocking = user_folder() / GetParam().blocking_file;
    fs::create_directories(blocking.parent_path());
    std::ofstream(blocking) << "a file where a folder belongs";
    ASSERT_TRUE(start()) << output();
    const std::string notice =
        "settings cannot be written in " + (user_folder() / "config" / "orvix").string() + ": Not a directory";
    ASSERT_TRUE(told(notice)) << output();
    // The box's words are the language's, not placeholders.
    EXPECT_NE(get("Texte", "T_Texte", "SettingsUnwritable.Text").find("cannot be saved in %s: %s."), std::string::npos)
        << get("Texte", "T_Texte", "SettingsUnwritable.Text");
    ASSERT_TRUE(click_box_button("ORVIX", 0, 1)) << output();

    const fs::path added = song("added.wav");
    int code = -1;
    run_to_end(program_folder() / "orvix", {added.string()}, program_folder(), environment(), code, 20s);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(
        eventually([&] { return ask("PlaylistFileLister", "C_PlaylistFileLister", "Model", "Count") == "1"; }, 10s))
        << output();
    EXPECT_FALSE(hands().window_area("ORVIX")) << output();
    click_on("Button", "B_Close");
    ASSERT_EQ(wait_for_end(), 0) << output();
    const std::string log = output();
    EXPECT_EQ(log.find(notice, log.find(notice) + 1), std::string::npos) << log;
    EXPECT_EQ(log.find("locale text missing"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(faults, unmade_settings_folder,
                         ::testing::Values(blocked_folder{"a_file_in_its_place", "config/orvix"},
                                           blocked_folder{"a_file_in_place_of_its_parent", "config"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Settings the player cannot write at its end (a file stands where its folder of settings
// files belongs) are told in a box over its windows, which names the folder and the cause;
// OK ends the run. A session's end asks nothing: the failure is only logged.
struct exit_close {
    const char* name;
    bool session_ends;
};

void PrintTo(const exit_close& row, std::ostream* out) { *out << row.name; }

class settings_lost_at_exit : public faults, public ::testing::WithParamInterface<exit_close> {};

TEST_P(settings_lost_at_exit, are_told_before_the_windows_go) {
    ASSERT_TRUE(start()) << output();
    const fs::path settings = user_folder() / "config" / "orvix";
    fs::remove_all(settings / "config");
    std::ofstream(settings / "config") << "a file where a folder belongs";
    const std::string notice = "settings cannot be written in " + settings.string() + ": Not a directory";
    if (GetParam().session_ends) {
        ::kill(program_pid(), SIGTERM);
        ASSERT_EQ(wait_for_end(), 0) << output();
        EXPECT_NE(output().find(notice), std::string::npos) << output();
        return;
    }
    click_on("Button", "B_Close");
    ASSERT_TRUE(told(notice)) << output();
    ASSERT_TRUE(wait_for_window("ORVIX")) << output();
    EXPECT_TRUE(hands().window_area(main_title).has_value()) << hands().describe_windows();
    ASSERT_TRUE(click_box_button("ORVIX", 0, 1)) << output();
    ASSERT_EQ(wait_for_end(), 0) << output();
}

INSTANTIATE_TEST_SUITE_P(faults, settings_lost_at_exit,
                         ::testing::Values(exit_close{"closed_by_the_user", false},
                                           exit_close{"the_session_ends", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Settings files found damaged at the start are told in a box and mended: only what reads as
// settings stays, and what could not be read takes its default. A fresh install tells nothing.
struct damaged_settings {
    const char* name;
    const char* file;                    // below the settings folder
    std::optional<std::string> content;  // written before the start; none: a fresh install
    std::string held;                    // what the file holds once the player read it
    std::array<const char*, 4> value;    // a value the player then holds: type, name, property, value
    bool damaged = true;                 // false: the content is no damage, nothing is told
};

void PrintTo(const damaged_settings& row, std::ostream* out) { *out << row.name; }

class damaged_settings_file : public faults, public ::testing::WithParamInterface<damaged_settings> {};

TEST_P(damaged_settings_file, is_told_mended_and_its_defaults_taken) {
    const damaged_settings& row = GetParam();
    const fs::path file = user_folder() / "config" / "orvix" / row.file;
    extra_environment["LANG"] = "de_DE.UTF-8";
    if (row.content) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << *row.content;
    }
    ASSERT_TRUE(start()) << output();
    if (row.content && row.damaged) {
        ASSERT_TRUE(told("damaged settings file kept aside: " + file.string())) << output();
        ASSERT_TRUE(click_box_button("ORVIX", 0, 1)) << output();
        EXPECT_EQ(read_file(file.string() + ".damaged"), *row.content);
    }
    EXPECT_TRUE(eventually([&] { return read_file(file) == row.held; }, 5s)) << read_file(file);
    EXPECT_EQ(get(row.value[0], row.value[1], row.value[2]), row.value[3]);
    click_on("Button", "B_Close");
    ASSERT_EQ(wait_for_end(), 0) << output();
    const std::string log = output();
    const auto notice = log.find("damaged settings file");
    EXPECT_EQ(notice != std::string::npos, row.content && row.damaged) << log;
    if (notice != std::string::npos) {
        EXPECT_EQ(log.find("damaged settings file", notice + 1), std::string::npos) << log;
    }
    EXPECT_EQ(log.find("settings cannot be written"), std::string::npos) << log;
}

std::string junk_lines(int count) {
    std::string lines;
    for (int i = 0; i < count; ++i) lines += "junk " + std::to_string(i) + " = " + std::to_string(i * 7) + "\r\n";
    return lines;
}

const std::string sound_settings = "Option.EqualizerStyle.Value=Rock\r\nOption.EffectStyle.Value=Room\r\n";

INSTANTIATE_TEST_SUITE_P(
    faults, damaged_settings_file,
    ::testing::Values(
        damaged_settings{"sound_settings_with_junk_lines",
                         "sound.txt",
                         sound_settings + junk_lines(402) + "no setting\r\n",
                         sound_settings,
                         {"Options", "O_SoundControl", "Option.EqualizerStyle.Value", "Rock"}},
        // Earlier versions wrote one of 0 bytes for a control with nothing to keep: it keeps
        // nothing, and is no damage.
        damaged_settings{"a_volume_file_of_0_bytes",
                         "config/PC_PlayerCommand.pcd",
                         "",
                         "",
                         {"PlayerCommand", "PC_PlayerCommand", "SetVolume", "80"},
                         false},
        damaged_settings{"a_language_file_of_junk",
                         "language",
                         "\x01\x7Fjunk\r\n",
                         "de\r\n",
                         {"Script", "PY_Options", "Option.Language", "de"}},
        damaged_settings{
            "a_fresh_install", "language", std::nullopt, "de\r\n", {"Script", "PY_Options", "Option.Language", "de"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A grab into a folder that cannot be written tells so, with that cause.
TEST_F(faults, a_grab_into_a_read_only_folder_names_the_cause) {
    if (!read_only_grab_folder()) GTEST_SKIP() << "cannot mount a read-only folder: " << std::strerror(errno);
    disc(1);
    ASSERT_TRUE(start()) << output();
    ASSERT_TRUE(open_grabber()) << output();
    const std::size_t seen = output().size();
    click_on("Bitmap", "BM_Grab");
    ASSERT_TRUE(told("could not be written: Read-only file system", seen)) << output();
    EXPECT_NE(output().find(grab_folder().string(), seen), std::string::npos) << output();
    EXPECT_TRUE(click_box_button("ORVIX", 0, 1)) << output();
}

// A file-size limit (`ulimit -f`) ends no run. A start under a limit too small for the link
// to its engines says so on standard error, naming the limit, and ends with a code of its own,
// not a signal.
TEST_F(faults, a_start_under_a_tiny_file_size_limit_says_why_and_ends_without_a_signal) {
    file_size_limit = 16 * 1024;
    int code = -1;
    const std::string said = run_again({}, code);
    EXPECT_EQ(code, 1) << said;
    EXPECT_NE(said.find("start-up failed : no link to the engines: their shared memory cannot be made under the "
                        "file-size limit (ulimit -f) of 16384 bytes"),
              std::string::npos)
        << said;

    // No file may grow at all: the limit is named too. What the program says goes through a
    // pipe, which no such limit bounds.
    const std::string shell = "set -o pipefail; (ulimit -f 0; exec \"$0\") 2>&1 | cat";
    const std::string said_at_0 =
        run_to_end("/bin/bash", {"-c", shell, (program_folder() / "orvix").string()}, program_folder(), environment(),
                   code, 20s);
    EXPECT_EQ(code, 1) << said_at_0;
    EXPECT_NE(said_at_0.find("under the file-size limit (ulimit -f) of 0 bytes"), std::string::npos) << said_at_0;
}

// A list longer than the limit: an add that would grow it past the limit is told like a full
// disk, the list file stays as it was, and the player goes on.
TEST_F(faults, an_add_past_the_file_size_limit_is_told_like_a_full_disk_and_keeps_the_list) {
    std::string list = "#EXTM3U\r\n";
    for (int k = 0; list.size() < 3400 * 1024; ++k)
        list +=
            (user_folder() / "songs" / ("song number " + std::to_string(k) + " of a long list.wav")).string() + "\r\n";
    fs::create_directories(data());
    std::ofstream(data() / "temp.m3u", std::ios::binary) << list;
    file_size_limit = 2 * 1024 * 1024;
    ASSERT_TRUE(start()) << output();
    const std::string count = ask("PlaylistFileLister", "C_PlaylistFileLister", "Model", "Count");

    const std::size_t seen = output().size();
    int code = -1;
    run_again({song("added.wav").string()}, code);
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(told("cannot write the playlist", seen)) << output().substr(seen);
    ASSERT_TRUE(click_box_button("ORVIX", 0, 1)) << output();
    EXPECT_EQ(read_file(data() / "temp.m3u"), list);
    // The player goes on, the added song on screen.
    EXPECT_EQ(ask("PlaylistFileLister", "C_PlaylistFileLister", "Model", "Count"),
              std::to_string(std::stoi(count) + 1));
    click_on("Button", "B_Close");
    EXPECT_EQ(wait_for_end(), 0) << output();
}

// The engine under the same limit: a grab that outgrows it fails and is told with its cause,
// like one onto a full disk, and leaves no half file behind.
TEST_F(faults, a_grab_past_the_file_size_limit_is_told_and_leaves_nothing) {
    disc(30);
    file_size_limit = 2 * 1024 * 1024;
    ASSERT_TRUE(start()) << output();
    ASSERT_TRUE(open_grabber()) << output();
    const std::size_t seen = output().size();
    click_on("Bitmap", "BM_Grab");
    ASSERT_TRUE(told("could not be written: File too large", seen)) << output().substr(seen);
    EXPECT_TRUE(click_box_button("ORVIX", 0, 1)) << output();
    EXPECT_TRUE(temporaries(grab_folder()).empty()) << testing::PrintToString(temporaries(grab_folder()));
}

// Play on a long playlist whose disk is gone: every song is passed over as missing while the
// window keeps answering, and the player stops with its word that no song could be played.
TEST_F(faults, play_on_a_long_list_of_missing_songs_stops_with_a_word_and_the_window_answers) {
    constexpr int songs = 100000;
    std::string list = "#EXTM3U\r\n";
    const std::string gone = (user_folder() / "unmounted").string();
    for (int i = 0; i < songs; ++i)
        list += gone + "/album " + std::to_string(i / 12) + "/song " + std::to_string(i) + ".mp3\r\n";
    fs::create_directories(data());
    std::ofstream(data() / "temp.m3u", std::ios::binary) << list;
    ASSERT_TRUE(start()) << output();
    ASSERT_TRUE(eventually(
        [&] { return ask("PlaylistFileLister", "C_PlaylistFileLister", "Model", "Count") == std::to_string(songs); },
        60s))
        << output();
    const std::size_t seen = output().size();
    click_on("Button", "B_Play");
    const auto stopped = [&] {
        return output().find("no song of the playlist could be played", seen) != std::string::npos;
    };
    std::vector<std::chrono::milliseconds> times;
    for (const auto end = std::chrono::steady_clock::now() + 120s;
         !stopped() && std::chrono::steady_clock::now() < end;) {
        const auto more = answer_times(display_name(), 1s);
        times.insert(times.end(), more.begin(), more.end());
    }
    ASSERT_TRUE(stopped()) << output().substr(seen);
    ASSERT_FALSE(times.empty());
    const auto slowest = *std::max_element(times.begin(), times.end());
    EXPECT_LT(slowest, 500ms) << "the slowest of " << times.size() << " answers took " << slowest.count() << " ms";
    // One song was tried; the engine was asked for no other.
    const std::string after = output().substr(seen);
    const auto first_failure = after.find("cannot play ");
    EXPECT_NE(first_failure, std::string::npos) << after;
    EXPECT_EQ(after.find("cannot play ", first_failure + 1), std::string::npos) << after;
    // The box of that song, then the word that no song could be played.
    EXPECT_TRUE(click_box_button("ORVIX", 0, 1)) << output();
    EXPECT_TRUE(click_box_button("ORVIX", 0, 1)) << output();
    // Nothing plays: the play button is not lit.
    EXPECT_EQ(get("Button", "B_Play", "State"), "Passiv");
}

}  // namespace
}  // namespace orvix::test

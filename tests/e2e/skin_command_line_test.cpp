// Files and options named on the command line, at a first start and handed to a running
// player: several songs join the end of the current list, which keeps its rows, titles and
// fades, and the first of them plays; a file the player cannot use and an unknown option say
// why.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/paths.h"
#include "tests/e2e/desktop.h"
#include "tests/support/file_bytes.h"

namespace orvix::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class command_line : public desktop {
protected:
    // Twenty seconds of silence under the user's folder, made once; its native path. Long
    // enough that the song asked for still plays when a busy machine's answer comes, and
    // never written again while the player may be reading it.
    std::string song(const std::string& name) {
        const fs::path native = user_folder() / "songs" / name;
        fs::create_directories(native.parent_path());
        if (!fs::exists(native))
            std::ofstream(native, std::ios::binary) << wave_bytes(1, 1, 8000, 16, std::string(20 * 16000, '\0'));
        return native.string();
    }
    fs::path working_copy() const { return user_folder() / "data" / "orvix" / "temp.m3u"; }
    // The working copy's lines, line ends dropped.
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        std::ifstream in(working_copy(), std::ios::binary);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            out.push_back(line);
        }
        return out;
    }
    // The songs of the working copy, by file name, in order.
    std::vector<std::string> songs() const {
        std::vector<std::string> names;
        for (const auto& line : lines())
            if (!line.empty() && line[0] != '#') names.push_back(fs::path(line).filename().string());
        return names;
    }
    ::testing::AssertionResult plays(const std::string& native) {
        std::string wanted = platform::from_native(native), now;
        for (char& c : wanted) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (eventually([&] { return (now = get("PlayerCommand", "PC_PlayerCommand", "PlayingFile")) == wanted; }, 10s))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "playing \"" << now << "\", not \"" << wanted << "\"";
    }
};

TEST_F(command_line, several_files_join_the_end_of_the_list_and_the_first_of_them_plays) {
    const std::string titled = "#EXTINF:1,Kept Title,FADE(1,2000)";
    write("temp.m3u", "#EXTM3U\r\n" + titled + "\r\n" + song("kept one.wav") + "\r\n" + song("kept two.wav") + "\r\n");
    ASSERT_TRUE(start({song("a.wav"), song("b.wav")})) << output();
    EXPECT_TRUE(plays(song("a.wav"))) << output();
    ASSERT_TRUE(eventually([&] { return songs().size() == 4; }, 5s)) << output();
    EXPECT_EQ(songs(), (std::vector<std::string>{"kept one.wav", "kept two.wav", "a.wav", "b.wav"}));
    EXPECT_EQ(lines().at(1), titled);

    // Handed to the running player, the same.
    int code = -1;
    const std::string second = run_again({song("c.wav"), song("d.wav")}, code);
    EXPECT_EQ(code, 0) << second;
    EXPECT_TRUE(plays(song("c.wav"))) << output();
    ASSERT_TRUE(eventually([&] { return songs().size() == 6; }, 5s)) << output();
    EXPECT_EQ(songs(), (std::vector<std::string>{"kept one.wav", "kept two.wav", "a.wav", "b.wav", "c.wav", "d.wav"}));
    EXPECT_EQ(lines().at(1), titled);
}

// A file manager opening several files starts the program once for each: every start hands
// its files over and ends with 0, and every file joins the list once, each start's in order.
class starts_at_once : public command_line, public ::testing::WithParamInterface<int> {};

TEST_P(starts_at_once, hand_every_file_over_once) {
    const int starts = GetParam();
    write("temp.m3u", "#EXTM3U\r\n" + song("kept.wav") + "\r\n");
    ASSERT_TRUE(start()) << output();
    std::vector<std::vector<std::string>> files;
    for (int i = 0; i < starts; ++i)
        files.push_back({song(std::to_string(i) + " a.wav"), song(std::to_string(i) + " b.wav")});
    std::vector<std::unique_ptr<program_run>> runs;
    for (int i = 0; i < starts; ++i)
        runs.push_back(std::make_unique<program_run>(program_folder() / "orvix", files[i], program_folder(),
                                                     environment(),
                                                     user_folder() / ("start " + std::to_string(i) + ".out")));
    for (auto& run : runs) EXPECT_EQ(run->wait(60s), 0) << run->output();
    const std::size_t all = 1 + 2 * static_cast<std::size_t>(starts);
    ASSERT_TRUE(eventually([&] { return songs().size() >= all; }, 20s)) << output();
    std::vector<std::string> listed = songs(), expected{"kept.wav"};
    for (int i = 0; i < starts; ++i)
        for (const char* half : {" a.wav", " b.wav"}) expected.push_back(std::to_string(i) + half);
    EXPECT_EQ(listed.front(), "kept.wav");
    for (int i = 0; i < starts; ++i) {
        const auto a = std::find(listed.begin(), listed.end(), std::to_string(i) + " a.wav");
        EXPECT_TRUE(a != listed.end() && a + 1 != listed.end() && a[1] == std::to_string(i) + " b.wav") << i;
    }
    std::sort(listed.begin(), listed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);
}

INSTANTIATE_TEST_SUITE_P(command_line, starts_at_once, ::testing::Values(4, 8));

// A start that cannot write its hand-over (a file-size limit of 0) says why on standard error
// and fails; nothing handed over before comes again in its place.
TEST_F(command_line, a_hand_over_that_cannot_be_written_is_told_and_nothing_earlier_comes_again) {
    write("temp.m3u", "#EXTM3U\r\n");
    ASSERT_TRUE(start()) << output();
    const std::string first = song("first.wav"), refused = song("refused.wav"), last = song("last.wav");
    int code = -1;
    const std::string said_first = run_again({first}, code);
    EXPECT_EQ(code, 0) << said_first;
    ASSERT_TRUE(eventually([&] { return songs().size() == 1; }, 10s)) << output();

    // Its standard error goes through a pipe, which the limit does not bound.
    const std::string said = run_to_end("/bin/bash",
                                        {"-c", R"(set -o pipefail; (ulimit -f 0 && exec "$0" "$@") 2>&1 | cat)",
                                         (program_folder() / "orvix").string(), refused},
                                        program_folder(), environment(), code, 20s);
    EXPECT_NE(code, 0) << said;
    EXPECT_NE(said.find("not handed to the running player"), std::string::npos) << said;
    EXPECT_NE(said.find("File too large"), std::string::npos) << said;

    const std::string said_last = run_again({last}, code);
    EXPECT_EQ(code, 0) << said_last;
    // A hand-over sent in the refused start's place would have come before this one.
    ASSERT_TRUE(eventually(
        [&] {
            const auto s = songs();
            return !s.empty() && s.back() == "last.wav";
        },
        10s))
        << output();
    EXPECT_EQ(songs(), (std::vector<std::string>{"first.wav", "last.wav"}));
}

// A name with a line break cannot be a row of the list: handed over, it is refused with a box
// and enters neither the list nor its working copy. A "file:" URI is kept as its local path.
TEST_F(command_line, a_handed_over_name_is_refused_whole_or_kept_as_a_local_path) {
    write("temp.m3u", "#EXTM3U\r\n" + song("kept.wav") + "\r\n");
    ASSERT_TRUE(start()) << output();
    auto count = [&] { return ask("PlaylistFileLister", "C_PlaylistFileLister", "Model", "Count"); };
    ASSERT_TRUE(eventually([&] { return count() == "1"; }, 5s)) << count();

    int code = -1;
    const std::string said = run_again({song("new\nline.wav")}, code);
    EXPECT_EQ(code, 0) << said;
    ASSERT_TRUE(wait_for_window("ORVIX")) << output();
    EXPECT_NE(output().find("line break"), std::string::npos) << output();
    click_box_button("ORVIX", 0, 1);
    EXPECT_EQ(count(), "1");
    EXPECT_EQ(songs(), std::vector<std::string>{"kept.wav"});

    const std::string uri = "file://" + user_folder().string() + "/songs/u%20v.wav";
    song("u v.wav");
    const std::string said_again = run_again({uri}, code);
    EXPECT_EQ(code, 0) << said_again;
    EXPECT_TRUE(plays(song("u v.wav"))) << output();
    ASSERT_TRUE(eventually([&] { return songs().size() == 2; }, 5s)) << output();
    EXPECT_EQ(songs(), (std::vector<std::string>{"kept.wav", "u v.wav"}));
    for (const std::string& line : lines()) EXPECT_FALSE(line.starts_with("file:")) << line;
    EXPECT_EQ(count(), "2");
}

TEST_F(command_line, a_file_the_player_cannot_use_is_named_in_a_box_that_takes_return) {
    const fs::path list = user_folder() / "list.pls";
    std::ofstream(list, std::ios::binary) << "[playlist]\nFile1=" << song("a.wav") << "\nNumberOfEntries=1\n";
    ASSERT_TRUE(start({list.string()})) << output();
    const auto box = wait_for_window("ORVIX");
    ASSERT_TRUE(box) << output();
    EXPECT_NE(output().find("cannot use " + platform::from_native(list.string())), std::string::npos) << output();
    // The box has the keyboard without a click.
    EXPECT_TRUE(eventually([&] { return hands().has_keyboard(*box); }, 5s)) << "box " << box->window << "\n"
                                                                            << hands().describe_windows();
    hands().key("Return");
    EXPECT_TRUE(eventually([&] { return !hands().window_area("ORVIX"); }, 5s)) << hands().describe_windows();
}

TEST_F(command_line, an_unknown_option_prints_the_usage_and_ends_with_code_2) {
    int code = -1;
    const std::string said = run_again({"--bogus"}, code);
    EXPECT_EQ(code, 2) << said;
    EXPECT_NE(said.find("unknown option '--bogus'"), std::string::npos) << said;
    EXPECT_NE(said.find("Usage: orvix"), std::string::npos) << said;
    EXPECT_FALSE(hands().window_area(main_title).has_value());
}

}  // namespace
}  // namespace orvix::test

#include "app/single_instance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "framework/window_procedure.h"
#include "platform/headless.h"
#include "platform/paths.h"
#include "platform/user_folders.h"
#include "platform/window.h"
#include "platform/window_registry.h"
#include "tests/framework/framework_fixture.h"
#include "tests/platform/kernel_scope.h"

namespace orvix {
namespace {

using test::read_file;
using test::temp_folder;
using test::working_directory;

std::string parse(std::vector<std::string> args, const std::string& start_folder = "") {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return parse_command_line(static_cast<int>(args.size()), argv.data(), start_folder);
}

TEST(single_instance, the_arguments_are_taken_in_windows_form) {
    temp_folder folder;
    folder.write("songs/a b.mp3", "x");
    const std::string start = folder.path().string();
    struct row {
        std::vector<std::string> args;
        std::string expected;
    } rows[] = {
        {{"orvix"}, ""},
        {{"orvix", ""}, ""},
        {{"orvix", "/home/ann/My Music/a b.mp3"}, "C:\\home\\ann\\My Music\\a b.mp3"},
        // An unquoted path with spaces comes in pieces; one command line held it whole.
        {{"orvix", start + "/songs/a", "b.mp3"}, platform::from_native(start + "/songs/a b.mp3")},
        {{"orvix", "songs/a", "b.mp3"}, platform::from_native(start + "/songs/a b.mp3")},
        {{"orvix", "http://127.0.0.1:8000/x.mp3"}, "http://127.0.0.1:8000/x.mp3"},
        {{"orvix", "http://radio.example/stream.mp3"}, "http://radio.example/stream.mp3"},
        {{"orvix", "restart"}, "restart"},
        {{"orvix", "songs/a b.mp3"}, platform::from_native(start + "/songs/a b.mp3")},
        {{"orvix", "songs/missing.mp3"}, "songs/missing.mp3"},
        // A desktop names files as "file:" URIs: their local paths; one whose name holds a
        // line break stays a URI, for the player to refuse.
        {{"orvix", "file://" + start + "/songs/a%20b.mp3"}, platform::from_native(start + "/songs/a b.mp3")},
        {{"orvix", "file:///m/x%0Ay.mp3"}, "file:///m/x%0Ay.mp3"},
        {{"orvix", "file://elsewhere/m/x.mp3"}, "file://elsewhere/m/x.mp3"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.args.size() > 1 ? r.args[1] : "(none)");
        EXPECT_EQ(parse(r.args, start), r.expected);
    }
}

std::vector<std::string> files(std::vector<std::string> args, const std::string& start_folder) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return command_line_files(static_cast<int>(args.size()), argv.data(), start_folder);
}

// Pieces joined name a file: one file. Otherwise every argument is a file of its own.
TEST(single_instance, several_arguments_are_one_file_only_when_joined_they_name_one) {
    temp_folder folder;
    folder.write("a.wav", "x");
    folder.write("b.wav", "x");
    folder.write("a b.wav", "x");
    folder.write("c d.wav", "x");
    const std::string start = folder.path().string();
    const auto in = [&](const std::string& name) { return platform::from_native(start + "/" + name); };
    struct row {
        std::vector<std::string> args;
        std::vector<std::string> expected;
    } rows[] = {
        {{"orvix", "a.wav", "b.wav"}, {in("a.wav"), in("b.wav")}},
        {{"orvix", "b.wav", "a.wav"}, {in("b.wav"), in("a.wav")}},
        {{"orvix", "a", "b.wav"}, {in("a b.wav")}},
        {{"orvix", "c", "d.wav"}, {in("c d.wav")}},
        {{"orvix", start + "/c", "d.wav"}, {in("c d.wav")}},
        {{"orvix", start + "/a.wav", "missing.wav", "http://127.0.0.1:8000/x.mp3"},
         {in("a.wav"), "missing.wav", "http://127.0.0.1:8000/x.mp3"}},
        {{"orvix", "a.wav", "", "b.wav"}, {in("a.wav"), in("b.wav")}},
        {{"orvix", "missing.wav"}, {"missing.wav"}},
        {{"orvix"}, {}},
    };
    for (const auto& r : rows) {
        std::string name;
        for (const auto& a : r.args) name += a + " ";
        SCOPED_TRACE(name);
        EXPECT_EQ(files(r.args, start), r.expected);
    }
}

// Several files reach the player one per line, in their order. A name with a line break
// would arrive as two other names: it travels as a "file:" URI, for the player to refuse it
// with a box, and is named on standard error with the line break shown.
TEST(single_instance, several_files_are_one_per_line_in_order) {
    temp_folder folder;
    working_directory cwd(folder.path());
    folder.write("songs/a.wav", "x");
    folder.write("songs/b.wav", "x");
    const std::string start = (folder.path() / "songs").string();
    const auto in = [&](const std::string& name) { return platform::from_native(start + "/" + name); };
    EXPECT_EQ(parse({"orvix", "b.wav", "a.wav"}, start), in("b.wav") + "\n" + in("a.wav"));
    EXPECT_EQ(parse({"orvix", "b.wav"}, start), in("b.wav"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(parse({"orvix", "a.wav", "x\ny.wav", "b.wav"}, start),
              in("a.wav") + "\nfile://" + start + "/x%0Ay.wav\n" + in("b.wav"));
    EXPECT_EQ(parse({"orvix", "/m/x\r%.wav"}, start), "file:///m/x%0D%25.wav");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(start + "/x\\ny.wav\n"), std::string::npos) << said;
    EXPECT_NE(said.find("/m/x\\r%.wav\n"), std::string::npos) << said;
}

TEST(single_instance, the_lock_admits_one_instance) {
    test::kernel_scope scope;
    platform::instance_lock first, second;
    ASSERT_TRUE(first.acquire("MutexORVIX"));
    EXPECT_FALSE(second.acquire("MutexORVIX"));
    first.release();
    EXPECT_TRUE(second.acquire("MutexORVIX"));
}

// A running instance's main window, with a procedure that records what reaches it.
class hand_over_test : public ::testing::Test {
protected:
    static std::vector<platform::message>& received() {
        static std::vector<platform::message> list;
        return list;
    }
    static platform::lresult record(platform::window_handle w, unsigned id, platform::wparam wp,
                                    platform::lparam lp) {
        if (id >= platform::msg::first_registered) {
            platform::message m;
            m.window = w;
            m.id = id;
            m.w = wp;
            m.l = lp;
            received().push_back(m);
        }
        return platform::default_window_proc(w, id, wp, lp);
    }
    void SetUp() override {
        platform::headless::reset();
        received().clear();
        if (!platform::class_registered("window 0"))
            platform::register_class({"window 0", 0, &record});
        window = platform::create_window(0, "window 0", "Ombrel ORVIX", platform::ws::popup, 0, 0, 100, 100, 0);
        ASSERT_NE(window, 0u);
    }
    void TearDown() override {
        platform::destroy_window(window);
        platform::close_window_registry();
    }
    // Runs the queue until `done` or two seconds passed.
    template <class F>
    bool pump_until(F done) {
        for (int i = 0; i < 200 && !done(); ++i) {
            platform::headless::run_pending();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done();
    }

    test::kernel_scope scope;
    temp_folder folder;
    working_directory cwd{folder.path()};
    platform::window_handle window = 0;
};

// Each start's files travel in a file of its own, named by the message; the player takes it
// once and removes it, so a message that comes again finds nothing.
TEST_F(hand_over_test, each_hand_over_is_a_file_of_its_own_that_is_taken_once) {
    ASSERT_TRUE(hand_over("C:\\music\\a b.mp3", "window 0", "Ombrel ORVIX", "ORVIX Song Update"));
    ASSERT_TRUE(hand_over("C:\\music\\a.wav\nC:\\music\\b c.wav", "window 0", "Ombrel ORVIX", "ORVIX Song Update"));
    ASSERT_TRUE(pump_until([] { return received().size() == 2; }));
    const std::vector<std::string> written = {"C:\\music\\a b.mp3\r\n", "C:\\music\\a.wav\r\nC:\\music\\b c.wav\r\n"};
    const std::vector<std::string> taken = {"C:\\music\\a b.mp3", "C:\\music\\a.wav\nC:\\music\\b c.wav"};
    for (std::size_t i = 0; i < 2; ++i) {
        const platform::message& m = received()[i];
        EXPECT_EQ(m.id, platform::register_window_message("ORVIX Song Update"));
        EXPECT_EQ(m.w, 100000u);
        EXPECT_NE(m.l, hand_over_legacy_id);
        EXPECT_EQ(read_file(hand_over_file(m.l)), written[i]);
        EXPECT_EQ(take_hand_over(m.l), taken[i]);
        EXPECT_EQ(take_hand_over(m.l), std::nullopt);
    }
    EXPECT_NE(received()[0].l, received()[1].l);
    // The file of earlier versions' starts, taken the same way.
    folder.write("play", "C:\\music\\old.mp3\r\n");
    EXPECT_EQ(take_hand_over(hand_over_legacy_id), "C:\\music\\old.mp3");
    EXPECT_EQ(take_hand_over(hand_over_legacy_id), std::nullopt);
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

// Starts at the same moment (a file manager opening several files) each reach the player with
// their own files, none lost and none twice.
TEST_F(hand_over_test, starts_at_the_same_moment_hand_over_every_file_once) {
    constexpr int starts = 8;
    std::vector<std::thread> threads;
    std::vector<char> handed(starts, 0);
    for (int i = 0; i < starts; ++i)
        threads.emplace_back([i, &handed] {
            const std::string n = std::to_string(i);
            handed[i] =
                hand_over("C:\\" + n + "a.wav\nC:\\" + n + "b.wav", "window 0", "Ombrel ORVIX", "ORVIX Song Update");
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(handed, std::vector<char>(starts, 1));
    ASSERT_TRUE(pump_until([] { return received().size() >= starts; }));
    std::vector<std::string> files;
    for (const platform::message& m : received()) files.push_back(take_hand_over(m.l).value_or("(none)"));
    std::sort(files.begin(), files.end());
    std::vector<std::string> expected;
    for (int i = 0; i < starts; ++i)
        expected.push_back("C:\\" + std::to_string(i) + "a.wav\nC:\\" + std::to_string(i) + "b.wav");
    EXPECT_EQ(files, expected);
}

// A start whose hand-over cannot be written says why and sends nothing: no earlier hand-over
// reaches the player again in its place.
TEST_F(hand_over_test, a_hand_over_that_cannot_be_written_is_refused_and_nothing_is_sent) {
    ASSERT_TRUE(hand_over("C:\\first.wav", "window 0", "Ombrel ORVIX", "ORVIX Song Update"));
    ASSERT_TRUE(pump_until([] { return received().size() == 1; }));
    // The runtime folder is a file: nothing can be written below it.
    folder.write("runtime", "");
    platform::user_folders places;
    places.program = folder.path().string();
    places.config = places.data = places.cache = (folder.path() / "user").string();
    places.runtime = (folder.path() / "runtime").string();
    platform::use_user_folders(places, false);
    try {
        hand_over("C:\\second.wav", "window 0", "Ombrel ORVIX", "ORVIX Song Update");
        ADD_FAILURE() << "the hand-over was written";
    } catch (const hand_over_failure& failure) {
        const std::string why = failure.what();
        EXPECT_NE(why.find(places.runtime + "/play."), std::string::npos) << why;
        EXPECT_NE(why.find("Not a directory"), std::string::npos) << why;
    }
    platform::stop_user_folders();
    pump_until([] { return received().size() > 1; });
    EXPECT_EQ(received().size(), 1u);
}

TEST_F(hand_over_test, without_a_file_only_the_window_comes_to_the_front) {
    ASSERT_FALSE(platform::is_window_visible(window));
    ASSERT_TRUE(hand_over("", "window 0", "Ombrel ORVIX", "ORVIX Song Update"));
    EXPECT_TRUE(pump_until([&] { return platform::is_window_visible(window); }));
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
    EXPECT_TRUE(received().empty());
}

TEST_F(hand_over_test, without_the_running_window_nothing_is_handed_over) {
    EXPECT_FALSE(hand_over("C:\\a.mp3", "window 0", "Another Title", "ORVIX Song Update"));
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

class play_shell_test : public test::framework_test {};

TEST_F(play_shell_test, waits_for_the_start_and_reaches_only_a_live_player_control) {
    test::class_override players("PlayerCommand", &make_control<test::probe>);
    load("(PlayerCommand\n(PC_PlayerCommand\n.PlayShell = none\n)\n)\n");
    // Handed over while the start is under way: kept until its own first commands ran.
    play_shell("C:\\early.mp3");
    control* player = manager().get_control("PlayerCommand", "PC_PlayerCommand");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->get("PlayShell"), "none");
    take_hand_overs();
    EXPECT_EQ(player->get("PlayShell"), "C:\\early.mp3");
    manager().delete_controls();
    play_shell("C:\\a.mp3");
    EXPECT_EQ(manager().find_control("PC_PlayerCommand"), nullptr);  // never created here
    player = manager().get_control("PlayerCommand", "PC_PlayerCommand");
    ASSERT_NE(player, nullptr);
    play_shell("C:\\a.mp3");
    EXPECT_EQ(player->get("PlayShell"), "C:\\a.mp3");
    play_shell("");
    EXPECT_EQ(player->get("PlayShell"), "C:\\a.mp3");
}

}  // namespace
}  // namespace orvix

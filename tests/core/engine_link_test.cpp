// The engine programs started from a temporary program folder, driven as the program does.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include "companion/zun_kom.h"
#include "core/commander.h"
#include "core/engine_job.h"
#include "core/engine_processes.h"
#include "platform/instance_lock.h"
#include "platform/main_thread.h"
#include "platform/named_event.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/window_registry.h"
#include "tests/core/http_test_server.h"
#include "tests/core/technik_client.h"
#include "tests/platform/kernel_scope.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A silent 8-bit mono WAV of `ms` milliseconds at 8000 Hz.
void write_wav(const fs::path& file, int ms) {
    const std::string wav = orvix::test::wave_bytes(1, 1, 8000, 8, std::string(8 * static_cast<std::size_t>(ms), char(128)));
    std::ofstream(file, std::ios::binary) << wav;
}

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = 5000ms) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return condition();
}

platform::found_window technik_window() { return platform::find_window("OmbrelORVIX", "OmbrelORVIXw1"); }
platform::found_window technik2_window() { return platform::find_window("ThunderRT5Form", "OmbrelORVIXw2"); }

class engine_link : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"technik", "technik2", "libzun_kom.so"})
            fs::copy_file(fs::path(ORVIX_PROGRAM_DIR) / name, folder.path() / name);
        setenv("ORVIX_ENGINE_PARENT", std::to_string(getpid()).c_str(), 1);  // no engine outlives us
        cwd = std::make_unique<orvix::test::working_directory>(folder.path());
        orvix::reset_job_counter();
        ASSERT_TRUE(orvix::create_engine_done_event());
    }

    void TearDown() override {
        // Told to end first, so that the kills below start no engine that outlives the test.
        orvix::close_technik();
        for (auto w : {technik_window(), technik2_window()})
            if (w) platform::kill_process(w.process);
        orvix::close_engine_done_event();
        KomClose();
        cwd.reset();
        unsetenv("ORVIX_ENGINE_PARENT");
    }

    void start_engines() {
        orvix::start_technik_threads();
        ASSERT_TRUE(eventually([] { return technik_window() && technik2_window(); }));
    }

    void send(orvix::engine_job job) {
        orvix::send_engine_job(job, {orvix::engine_done_event(), 2000, "send technik timeout"});
    }

    orvix::test::kernel_scope scope;
    orvix::test::temp_folder folder;
    std::unique_ptr<orvix::test::working_directory> cwd;
};

TEST_F(engine_link, play_stop_restart_and_end) {
    testing::internal::CaptureStdout();
    start_engines();
    write_wav(folder.path() / "song.wav", 600);

    // Play: "play" with rising progress up to 1000, one song key.
    orvix::engine_job play("play");
    play.file(0, platform::from_native((folder.path() / "song.wav").string()));
    send(play);
    std::vector<orvix::engine_status> seen;
    ASSERT_TRUE(eventually([&] {
        seen.push_back(orvix::engine_status::read());
        return seen.back().progress() == 1000;
    }));
    int last = 0;
    bool between = false;
    for (const auto& s : seen) {
        ASSERT_TRUE(s.valid());
        ASSERT_EQ(s.state(), "play");
        ASSERT_EQ(s.song_key(), seen.front().song_key());
        ASSERT_GE(s.progress(), last);
        between = between || (s.progress() > 0 && s.progress() < 1000);
        last = s.progress();
    }
    EXPECT_TRUE(between);
    EXPECT_FALSE(seen.front().song_key().empty());
    std::this_thread::sleep_for(60ms);
    auto after = orvix::engine_status::read();  // the end stays
    EXPECT_EQ(after.state(), "play");
    EXPECT_EQ(after.progress(), 1000);
    EXPECT_EQ(after.time_ms(), 600);
    EXPECT_EQ(after.song_key(), seen.front().song_key());

    // Stop: "stop" and "0" at once.
    orvix::engine_job stop("stop");
    stop.line("dummy").line("dummy");
    send(stop);
    auto stopped = orvix::engine_status::read();
    EXPECT_EQ(stopped.state(), "stop");
    EXPECT_EQ(stopped.progress(), 0);

    // technik killed: its end starts the look-up, which starts it (and technik2) again.
    int old_technik = technik_window().process;
    int old_technik2 = technik2_window().process;
    platform::kill_process(old_technik);
    ASSERT_TRUE(eventually([&] { return technik_window() && technik_window().process != old_technik; }));
    EXPECT_EQ(technik2_window().process, old_technik2);  // a second technik2 does no harm

    // Only technik2 gone: only technik2 is started (by its end's look-up or the watchdog's).
    int technik_now = technik_window().process;
    platform::kill_process(old_technik2);
    ASSERT_TRUE(eventually([&] {
        orvix::check_technik();
        return technik2_window() && technik2_window().process != old_technik2;
    }));
    EXPECT_EQ(technik_window().process, technik_now);

    // "ende" ends both.
    int t1 = technik_window().process, t2 = technik2_window().process;
    orvix::close_technik();
    EXPECT_TRUE(eventually([&] { return !platform::process_alive(t1) && !platform::process_alive(t2); }));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("restart technik 1"), std::string::npos);
    EXPECT_NE(out.find("restart technik 2"), std::string::npos);
    EXPECT_EQ(out.find("timeout"), std::string::npos);
}

// A job written while technik was gone is played by the technik the watchdog starts.
TEST_F(engine_link, a_restart_keeps_a_job_no_technik_has_read) {
    testing::internal::CaptureStdout();
    start_engines();
    write_wav(folder.path() / "song.wav", 300);
    const int old_technik = technik_window().process;
    // Gone from the program folder for a while: the look-up at the killed engine's end
    // starts none.
    fs::rename(folder.path() / "technik", folder.path() / "technik.away");
    platform::kill_process(old_technik);
    ASSERT_TRUE(eventually([&] { return !platform::process_alive(old_technik); }));
    std::this_thread::sleep_for(100ms);
    fs::rename(folder.path() / "technik.away", folder.path() / "technik");
    ASSERT_FALSE(technik_window());
    orvix::engine_job play("play");
    play.file(0, platform::from_native((folder.path() / "song.wav").string()));
    orvix::send_engine_job(play, {});
    const auto before = std::chrono::steady_clock::now();
    orvix::check_technik();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 100ms) << "the look-up runs off the caller's thread";
    ASSERT_TRUE(eventually([&] { return technik_window() && technik_window().process != old_technik; }));
    EXPECT_TRUE(eventually([] { return orvix::engine_status::read().state() == "play"; }));
    testing::internal::GetCapturedStdout();
}

// A killed (or crashed) engine is replaced at once: its end, seen by the thread that started
// it, starts the look-up; no tick of a window asks for one here. An engine that ends by
// itself, as "ende" ends it, is not started again.
TEST_F(engine_link, a_killed_engine_is_replaced_without_waiting_for_the_watchdog) {
    testing::internal::CaptureStdout();
    start_engines();
    const int old_technik = technik_window().process;
    platform::kill_process(old_technik);
    const auto killed = std::chrono::steady_clock::now();
    ASSERT_TRUE(eventually([&] { return technik_window() && technik_window().process != old_technik; }));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - killed);

    const int t1 = technik_window().process, t2 = technik2_window().process;
    orvix::close_technik();
    ASSERT_TRUE(eventually([&] { return !platform::process_alive(t1) && !platform::process_alive(t2); }));
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(technik_window());
    EXPECT_FALSE(technik2_window());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("an engine ended unasked: looked up at once"), std::string::npos) << out;
    std::printf("replaced after %lld ms\n", static_cast<long long>(took.count()));
}

// While both engines run, the look-up finds them in their kept window tables and the
// watchdog's thread waits on those tables' connections: an engine's end wakes the main
// thread's loop at once, and the look-up then due starts the engine again.
TEST_F(engine_link, the_watchdog_guards_running_engines_and_wakes_the_loop_when_one_ends) {
    testing::internal::CaptureStdout();
    platform::set_main_thread();
    start_engines();
    ASSERT_TRUE(eventually([] {
        orvix::check_technik();
        return orvix::engines_guarded();
    }));
    while (platform::serve_main_thread_requests() > 0) {}
    for (const bool first : {false, true}) {
        SCOPED_TRACE(first ? "technik" : "technik2");
        const int old = first ? technik_window().process : technik2_window().process;
        platform::kill_process(old);
        EXPECT_TRUE(eventually([] { return !orvix::engines_guarded(); }));
        EXPECT_TRUE(eventually([] { return platform::serve_main_thread_requests() > 0; }));
        orvix::check_technik();
        ASSERT_TRUE(eventually([&] {
            const auto w = first ? technik_window() : technik2_window();
            return w && w.process != old;
        }));
        ASSERT_TRUE(eventually([] {
            orvix::check_technik();
            return orvix::engines_guarded();
        }));
    }
    testing::internal::GetCapturedStdout();
}

// A killed engine refuses connections to its window a moment before the system drops its
// lock: the engine started in its place waits for that lock, and a second start beside a
// running engine still ends without taking over.
TEST_F(engine_link, an_engine_started_while_the_killed_one_ends_takes_its_place) {
    struct kind {
        const char* program;
        std::function<platform::found_window()> window;
    };
    for (const kind& k : {kind{"technik", technik_window}, kind{"technik2", technik2_window}}) {
        SCOPED_TRACE(k.program);
        platform::instance_lock ending;  // held as by an engine whose window is gone already
        ASSERT_TRUE(ending.acquire(k.program));
        platform::spawn_options options;
        options.working_folder = ".";
        const int started = platform::spawn_detached(k.program, {}, options);
        ASSERT_GT(started, 0);
        std::this_thread::sleep_for(200ms);  // it meets the held lock
        EXPECT_TRUE(platform::process_alive(started));
        ending.release();
        ASSERT_TRUE(eventually([&] { return k.window().process == started; }));

        const int second = platform::spawn_detached(k.program, {}, options);
        ASSERT_GT(second, 0);
        EXPECT_TRUE(eventually([&] { return !platform::process_alive(second); }));
        EXPECT_EQ(k.window().process, started);
        platform::kill_process(started);
        ASSERT_TRUE(eventually([&] { return !platform::process_alive(started); }));
    }
}

// A stream named on the command line: the program clears the command channel and writes
// "playhttp" without waiting for the engine. Its request reaches the radio server at once,
// whether the engines idle or are still starting.
TEST_F(engine_link, a_stream_handed_to_the_engine_reaches_its_server_at_once) {
    testing::internal::CaptureStdout();
    for (const bool starting : {false, true}) {
        SCOPED_TRACE(starting ? "engines starting" : "engines idle");
        orvix::test::http_test_server radio({{"", orvix::test::http_reply::silent}});
        if (starting) {
            orvix::start_technik_threads();
        } else {
            start_engines();
            std::this_thread::sleep_for(100ms);  // both engines wait for a job by now
        }
        orvix::clear_command_channel(orvix::clearing_blanks);
        orvix::engine_job job("playhttp");
        job.file(0, radio.url("/live"));
        KomSetString(orvix::engine_job_text(orvix::take_job_number(), job.command_lines()).c_str(), 0);
        EXPECT_TRUE(eventually([&] { return !radio.requests().empty(); }, 5000ms));
        if (starting) {
            ASSERT_TRUE(eventually([] { return technik_window() && technik2_window(); }));
        }
        orvix::engine_job stop("stop");
        stop.line("dummy").line("dummy");
        send(stop);
        // Told to end first: a killed engine is otherwise replaced at once.
        orvix::close_technik();
        for (auto w : {technik_window(), technik2_window()})
            if (w) platform::kill_process(w.process);
        ASSERT_TRUE(eventually([] { return !technik_window() && !technik2_window(); }));
    }
    testing::internal::GetCapturedStdout();
}

// Stand-in engines that only note their start: at launch each engine starts once, and a
// restart of technik brings technik2 along.
TEST(engine_starts, launch_starts_each_engine_once) {
    orvix::test::kernel_scope scope;
    orvix::test::temp_folder folder;
    orvix::test::working_directory cwd(folder.path());
    for (const char* name : {"technik", "technik2"}) {
        const fs::path script = folder.path() / name;
        std::ofstream(script) << "#!/bin/sh\necho " << name << " >> started\n";
        fs::permissions(script, fs::perms::owner_all);
    }
    auto starts = [&] {
        std::ifstream in(folder.path() / "started");
        std::map<std::string, int> counted;
        for (std::string line; std::getline(in, line);) ++counted[line];
        return counted;
    };
    orvix::start_technik_threads();
    ASSERT_TRUE(eventually([&] { return starts().size() == 2; }));
    std::this_thread::sleep_for(300ms);  // a second start would have come by now
    EXPECT_EQ(starts(), (std::map<std::string, int>{{"technik", 1}, {"technik2", 1}}));

    orvix::restart_technik_1();
    EXPECT_TRUE(eventually([&] { return starts() == std::map<std::string, int>{{"technik", 2}, {"technik2", 2}}; }));
    KomClose();
}

// The technik of the test's program folder, the working directory.
std::string run_client(const std::vector<std::string>& arguments) {
    return orvix::test::run_client("./technik", arguments);
}

TEST_F(engine_link, command_line_client_reaches_the_controls_through_the_commander) {
    platform::set_main_thread();
    std::map<std::string, std::string> values;
    orvix::commander::control_access access;
    access.set = [&](const std::string& t, const std::string& n, const std::string& p, const std::string& v) {
        EXPECT_TRUE(platform::is_main_thread());
        values[t + "." + n + "." + p] = v;
    };
    access.get = [&](const std::string& t, const std::string& n, const std::string& p) {
        return values[t + "." + n + "." + p];
    };
    orvix::commander server(access);
    server.start_serving("orvix");
    testing::internal::CaptureStdout();
    std::string set_answer = run_client({"set", "Options", "O_Main", "Volume", "42"});
    std::string get_answer = run_client({"get", "Options", "O_Main", "Volume"});
    std::string empty_answer = run_client({"get", "Options", "O_Main", "Nothing"});
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(set_answer, "set\ntrue\n0\n");
    EXPECT_EQ(get_answer, "get\ntrue\n0\n42\n");
    EXPECT_EQ(empty_answer, "get\ntrue\n0\n$%$\n");
    server.stop();
}

}  // namespace

// Idle engines sleep until a job comes: a job after a quiet spell is still answered at once,
// and both end as soon as the process they outlive is gone.
TEST_F(engine_link, sleeping_engines_answer_jobs_and_end_with_their_parent) {
    testing::internal::CaptureStdout();
    pid_t keeper = fork();
    if (keeper == 0) {
        pause();
        _exit(0);
    }
    ASSERT_GT(keeper, 0);
    setenv("ORVIX_ENGINE_PARENT", std::to_string(keeper).c_str(), 1);
    start_engines();
    std::this_thread::sleep_for(300ms);  // nothing to do: both wait for a job
    orvix::engine_job stop("stop");
    stop.line("dummy").line("dummy");
    send(stop);
    EXPECT_EQ(orvix::engine_status::read().state(), "stop");

    const int t1 = technik_window().process, t2 = technik2_window().process;
    kill(keeper, SIGKILL);
    waitpid(keeper, nullptr, 0);
    EXPECT_TRUE(eventually([&] { return !platform::process_alive(t1) && !platform::process_alive(t2); }, 3000ms));
    testing::internal::GetCapturedStdout();
}

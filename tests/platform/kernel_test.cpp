/*
 * Exercises the platform layer's cross-process kernel objects inside a per-test kernel_scope:
 * named shared memory, named events, a robust mutex in shared memory, named instance locks, and a
 * window registry that other processes query over Unix sockets kept in the scope's folder. Many
 * tests fork a child that reports readiness through a pipe and then blocks in pause() until
 * SIGKILL, so the parent can check what is visible while the child lives and after it dies. Other
 * tests check spawning without a shell, executable name mapping, and requests that run only when
 * the main thread serves them.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/instance_lock.h"
#include "platform/main_thread.h"
#include "platform/named_event.h"
#include "platform/instance_lock.h"
#include "platform/process.h"
#include "platform/shared_memory.h"
#include "platform/shared_sync.h"
#include "platform/window_registry.h"
#include "tests/platform/kernel_scope.h"
#include "tests/support/temp_folder.h"

namespace {

using platform::named_event;
using clock_type = std::chrono::steady_clock;

// Each test of this fixture holds a kernel_scope for its whole run; the registry tests read
// scope.folder() to find the "windows" folder that holds one socket per registering process.
class kernel : public ::testing::Test {
protected:
    orvix::test::kernel_scope scope;
};

// Milliseconds since `since`, truncated by duration_cast; the timed-wait check compares against 45
// rather than 50 to leave room for that truncation.
int elapsed_ms(clock_type::time_point since) {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now() - since).count());
}

// Creating a name that already exists maps the same memory and reports created() false; the file
// behind the block must carry mode 0600, and open on an unknown name throws instead of creating
// it.
TEST_F(kernel, shared_memory_is_private_and_shared_by_name) {
    auto a = platform::shared_memory::create("block", 4096);
    ASSERT_TRUE(a.created());
    auto b = platform::shared_memory::create("block", 4096);  // exists: same memory
    EXPECT_FALSE(b.created());
    static_cast<char*>(a.data())[100] = 'x';
    EXPECT_EQ(static_cast<char*>(b.data())[100], 'x');
    EXPECT_EQ(static_cast<char*>(a.data())[0], 0);  // new blocks are zero

    struct stat st {};
    std::string path = "/dev/shm" + platform::kernel_object_name("block");
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    EXPECT_THROW(platform::shared_memory::open("missing", 16), std::runtime_error);
}

TEST_F(kernel, shared_memory_of_wrong_mode_is_refused) {
    // A block that others could open is not ours to trust.
    std::string path = platform::kernel_object_name("open_to_all");
    // O_EXCL makes this fail if the name already exists, so the block checked below is the one
    // made here with a mode open to everyone.
    int fd = shm_open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
    ASSERT_GE(fd, 0);
    // shm_open's mode is filtered by the umask, so fchmod sets 0666 exactly; create must then
    // refuse the block by throwing rather than map it.
    fchmod(fd, 0666);
    ASSERT_EQ(ftruncate(fd, 64), 0);
    close(fd);
    EXPECT_THROW(platform::shared_memory::create("open_to_all", 64), std::runtime_error);
}

TEST_F(kernel, manual_and_auto_reset_events) {
    auto manual = named_event::create("manual", named_event::reset_kind::manual);
    auto automatic = named_event::create("auto", named_event::reset_kind::automatic);
    // wait(0) only tests the state and returns at once; a manual event stays set until reset(),
    // while an automatic one is cleared by the wait that sees it.
    EXPECT_FALSE(manual.wait(0));
    manual.set();
    EXPECT_TRUE(manual.wait(0));
    EXPECT_TRUE(manual.wait(0));  // stays set
    manual.reset();
    EXPECT_FALSE(manual.wait(0));

    automatic.set();
    EXPECT_TRUE(automatic.wait(0));
    EXPECT_FALSE(automatic.wait(0));  // the wait reset it

    auto start = clock_type::now();
    EXPECT_FALSE(automatic.wait(50));
    EXPECT_GE(elapsed_ms(start), 45);

    // The thread sets the event through the handle opened by name after 20 ms, which must wake the
    // wait on the creating handle; 5000 ms only bounds a failing run.
    auto opened = named_event::open("auto");  // the same event under its name
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        opened.set();
    });
    EXPECT_TRUE(automatic.wait(5000));
    setter.join();
    EXPECT_THROW(named_event::open("never_made"), std::runtime_error);
}

TEST_F(kernel, event_survives_a_process_killed_holding_its_mutex) {
    // The mutex lives in shared memory so the forked child locks the very same object; init runs
    // before fork so both processes see it initialised.
    auto block = platform::shared_memory::create("robust", sizeof(platform::robust_mutex));
    auto* mutex = static_cast<platform::robust_mutex*>(block.data());
    mutex->init();
    pid_t child = fork();
    if (child == 0) {
        mutex->lock();
        _exit(0);  // dies holding it
    }
    int status = 0;
    // Reaping the child first guarantees its owner has died before the parent tries the lock,
    // which must then return instead of hanging.
    waitpid(child, &status, 0);
    std::atomic<bool> locked{false};
    // If lock never returned, the join would block and the test would hang rather than fail.
    std::thread t([&] {
        mutex->lock();
        locked = true;
        mutex->unlock();
    });
    t.join();
    EXPECT_TRUE(locked);
}

TEST_F(kernel, event_set_by_another_process) {
    // Created before fork so the child's open by name finds it; the parent's wait succeeds only if
    // a set from another process reaches this handle.
    auto event = named_event::create("cross", named_event::reset_kind::automatic);
    pid_t child = fork();
    if (child == 0) {
        auto e = named_event::open("cross");
        e.set();
        _exit(0);
    }
    EXPECT_TRUE(event.wait(5000));
    waitpid(child, nullptr, 0);
}

TEST_F(kernel, instance_lock_is_exclusive_until_released) {
    // Two lock objects in one process still exclude each other: the name alone decides, and
    // release lets the next acquire succeed.
    platform::instance_lock first, second;
    EXPECT_TRUE(first.acquire("MutexORVIX"));
    EXPECT_FALSE(second.acquire("MutexORVIX"));
    first.release();
    EXPECT_TRUE(second.acquire("MutexORVIX"));
}

TEST_F(kernel, a_lock_is_seen_while_held_and_goes_with_its_process) {
    // present and holder only query; holder gives the holding pid, and 0 once nobody holds the
    // name.
    EXPECT_FALSE(platform::instance_lock::present("served"));  // never made
    platform::instance_lock mark, rival;
    ASSERT_TRUE(mark.acquire("served"));
    EXPECT_TRUE(platform::instance_lock::present("served"));
    EXPECT_TRUE(platform::instance_lock::present("served"));  // testing does not take it away
    EXPECT_EQ(platform::instance_lock::holder("served"), getpid());
    EXPECT_FALSE(rival.acquire("served"));
    mark.release();
    EXPECT_FALSE(platform::instance_lock::present("served"));
    EXPECT_EQ(platform::instance_lock::holder("served"), 0);

    // A holder that dies without letting go.
    int ready[2];
    // The child writes whether its acquire succeeded, so the parent reads the lock state only
    // after the child surely holds it.
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    if (child == 0) {
        platform::instance_lock own;
        char c = own.acquire("served") ? 1 : 0;
        [[maybe_unused]] auto n = write(ready[1], &c, 1);
        // pause keeps the child holding the lock until the SIGKILL below, which gives it no chance
        // to release.
        pause();
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 1);
    EXPECT_TRUE(platform::instance_lock::present("served"));
    // Those who outlive it learn who it was while it holds the lock, and no one after.
    EXPECT_EQ(platform::instance_lock::holder("served"), child);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    // After the kill and reap, the lock must count as free although release was never called.
    EXPECT_FALSE(platform::instance_lock::present("served"));
    EXPECT_EQ(platform::instance_lock::holder("served"), 0);
    close(ready[0]);
    close(ready[1]);
}

// executable_name drops a trailing ".exe" in any case and turns backslashes into slashes, e.g.
// "sub\\tool.exe" becomes "sub/tool"; a name that is nothing but ".exe" stays as it is.
TEST(process, executable_names_drop_exe) {
    struct row {
        const char* in;
        const char* out;
    } rows[] = {{"technik.exe", "technik"}, {"TECHNIK2.EXE", "TECHNIK2"}, {"update", "update"},
                {".exe", ".exe"}, {"sub\\tool.exe", "sub/tool"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.in);
        EXPECT_EQ(platform::executable_name(r.in), r.out);
    }
}

TEST(process, spawn_runs_no_shell_and_reports_missing_programs) {
    orvix::test::temp_folder folder;
    auto marker = folder.path() / "made";
    // Through a shell the argument would create the marker file.
    int pid = platform::spawn_detached("/bin/echo", {"x; touch " + marker.string()}, {folder.path().string(), false});
    EXPECT_GT(pid, 0);
    // Waits at most 100 x 10 ms, about one second, for echo to finish.
    for (int i = 0; i < 100 && platform::process_alive(pid); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(platform::process_alive(pid));
    EXPECT_FALSE(std::filesystem::exists(marker));
    // A program that cannot be found yields 0 rather than a pid.
    EXPECT_EQ(platform::spawn_detached("nothing_here.exe", {}, {folder.path().string(), false}), 0);
}

TEST(main_thread, requests_from_other_threads_run_on_the_main_thread) {
    // Marks the test thread as the main thread; run_on_main_thread from another thread then blocks
    // until the main thread serves the request, and an exception thrown by the function is
    // rethrown in the caller.
    platform::set_main_thread();
    std::thread::id ran_on;
    std::atomic<bool> returned{false};
    std::thread caller([&] {
        platform::run_on_main_thread([&] { ran_on = std::this_thread::get_id(); });
        returned = true;
        EXPECT_THROW(platform::run_on_main_thread([] { throw std::runtime_error("x"); }), std::runtime_error);
    });
    pollfd wake{platform::main_thread_wake_fd(), POLLIN, 0};
    ASSERT_EQ(poll(&wake, 1, 5000), 1);  // the loop is woken
    EXPECT_FALSE(returned);               // the caller waits for the main thread
    int served = 0;
    while (served < 2) served += platform::serve_main_thread_requests();
    caller.join();
    EXPECT_EQ(ran_on, std::this_thread::get_id());
    EXPECT_TRUE(returned);
    // Once all requests are served, the wake descriptor must have been drained.
    EXPECT_EQ(poll(&wake, 1, 0), 0);  // nothing pending: not readable

    bool direct = false;
    platform::run_on_main_thread([&] { direct = true; });  // on the main thread: at once
    EXPECT_TRUE(direct);
}

// A child process that registers one window and waits; returns once the window is there.
pid_t start_window_process(platform::window_handle window, const char* class_name, const char* title) {
    int ready[2];
    // Returns -1 when the pipe cannot be made or the child never reports that its window is
    // registered.
    if (pipe(ready) != 0) return -1;
    pid_t child = fork();
    if (child == 0) {
        platform::register_window(window, class_name, title);
        char c = 1;
        [[maybe_unused]] auto n = write(ready[1], &c, 1);
        pause();
        _exit(0);
    }
    char c;
    // Blocks until the child has registered; end of file, as when the child dies first, gives -1.
    if (read(ready[0], &c, 1) != 1) child = -1;
    close(ready[0]);
    close(ready[1]);
    return child;
}

TEST_F(kernel, windows_are_found_across_processes_while_their_process_lives) {
    // find_window's result converts to bool and carries the registering process and its window
    // handle; an empty class name matches any class.
    pid_t child = start_window_process(7, "OmbrelORVIX", "OmbrelORVIXw1");
    ASSERT_GT(child, 0);
    auto found = platform::find_window("OmbrelORVIX", "OmbrelORVIXw1");
    EXPECT_EQ(found.process, child);
    EXPECT_EQ(found.window, 7u);
    EXPECT_FALSE(platform::find_window("OmbrelORVIX", "OmbrelORVIXw2"));
    EXPECT_TRUE(platform::find_window("", "OmbrelORVIXw1"));  // any class

    // Once the child is killed, lookups no longer find its window and its socket file is removed
    // from the windows folder.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_FALSE(platform::find_window("OmbrelORVIX", "OmbrelORVIXw1"));
    EXPECT_TRUE(std::filesystem::is_empty(scope.folder() + "/windows"));  // its socket is gone
}

// Clients that connect and say nothing cannot delay a look-up; a process that does not
// answer at all leaves the look-up unsure instead of reporting its window gone.
TEST_F(kernel, idle_clients_cannot_hold_a_window_look_up) {
    pid_t child = start_window_process(7, "ThunderRT5Form", "OmbrelORVIXw2");
    ASSERT_GT(child, 0);
    // Each registering process listens on a socket named by its pid in the windows folder; 20
    // connections that never send anything are opened to it.
    const std::string path = scope.folder() + "/windows/" + std::to_string(child);
    std::vector<int> idle;
    for (int i = 0; i < 20; ++i) {
        int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Copying at most sizeof sun_path - 1 bytes into a zeroed address keeps the path
        // terminated.
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        idle.push_back(fd);
    }
    const auto before = std::chrono::steady_clock::now();
    auto found = platform::find_window("ThunderRT5Form", "OmbrelORVIXw2");
    // Despite the idle clients the lookup must answer within 400 ms.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(400));
    EXPECT_EQ(found.process, child);
    for (int fd : idle) close(fd);

    kill(child, SIGSTOP);  // alive, but answering nothing
    int status = 0;
    // WUNTRACED returns once the child is stopped, so the lookup below surely meets a process that
    // exists but answers nothing, which must give not found and unsure.
    ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
    auto unanswered = platform::find_window("ThunderRT5Form", "OmbrelORVIXw2");
    EXPECT_FALSE(unanswered);
    EXPECT_TRUE(unanswered.unsure);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    // A dead process, unlike a stopped one, gives a definite not found with unsure false.
    auto gone = platform::find_window("ThunderRT5Form", "OmbrelORVIXw2");
    EXPECT_FALSE(gone);
    EXPECT_FALSE(gone.unsure);
}

// A child process that registers and withdraws windows when told to: 'r' registers window 8
// (class "ThunderForm"), 'u' withdraws window 7. It answers each order once done.
struct window_child {
    pid_t pid = -1;
    // orders carries one command byte from parent to child; done carries the child's
    // acknowledgement back.
    int orders[2] = {-1, -1}, done[2] = {-1, -1};

    // The child registers window 7 and then acknowledges before each read, so its first
    // acknowledgement ('x') means the registration is in place; end of file on orders ends it with
    // status 0. The constructor waits for that first acknowledgement and leaves pid at -1 on any
    // failure.
    window_child() {
        if (pipe(orders) != 0 || pipe(done) != 0) return;
        pid = fork();
        if (pid == 0) {
            platform::register_window(7, "ThunderRT5Form", "OmbrelORVIXw2");
            for (char order = 'x';;) {
                if (write(done[1], &order, 1) != 1) _exit(1);
                if (read(orders[0], &order, 1) != 1) _exit(0);
                if (order == 'r') platform::register_window(8, "ThunderForm", "OmbrelORVIXw1");
                if (order == 'u') platform::unregister_window(7);
            }
        }
        char c;
        if (read(done[0], &c, 1) != 1) pid = -1;
    }
    // Kills and reaps the child only while pid is positive, so a test that already reaped it sets
    // pid to -1 first.
    ~window_child() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        for (int fd : {orders[0], orders[1], done[0], done[1]}) close(fd);
    }
    // Returns only after the child has carried out the command, so a registration change is
    // complete when it returns true.
    bool order(char what) {
        char c;
        return write(orders[1], &what, 1) == 1 && read(done[0], &c, 1) == 1;
    }
    void stop() {
        // Waits until the child is actually stopped before returning; resume sends SIGCONT without
        // waiting.
        kill(pid, SIGSTOP);
        waitpid(pid, nullptr, WUNTRACED);
    }
    void resume() { kill(pid, SIGCONT); }
};

// Whether a kept table's connection tells of a change (hangs up) within a few seconds.
bool hangs_up(int fd) {
    pollfd p{fd, POLLIN, 0};
    // poll reports a hang-up even though only POLLIN is asked for, so 1 means data or hang-up
    // within 5 s and 0 means no notice; the descriptor is closed either way, so each watch is used
    // once.
    const bool told = poll(&p, 1, 5000) == 1;
    close(fd);
    return told;
}

// A look-up over kept window tables asks a process once and then no more, until the process
// changes its windows or ends, which its kept connection tells: a stopped process's windows
// are still found from what it told.
TEST_F(kernel, kept_window_tables_answer_until_their_process_changes_or_ends) {
    window_child child;
    ASSERT_GT(child.pid, 0);
    // watch_kept_window gives a descriptor for the kept connection behind a match, or -1 when no
    // kept table holds that class and title.
    EXPECT_EQ(platform::watch_kept_window("ThunderRT5Form", "OmbrelORVIXw2"), -1) << "nothing kept yet";
    auto found = platform::find_window_kept("ThunderRT5Form", "OmbrelORVIXw2");
    EXPECT_EQ(found.process, child.pid);
    EXPECT_EQ(found.window, 7u);
    EXPECT_FALSE(platform::find_window_kept("ThunderForm", "OmbrelORVIXw2"));

    // Stopped, it answers nothing: the kept table still does.
    child.stop();
    EXPECT_EQ(platform::find_window_kept("", "OmbrelORVIXw2").process, child.pid);
    const auto missing = platform::find_window_kept("ThunderForm", "OmbrelORVIXw2");
    EXPECT_FALSE(missing);
    EXPECT_FALSE(missing.unsure);
    EXPECT_EQ(platform::watch_kept_window("ThunderForm", "OmbrelORVIXw2"), -1);
    const int watch = platform::watch_kept_window("ThunderRT5Form", "OmbrelORVIXw2");
    ASSERT_GE(watch, 0);
    // A zero-timeout poll must find the watch quiet while nothing has changed.
    pollfd quiet{watch, POLLIN, 0};
    EXPECT_EQ(poll(&quiet, 1, 0), 0);
    child.resume();

    // A window added, then one withdrawn: the connection tells, the next look-up asks again.
    ASSERT_TRUE(child.order('r'));
    EXPECT_TRUE(hangs_up(watch));
    EXPECT_EQ(platform::find_window_kept("ThunderForm", "OmbrelORVIXw1").window, 8u);
    const int watch_added = platform::watch_kept_window("ThunderForm", "OmbrelORVIXw1");
    ASSERT_GE(watch_added, 0);
    // Withdrawing window 7 hangs up the connection as well; afterwards window 7 is gone, while
    // window 8 is still found with an empty title, which matches any.
    ASSERT_TRUE(child.order('u'));
    EXPECT_TRUE(hangs_up(watch_added));
    EXPECT_FALSE(platform::find_window_kept("ThunderRT5Form", "OmbrelORVIXw2"));
    EXPECT_EQ(platform::find_window_kept("ThunderForm", "").window, 8u);

    // Ended: the connection tells, and the look-up finds it gone, not unsure.
    const int watch_last = platform::watch_kept_window("ThunderForm", "OmbrelORVIXw1");
    ASSERT_GE(watch_last, 0);
    kill(child.pid, SIGKILL);
    waitpid(child.pid, nullptr, 0);
    // The child is already reaped, so pid -1 keeps the destructor from killing and waiting on it
    // again.
    child.pid = -1;
    EXPECT_TRUE(hangs_up(watch_last));
    // After the child ends, nothing is kept for it, the lookup reports it gone rather than unsure,
    // and its socket has left the windows folder.
    EXPECT_EQ(platform::watch_kept_window("ThunderForm", "OmbrelORVIXw1"), -1);
    auto gone = platform::find_window_kept("ThunderForm", "OmbrelORVIXw1");
    EXPECT_FALSE(gone);
    EXPECT_FALSE(gone.unsure);
    EXPECT_TRUE(std::filesystem::is_empty(scope.folder() + "/windows"));
}

TEST_F(kernel, messages_posted_to_our_windows_reach_the_handler_on_the_main_thread) {
    platform::set_main_thread();
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    pid_t child = fork();  // before registering, so the child has no window of its own
    if (child == 0) {
        char c;
        if (read(go[0], &c, 1) != 1) _exit(2);
        auto w = platform::find_window("window 0", "Ombrel ORVIX");
        // Both wparam and lparam are 100000; status 0 means the find and the post both succeeded,
        // 1 that one failed, 2 that the go pipe failed.
        bool ok = w && platform::post_registered_message(w, "ORVIX Song Update", 100000, 100000);
        _exit(ok ? 0 : 1);
    }
    platform::register_window(3, "window 0", "Ombrel ORVIX");
    std::string got;
    std::uintptr_t got_wparam = 0;
    // The handler runs only when the main thread serves requests; an empty message name is
    // recorded as "front".
    platform::set_remote_window_handler([&](platform::window_handle w, const std::string& name, std::uintptr_t wp,
                                            std::intptr_t) {
        // The comma joins both assignments under the if, so only messages for window 3 are
        // recorded.
        if (w == 3) got = name.empty() ? "front" : name, got_wparam = wp;
    });
    char c = 1;
    ASSERT_EQ(write(go[1], &c, 1), 1);
    int status = 0;
    // Reaping the child before serving ensures the post has been made, so a single serve delivers
    // it.
    waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    platform::serve_main_thread_requests();
    EXPECT_EQ(got, "ORVIX Song Update");
    EXPECT_EQ(got_wparam, 100000u);

    // bring_window_to_front reaches the handler with an empty name, which the handler records as
    // "front".
    EXPECT_TRUE(platform::bring_window_to_front(platform::find_window("window 0", "Ombrel ORVIX")));
    platform::serve_main_thread_requests();
    EXPECT_EQ(got, "front");
    // Clears the handler and closes the registry so later tests do not inherit this window or
    // handler.
    platform::set_remote_window_handler(nullptr);
    platform::close_window_registry();
    close(go[0]);
    close(go[1]);
}

}  // namespace

#include "tests/support/xvfb.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "tests/support/test_programs.h"

extern char** environ;

namespace orvix::test {

namespace {

// A program with its output to /dev/null; `close_fd` (a pipe's reading end, or -1) is not
// inherited. `environment` null: ours. One that scripts/setup does not install is not started:
// the reason goes to the standard error.
pid_t spawn(std::vector<std::string> args, int close_fd, char** environment = environ) {
    if (const std::string trouble = program_trouble(args[0]); !trouble.empty()) {
        std::fprintf(stderr, "%s\n", trouble.c_str());
        return 0;
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (close_fd >= 0) posix_spawn_file_actions_addclose(&actions, close_fd);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environment) != 0) pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// SIGTERM, then SIGKILL after `grace`; the process is reaped either way.
void end_process(pid_t pid, std::chrono::milliseconds grace) {
    ::kill(pid, SIGTERM);
    for (auto end = std::chrono::steady_clock::now() + grace; std::chrono::steady_clock::now() < end;) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// Our environment with these variables set (replaced where we have them).
std::vector<std::string> environment_with(const std::vector<std::pair<std::string, std::string>>& set) {
    std::vector<std::string> result;
    for (char** e = environ; *e; ++e) {
        bool replaced = false;
        for (const auto& [name, value] : set)
            replaced |= std::strncmp(*e, name.c_str(), name.size()) == 0 && (*e)[name.size()] == '=';
        if (!replaced) result.push_back(*e);
    }
    for (const auto& [name, value] : set) result.push_back(name + "=" + value);
    return result;
}

// Whether a window manager has taken the screen: it owns the WM_S0 selection (ICCCM).
bool screen_managed(Display* d) {
    return XGetSelectionOwner(d, XInternAtom(d, "WM_S0", False)) != None;
}

}  // namespace

xvfb::xvfb(const std::string& screen, const std::vector<std::string>& extra) {
    int fds[2];
    if (pipe(fds) != 0) return;
    std::vector<std::string> args = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen,
                                     "-nolisten", "tcp"};
    args.insert(args.end(), extra.begin(), extra.end());
    pid_ = spawn(args, fds[0]);
    close(fds[1]);
    // The server writes the display number and a line end once it accepts connections.
    std::string number;
    char c;
    pollfd p{fds[0], POLLIN, 0};
    // Generous: many servers starting at once on a busy machine each take seconds.
    while (pid_ && poll(&p, 1, 30000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) stop();
    else name_ = ":" + number;
}

bool xvfb::start_window_manager(std::string& why) {
    if (!running()) {
        why = "no X server";
        return false;
    }
    if (wm_pid_) return true;
    // Folders of its own: it reads the system's settings only and writes nothing of the user's.
    char home[] = "/tmp/orvix-wm-XXXXXX";
    if (!mkdtemp(home)) {
        why = "no folder for the window manager";
        return false;
    }
    wm_home_ = home;
    auto environment = environment_with({{"DISPLAY", name_}, {"HOME", wm_home_},
                                         {"XDG_CONFIG_HOME", wm_home_ + "/config"},
                                         {"XDG_CACHE_HOME", wm_home_ + "/cache"},
                                         {"XDG_DATA_HOME", wm_home_ + "/data"},
                                         {"XDG_RUNTIME_DIR", wm_home_}});
    std::vector<char*> envp;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    wm_pid_ = spawn({"openbox", "--sm-disable"}, -1, envp.data());
    if (!wm_pid_) {
        why = program_trouble("openbox");
        if (why.empty()) why = "openbox did not start";
        stop_window_manager();
        return false;
    }
    Display* d = XOpenDisplay(name_.c_str());
    bool managed = false;
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         d && !managed && std::chrono::steady_clock::now() < end;) {
        managed = screen_managed(d);
        if (!managed && waitpid(wm_pid_, nullptr, WNOHANG) == wm_pid_) {
            wm_pid_ = 0;  // it ended (not found, or refused the display)
            break;
        }
        if (!managed) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (d) XCloseDisplay(d);
    if (!managed) {
        why = "openbox did not take the screen (is it installed? scripts/setup installs it)";
        stop_window_manager();
        return false;
    }
    ticking_ = true;
    ticks_ = std::thread([this] { wake_ticks(); });
    return true;
}

// Openbox can take a request from its connection into its queue while it is busy (most often
// just after its start) and then sleep until the next one comes: a window mapped at such a
// moment does not show until something else happens on the screen. A desktop in use is never
// that still; this one gets a message that asks nothing every 50 ms.
void xvfb::wake_ticks() {
    Display* d = XOpenDisplay(name_.c_str());
    if (!d) return;
    // A server that goes away ends the ticks, not the process.
    std::atomic<bool> lost{false};
    XSetIOErrorExitHandler(
        d, [](Display*, void* flag) { static_cast<std::atomic<bool>*>(flag)->store(true); }, &lost);
    XClientMessageEvent tick{};
    tick.type = ClientMessage;
    tick.window = DefaultRootWindow(d);
    tick.message_type = XInternAtom(d, "ORVIX_DESKTOP_TICK", False);
    tick.format = 32;
    while (ticking_ && !lost) {
        // Only the window manager hears it, not the clients that watch the root window.
        XSendEvent(d, tick.window, False, SubstructureRedirectMask, reinterpret_cast<XEvent*>(&tick));
        XFlush(d);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!lost) XCloseDisplay(d);
}

void xvfb::stop_window_manager() {
    ticking_ = false;
    if (ticks_.joinable()) ticks_.join();
    if (wm_pid_) end_process(wm_pid_, std::chrono::seconds(2));
    wm_pid_ = 0;
    if (!wm_home_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(wm_home_, ignored);
        wm_home_.clear();
    }
}

void xvfb::stop(std::chrono::milliseconds grace) {
    stop_window_manager();
    if (!pid_) return;
    end_process(pid_, grace);
    pid_ = 0;
}

void xvfb::kill() {
    stop_window_manager();
    if (!pid_) return;
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
}

}  // namespace orvix::test

#pragma once
// A private X server for tests and benchmarks: Xvfb on a display number it picks itself
// (-displayfd), its output thrown away, ended with this object. A test that wants the desktop
// a user has starts a window manager on it too (openbox, with its own empty settings folders).
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace orvix::test {

class xvfb {
public:
    // `screen` is Xvfb's "WxHxD"; `extra` arguments are passed on (e.g. {"-fbdir", folder}).
    explicit xvfb(const std::string& screen = "1024x768x24", const std::vector<std::string>& extra = {});
    ~xvfb() { stop(); }
    xvfb(const xvfb&) = delete;
    xvfb& operator=(const xvfb&) = delete;

    bool running() const { return pid_ != 0; }
    // ":N", or empty when the server did not start.
    const std::string& name() const { return name_; }

    // Starts openbox on the server and waits until it manages the screen (owns WM_S0); false,
    // with the reason in `why`, when it is missing or did not come up. Ended before the server.
    // Meanwhile the screen is never quite still, as a desktop in use is not (see wake_ticks).
    bool start_window_manager(std::string& why);

    // SIGTERM, then SIGKILL when it has not ended within `grace` (the window manager first).
    void stop(std::chrono::milliseconds grace = std::chrono::seconds(10));
    // Ends the server at once (SIGKILL), as a crash or a lost connection would.
    void kill();

private:
    void stop_window_manager();
    void wake_ticks();

    pid_t pid_ = 0;
    std::string name_;
    pid_t wm_pid_ = 0;
    std::string wm_home_;  // the window manager's HOME and XDG folders, removed with it
    std::thread ticks_;
    std::atomic<bool> ticking_{false};
};

}  // namespace orvix::test

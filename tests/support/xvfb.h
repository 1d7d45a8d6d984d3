#pragma once
// A private X server for tests and benchmarks: Xvfb on a display number it picks itself
// (-displayfd), its output thrown away, ended with this object.
#include <sys/types.h>

#include <chrono>
#include <string>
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

    // SIGTERM, then SIGKILL when it has not ended within `grace`.
    void stop(std::chrono::milliseconds grace = std::chrono::seconds(10));
    // Ends the server at once (SIGKILL), as a crash or a lost connection would.
    void kill();

private:
    pid_t pid_ = 0;
    std::string name_;
};

}  // namespace orvix::test

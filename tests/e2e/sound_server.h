#pragma once
// A sound server of the test's own, as a desktop has one: PulseAudio with its own runtime
// folder, a null sink at 44100 Hz stereo as its only output, and a recording of that sink's
// monitor (what a listener would hear) into a raw file as it plays. Programs reach it through
// the environment it gives (ALSA's "default" through the pulse plugin). Ended with this object.
// Beside it, a machine whose every core is busy, as the player meets it on a loaded desktop.
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/program_run.h"

namespace orvix::test {

class sound_server {
public:
    // Starts the server in `folder` (made when missing); see `why` when it did not come up.
    explicit sound_server(const std::filesystem::path& folder);
    ~sound_server();
    sound_server(const sound_server&) = delete;
    sound_server& operator=(const sound_server&) = delete;

    bool running() const { return why_.empty(); }
    const std::string& why() const { return why_; }

    // What a program needs to play through this server: the server's address, and an ALSA
    // configuration in `home` (the program's HOME) whose "default" is this server.
    std::map<std::string, std::string> client_environment(const std::filesystem::path& home) const;

    // Frames recorded so far, and the left or right channel from frame `from` on.
    std::size_t frames() const;
    std::vector<std::int16_t> channel(int which, std::size_t from = 0) const;

private:
    std::filesystem::path folder_;
    std::string socket_;
    std::unique_ptr<program_run> server_;
    std::unique_ptr<program_run> recorder_;  // its output is the recording
    std::string why_;
};

// Every core of the machine kept busy while it lives.
class busy_machine {
public:
    busy_machine() {
        // One loop per processor this test may run on: a run pinned to fewer cores than the
        // machine has would otherwise be loaded several times over.
        cpu_set_t usable;
        const int cores = sched_getaffinity(0, sizeof usable, &usable) == 0 ? CPU_COUNT(&usable) : 2;
        for (int i = 0; i < std::max(cores, 2); ++i)
            workers_.emplace_back([this] {
                volatile unsigned long n = 0;
                while (!done_) n = n + 1;
            });
    }
    ~busy_machine() {
        done_ = true;
        for (auto& w : workers_) w.join();
    }

private:
    std::atomic<bool> done_{false};
    std::vector<std::thread> workers_;
};

// A desktop fixture whose player plays on ALSA's "default" into a sound server of the test's
// own, which ends after the player.
template <class Desktop>
class on_sound_device : public Desktop {
protected:
    void SetUp() override {
        Desktop::SetUp();
        server_ = std::make_unique<sound_server>(this->user_folder() / "sound");
        ASSERT_TRUE(server_->running()) << server_->why();
        this->extra_environment = server_->client_environment(this->user_folder());
        this->extra_environment["ORVIX_AUDIO"] = "device";
    }
    void TearDown() override {
        Desktop::TearDown();
        server_.reset();
    }
    sound_server& server() { return *server_; }

private:
    std::unique_ptr<sound_server> server_;
};

}  // namespace orvix::test

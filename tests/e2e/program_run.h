#pragma once
// Runs the built program as a user would, in a temporary copy of the program folder, with
// its own kernel objects, registry store and environment.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace orvix::test {

// A running or ended child process with its standard output (and error) in a file.
class program_run {
public:
    // Starts `program` (a path) with the arguments, in `folder`, with the extra environment;
    // a `file_size_limit` is its `ulimit -f`, in bytes (0 too).
    program_run(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                const std::filesystem::path& folder, const std::map<std::string, std::string>& environment,
                const std::filesystem::path& output, std::optional<std::uint64_t> file_size_limit = {});
    ~program_run();  // a child still running is ended
    program_run(const program_run&) = delete;
    program_run& operator=(const program_run&) = delete;

    // The exit code, or -1 when it did not end in time (it is then killed).
    int wait(std::chrono::milliseconds limit);
    bool running();
    std::string output() const;
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int status_ = -1;
    std::filesystem::path output_;
};

// Runs a program to its end and returns its output; the exit code in `code`.
std::string run_to_end(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                       const std::filesystem::path& folder, const std::map<std::string, std::string>& environment,
                       int& code, std::chrono::milliseconds limit = std::chrono::seconds(10),
                       std::optional<std::uint64_t> file_size_limit = {});

// Ends the engine programs of this kernel scope that a failed run left behind.
void end_stray_engines();

// Polls `done` every 20 ms until it holds or `limit` passed.
template <class F>
bool eventually(F done, std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace orvix::test

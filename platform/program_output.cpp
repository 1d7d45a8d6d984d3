/*
 * Runs a program to its end under a deadline, capturing its standard output through a pipe while
 * standard input and error go to /dev/null. run_program spawns the child, closes its own write
 * end, and reads with read_until_closed until end of file or the deadline. On time-out it kills
 * the child, and in every case it reaps the child before returning.
 */
#include "platform/program_output.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

extern char** environ;

namespace platform {
namespace {

// Reads the pipe until the program closes it or the time is up; false on time-out.
bool read_until_closed(int fd, std::string& output, std::chrono::steady_clock::time_point end) {
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        // A failed poll, such as one interrupted by a signal, retries with the time left
        // recomputed.
        if (poll(&p, 1, static_cast<int>(left.count())) < 0) continue;
        const ssize_t n = read(fd, buffer, sizeof buffer);
        // Read returns 0 only once every write end is closed, which is why the parent closes its
        // own copy first.
        if (n == 0) return true;
        if (n > 0) output.append(buffer, static_cast<std::size_t>(n));
    }
}

}  // namespace

int run_program(const std::string& program, const std::vector<std::string>& arguments, std::string& output,
                int limit_ms) {
    output.clear();
    int pipe_fds[2];
    // O_CLOEXEC keeps the pipe out of the child, except for the copy dup2 places on descriptor 1,
    // which does not inherit the flag.
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_fds[1]);
    if (failed != 0) {
        close(pipe_fds[0]);
        return -1;
    }
    const bool ended = read_until_closed(pipe_fds[0], output, std::chrono::steady_clock::now() +
                                                                  std::chrono::milliseconds(limit_ms));
    close(pipe_fds[0]);
    // A timed-out child is killed but still reaped below, so no zombie remains; time-out and death
    // by signal both give -1.
    if (!ended) kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!ended || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace platform

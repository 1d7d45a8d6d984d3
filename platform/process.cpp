/*
 * Starts and watches other programs with posix_spawn, waitpid and /proc. spawn_detached resolves
 * the program against the working folder and hands both the spawn and the wait to a detached
 * thread. That thread reports the child's id back through a promise, then reaps the child and
 * calls on_exit. The other functions each wrap a single system call: the parent-death signal,
 * ignoring SIGXFSZ, reading the file-size rlimit, locating the executable through /proc/self/exe,
 * and testing or killing a process id.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <system_error>
#include <thread>

extern char** environ;

namespace platform {

// The suffix test ignores case, so "Tool.EXE" becomes "Tool", while a four-character name such as
// ".exe" is kept whole; backslashes then turn into slashes, so "bin\tool.exe" gives "bin/tool".
std::string executable_name(const std::string& program) {
    std::string name = program;
    if (name.size() > 4) {
        std::string tail = name.substr(name.size() - 4);
        for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (tail == ".exe") name.resize(name.size() - 4);
    }
    for (char& c : name)
        if (c == '\\') c = '/';
    return name;
}

namespace {

std::string resolve(const std::string& program, const std::string& folder) {
    std::filesystem::path p = executable_name(program);
    if (p.is_absolute()) return p.string();
    // A relative name is joined to the working folder ("." when empty) and normalised, so
    // "tool.exe" in "./engines" gives "engines/tool".
    return (std::filesystem::path(folder.empty() ? "." : folder) / p).lexically_normal().string();
}

}  // namespace

int spawn_detached(const std::string& program, const std::vector<std::string>& arguments,
                   const spawn_options& options) {
    std::string path = resolve(program, options.working_folder);
    std::vector<std::string> args;
    args.push_back(path);
    args.insert(args.end(), arguments.begin(), arguments.end());
    // The child is started by the thread that then waits for its end. A child that asks to
    // end with its parent (the engines) is tied to the thread that started it, so that thread
    // must live as long as the child does.
    std::promise<pid_t> started;
    auto result = started.get_future();
    try {
        // The lambda owns copies of path, args and options, so they outlive this call; if the
        // thread cannot be started, system_error is caught below and 0 is returned.
        std::thread([path, args = std::move(args), options, started = std::move(started)]() mutable {
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawnattr_t attr;
            posix_spawnattr_init(&attr);
            if (!options.working_folder.empty())
                posix_spawn_file_actions_addchdir_np(&actions, options.working_folder.c_str());
            if (!options.own_output) {
                for (int fd = 0; fd <= 2; ++fd)
                    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
                // A new session detaches the child from this process's controlling terminal.
                posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
            }
            pid_t pid = 0;
            int rc = posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), environ);
            posix_spawn_file_actions_destroy(&actions);
            posix_spawnattr_destroy(&attr);
            // The caller blocks on the future until this is set, so it must come before the wait
            // below; 0 tells it the spawn failed.
            started.set_value(rc == 0 ? pid : 0);
            if (rc != 0) return;
            // Collects the child's exit so that no zombie is left; the system keeps no handle.
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            // on_exit runs on this detached thread, not on the caller's.
            if (options.on_exit) options.on_exit(status);
        }).detach();
    } catch (const std::system_error&) {
        return 0;
    }
    return result.get();
}

void end_with_parent() {
    const pid_t parent = getppid();
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The parent may have ended before the request was made.
    if (getppid() != parent) std::_Exit(0);
}

void fail_writes_past_file_size_limit() { ::signal(SIGXFSZ, SIG_IGN); }

std::optional<std::uint64_t> file_size_limit() {
    rlimit limit{};
    // A failed query is treated like no limit.
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
    return limit.rlim_cur;
}

std::string executable_folder() {
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Falls back to "." when /proc/self/exe cannot be read.
    return ec ? std::string(".") : self.parent_path().string();
}

bool process_alive(int process) {
    if (process <= 0) return false;
    // EPERM means the process exists but may not be signalled by us, so it counts as alive.
    if (kill(process, 0) != 0) return errno == EPERM;
    // A zombie still answers kill; look at its state.
    std::error_code ec;
    std::string stat_path = "/proc/" + std::to_string(process) + "/stat";
    FILE* f = std::fopen(stat_path.c_str(), "r");
    if (!f) return false;
    char buf[512] = {};
    size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    std::string s(buf, n);
    auto close = s.rfind(')');
    // The state letter sits two characters after the last ")", searched from the end because the
    // command name may itself contain ")"; a line that cannot be parsed counts as alive.
    return !(close != std::string::npos && close + 2 < s.size() && s[close + 2] == 'Z');
}

void kill_process(int process) {
    if (process > 0) kill(process, SIGKILL);
}

}  // namespace platform

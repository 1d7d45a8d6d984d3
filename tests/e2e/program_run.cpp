/*
 * Starts a program as a forked child with a merged environment, its own working folder, standard
 * output and error sent to a file, and an optional file-size limit. running() polls with a
 * non-blocking waitpid and keeps the first reaped status in status_, which wait() and the
 * destructor then read. A child still running when the object dies gets SIGTERM, then SIGKILL
 * after two seconds. run_to_end wraps one run whose output file sits in a temporary folder.
 */
#include "tests/e2e/program_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "platform/process.h"
#include "platform/window_registry.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_programs.h"

// The test process's own environment, copied as the base of the child's.
extern char** environ;

namespace orvix::test {

program_run::program_run(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                         const std::filesystem::path& folder, const std::map<std::string, std::string>& environment,
                         const std::filesystem::path& output, std::optional<std::uint64_t> file_size_limit)
    : output_(output) {
    // A system program the test counts on is one that scripts/setup installs.
    if (const std::string trouble = program_trouble(program.string()); !trouble.empty()) ADD_FAILURE() << trouble;
    std::vector<std::string> args{program.string()};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The child's environment is made here: between fork and exec only plain calls are safe.
    std::map<std::string, std::string> merged;
    // Entries without '=' are skipped; the map orders names, and a later duplicate name overwrites
    // an earlier one.
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        auto eq = entry.find('=');
        if (eq != std::string::npos) merged[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [name, value] : environment) {
        // An empty value removes the variable from the child's environment rather than setting it
        // empty.
        if (value.empty()) merged.erase(name);
        else merged[name] = value;
    }
    std::vector<std::string> entries;
    for (const auto& [name, value] : merged) entries.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& e : entries) envp.push_back(e.data());
    envp.push_back(nullptr);
    // The parent, and a failed fork with -1, return here; only the child runs on.
    pid_ = fork();
    if (pid_ != 0) return;
    // Child: its own folder, environment and output; nothing else of the test.
    int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // If the file cannot be opened, the child keeps writing to the test's own output.
    if (out >= 0) {
        dup2(out, 1);
        dup2(out, 2);
    }
    if (chdir(folder.c_str()) != 0) _exit(127);
    // The limit is applied only when one was given; with 0, any write that grows a file fails.
    const rlimit size{file_size_limit.value_or(RLIM_INFINITY), file_size_limit.value_or(RLIM_INFINITY)};
    if (file_size_limit && setrlimit(RLIMIT_FSIZE, &size) != 0) _exit(127);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
}

program_run::~program_run() {
    // Asked first, so a server can remove its sockets and lock files.
    if (!running()) return;
    kill(pid_, SIGTERM);
    if (eventually([&] { return !running(); }, std::chrono::seconds(2))) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, &status_, 0);
}

bool program_run::running() {
    // Once reaped, the pid must not be waited on again, so the stored status answers.
    if (pid_ <= 0 || status_ != -1) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = status;
        return false;
    }
    return true;
}

int program_run::wait(std::chrono::milliseconds limit) {
    if (!eventually([&] { return !running(); }, limit)) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status_, 0);
        return -1;
    }
    // A normal exit gives its code; a signal gives 128 plus its number, e.g. SIGTERM (15) gives
    // 143.
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
}

std::string program_run::output() const { return read_file(output_); }

std::string run_to_end(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                       const std::filesystem::path& folder, const std::map<std::string, std::string>& environment,
                       int& code, std::chrono::milliseconds limit, std::optional<std::uint64_t> file_size_limit) {
    // The folder outlives run, so output() can still read the file after the child ends.
    temp_folder out;
    program_run run(program, arguments, folder, environment, out.path() / "output", file_size_limit);
    code = run.wait(limit);
    return run.output();
}

void end_stray_engines() {
    // Each class and title pair is searched up to three times, each search ending whichever
    // matching window remains.
    for (auto [cls, title] : {std::pair{"OmbrelORVIX", "OmbrelORVIXw1"}, {"ThunderRT5Form", "OmbrelORVIXw2"},
                              {"ThunderForm", "OmbrelORVIXw2"}})
        for (int i = 0; i < 3; ++i)
            if (auto w = platform::find_window(cls, title)) platform::kill_process(w.process);
}

}  // namespace orvix::test

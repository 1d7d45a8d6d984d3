#pragma once
// `technik --send ...` run from a test: its standard output, with the main-thread queue served
// meanwhile as the program's message loop does (the commander hands its work to that thread).
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/main_thread.h"

namespace orvix::test {

// `technik` is the program's path; the arguments follow "--send".
inline std::string run_client(const std::string& technik, const std::vector<std::string>& arguments) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return "";
    pid_t child = fork();
    if (child == 0) {
        dup2(out[1], 1);
        std::vector<std::string> args = {technik, "--send"};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    std::string text;
    for (;;) {
        platform::serve_main_thread_requests();
        char buf[256];
        ssize_t n = read(out[0], buf, sizeof buf);
        if (n > 0) text.append(buf, static_cast<std::size_t>(n));
        else if (n == 0) break;
        else std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    close(out[0]);
    waitpid(child, nullptr, 0);
    return text;
}

}  // namespace orvix::test

/*
 * Runs programs found on PATH and waits for their exit code; the help page goes to xdg-open on a
 * detached thread, and on failure a message box is queued onto the main thread.
 */
#include "app/help_page.h"

#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <iostream>
#include <thread>

#include "framework/message_box.h"
#include "platform/main_thread.h"
#include "platform/paths.h"

extern char** environ;

namespace orvix {

bool runs_to_success(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into the strings of words, so words must stay alive and unchanged until the
    // spawn returns.
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    // A wait cut short by a signal is retried; any other failure counts as no success.
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void open_help_page(const std::string& file) {
    std::error_code ec;
    // The path is resolved before the thread starts, against the current folder at the call; ec
    // keeps a failure from throwing.
    const std::string page = std::filesystem::absolute(platform::to_native(file), ec).lexically_normal().string();
    // A browser may keep the opener waiting until it is closed: the player goes on meanwhile.
    std::thread([page] {
        if (runs_to_success("xdg-open", {page})) return;
        std::cout << "no browser showed the help page " << page << std::endl;
        platform::queue_on_main_thread([page] { message_box_main("HelpNotShown", buttons_ok, {page}); });
    }).detach();
}

}  // namespace orvix

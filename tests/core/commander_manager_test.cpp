// `technik --send` reaching the control manager through the global commander's binding.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "core/commander.h"
#include "framework/control_manager.h"
#include "platform/main_thread.h"
#include "tests/platform/kernel_scope.h"

namespace {

std::string run_client(const std::vector<std::string>& arguments) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return "";
    pid_t child = fork();
    if (child == 0) {
        dup2(out[1], 1);
        std::vector<std::string> args = {std::string(ORVIX_PROGRAM_DIR) + "/technik", "--send"};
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

TEST(commander_manager, command_line_get_and_set_reach_the_control_manager) {
    orvix::test::kernel_scope scope;
    platform::set_main_thread();
    auto& manager = orvix::control_manager::instance();
    manager.set_value("Texte.T_Greeting.Text", "hello");
    orvix::commander server;  // bound to the control manager
    server.start_serving("orvix");
    testing::internal::CaptureStdout();
    std::string got = run_client({"get", "Texte", "T_Greeting", "Text"});
    std::string missing = run_client({"get", "Texte", "T_Greeting", "Nothing"});
    std::string set = run_client({"set", "", "T_Greeting", "Text", "x"});  // an empty part: nothing happens
    std::string out = testing::internal::GetCapturedStdout();
    server.stop();
    EXPECT_EQ(got, "get\ntrue\n0\nhello\n");
    EXPECT_EQ(missing, "get\ntrue\n0\n$%$\n");
    EXPECT_EQ(set, "set\ntrue\n0\n");
    EXPECT_EQ(manager.get("Texte", "T_Greeting", "Text"), "hello");
    EXPECT_EQ(out, "hello\n");  // get values reach standard output
}

}  // namespace

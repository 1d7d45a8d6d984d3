// `technik --send` reaching the control manager through the global commander's binding.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/commander.h"
#include "framework/control_manager.h"
#include "platform/main_thread.h"
#include "tests/core/technik_client.h"
#include "tests/platform/kernel_scope.h"

namespace {

// The built technik in the program folder.
std::string run_client(const std::vector<std::string>& arguments) {
    return orvix::test::run_client(std::string(ORVIX_PROGRAM_DIR) + "/technik", arguments);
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

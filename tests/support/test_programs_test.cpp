// The programs a test's shell command runs, and why one may not be counted on: the guard that
// fails a test naming a program scripts/setup does not install.
#include "tests/support/test_programs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace orvix::test {
namespace {

TEST(test_programs, a_shell_command_runs_the_first_word_of_each_part) {
    struct row {
        const char* command;
        std::vector<std::string> programs;
    } rows[] = {
        {"soxi '/a b/c.wav'", {"soxi"}},
        {"mpg123 -q -t '/s.mp3' 2>/dev/null", {"mpg123"}},
        {"ffmpeg -v error -i x -f wav - 2>&1 | sox - -n stat", {"ffmpeg", "sox"}},
        {"ffmpeg -metadata 'title=a|b;c' -metadata \"artist=x&&y\" -i x", {"ffmpeg"}},
        {"cd '/x y' && A=1 env -u X '/p/update'", {"env"}},
        {"ORVIX_DISPLAY=headless '/build/program/update' 2>/dev/null", {"/build/program/update"}},
        {"(ulimit -f 0; exec \"$0\") 2>&1 | cat", {"cat"}},
        {"2> /dev/null lame --quiet a b; true", {"lame"}},
        {"\"$PROGRAM\" -x", {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.command);
        EXPECT_EQ(shell_command_programs(r.command), r.programs);
    }
}

TEST(test_programs, a_program_setup_does_not_install_is_named) {
    // The system folder apart: scripts/check_test_programs would take the path for a use.
    const std::string usr_bin = std::string("/usr") + "/bin/";
    struct row {
        std::string program;
        const char* said;  // a part of the reason; "" for none
    } rows[] = {
        {"sh", ""},
        {usr_bin + "sh", ""},
        {"/work/build/program/orvix", ""},  // one of ours
        {"no-such-tool", "the test runs no-such-tool, which scripts/test_programs does not name"},
        {usr_bin + "no-such-tool", "the test runs no-such-tool, which scripts/test_programs does not name"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.program);
        const std::string why = program_trouble(r.program);
        if (*r.said)
            EXPECT_NE(why.find(r.said), std::string::npos) << why;
        else
            EXPECT_EQ(why, "");
    }
    EXPECT_NE(shell_command_trouble("sh -c x | no-such-tool").find("no-such-tool"), std::string::npos);
}

TEST(test_programs, a_listed_program_that_is_missing_is_named_with_its_package) {
    temp_folder empty;
    const char* path = std::getenv("PATH");
    const std::string old = path ? path : "";
    setenv("PATH", empty.path().c_str(), 1);
    const std::string why = program_trouble("soxi");
    setenv("PATH", old.c_str(), 1);
    EXPECT_EQ(why, "the test runs soxi, which is not installed: run scripts/setup (it installs sox)");
}

}  // namespace
}  // namespace orvix::test

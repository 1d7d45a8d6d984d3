#pragma once
// Runs a shell command of a test (a peer program that makes or reads back a file) and gives
// its standard output. A program of the command that scripts/setup does not install fails the
// test, named (tests/support/test_programs.h): a machine set up afresh has only those.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include "tests/support/test_programs.h"

namespace orvix::test {

// `exit_code`, when given, gets the command's exit code (-1: it did not end by itself).
inline std::string run(const std::string& command, int* exit_code = nullptr) {
    if (const std::string trouble = shell_command_trouble(command); !trouble.empty())
        ADD_FAILURE() << trouble << "\n  in: " << command;
    std::string out;
    int status = -1;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 512> block;
        for (std::size_t n; (n = std::fread(block.data(), 1, block.size(), pipe)) > 0;) out.append(block.data(), n);
        status = pclose(pipe);
    }
    if (exit_code) *exit_code = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

// The exit code of a shell command whose output does not matter.
inline int exit_code_of(const std::string& command) {
    int code = -1;
    run(command, &code);
    return code;
}

inline std::string quoted(const std::string& path) { return "'" + path + "'"; }

}  // namespace orvix::test

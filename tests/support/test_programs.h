#pragma once
// The programs a test may start: those scripts/test_programs names (scripts/setup installs
// their packages). Without GoogleTest, so that benchmarks use it too.
#include <string>
#include <vector>

namespace orvix::test {

// Why the test must not count on `program` (a name looked up in PATH, or a path): it is not
// in scripts/test_programs, or it is not installed. Empty when it may be run. A path outside
// the system's program folders is one of ours (the build's) and not looked at.
std::string program_trouble(const std::string& program);

// The programs a shell command runs: the first word of each of its pipeline's parts (after
// variable settings; builtins left out; unquoted). `$...` words are not guessed at.
std::vector<std::string> shell_command_programs(const std::string& command);

// program_trouble for each program of a shell command, joined by line ends.
std::string shell_command_trouble(const std::string& command);

}  // namespace orvix::test

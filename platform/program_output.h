#pragma once
// Running a short desktop tool (xdg-mime) to its end and reading what it prints.
#include <string>
#include <vector>

namespace platform {

// Runs `program` (looked up on PATH) with the arguments, never through a shell, and waits at
// most `limit_ms` for it; what it writes to standard output lands in `output`. The exit code,
// or -1 when it could not be started or did not end in time (it is then ended).
int run_program(const std::string& program, const std::vector<std::string>& arguments, std::string& output,
                int limit_ms = 5000);

}  // namespace platform

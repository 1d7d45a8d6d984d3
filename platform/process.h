#pragma once
// Starting other programs: detached, with an argument vector, never through a shell.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// "technik.exe" -> "technik": Windows program names name our executables without ".exe".
std::string executable_name(const std::string& program);

struct spawn_options {
    std::string working_folder = ".";  // the program is looked up here too
    bool own_output = false;           // keep our standard output (else /dev/null, new session)
    // Called with the child's wait status once it has ended, on the thread that collected it.
    std::function<void(int status)> on_exit = {};
};

// Starts `program` (a Windows-style name or a path, relative to the working folder) with the
// given arguments and does not wait for it; its exit is collected in the background.
// Returns the process id, or 0 when it could not be started.
int spawn_detached(const std::string& program, const std::vector<std::string>& arguments,
                   const spawn_options& options = {});

// Makes the system end this process (SIGTERM) as soon as the process that started it ends,
// and ends it now when that one has already gone. For the engine programs.
void end_with_parent();

// A write past the file-size limit (`ulimit -f`) fails with EFBIG, told like a full disk,
// instead of ending the process with SIGXFSZ. Programs started later inherit it.
void fail_writes_past_file_size_limit();
// That limit in bytes (0 too: no file may grow); nothing when there is none.
std::optional<std::uint64_t> file_size_limit();

// Folder of the running executable (for finding the program folder).
std::string executable_folder();

// True while the process exists.
bool process_alive(int process);

// Ends a process at once (tests; the system itself never ends its engines).
void kill_process(int process);

}  // namespace platform

#pragma once
// Process-wide values. Each is written by one thread and read by others, so they are atomics.
#include <atomic>
#include <string>

namespace orvix {

inline std::atomic<bool> shutting_down{false};
inline std::atomic<bool> run_update_at_exit{false};
inline std::atomic<bool> startup_sound{true};
inline std::atomic<bool> quick_tips_on{true};
inline std::atomic<bool> animations_on{true};
inline std::atomic<int> quick_tip_delay{1000};  // milliseconds
inline std::atomic<int> screen_width{0};
inline std::atomic<bool> debug_flag{false};
inline std::atomic<bool> debug_log_flag{false};
inline std::atomic<bool> update_available{false};

// True while the commander thread executes an engine request (written by the commander).
inline std::atomic<bool> commander_busy{false};

// Window and dispatch state.
inline std::atomic<bool> dispatch_blocked{false};
inline std::atomic<bool> progress_open{false};
inline std::atomic<bool> screen_updates_off{false};

// Set once at start-up, before other threads run.
inline std::string program_path;    // the program file, Windows form
inline std::string program_folder;  // the program folder, Windows form

}  // namespace orvix

#pragma once
// The online update check. Once per run, some seconds after start-up, a background thread
// asks the update server whether a newer version exists: it downloads the version file
// "uptmp" from the database's "UpdateUrl" and compares its first line with the database's
// "Version". A newer version raises `update_available` (core/process_values.h); the player
// turns that into a question to the user.
//
// Thread rules: the update thread reads the options control through the main thread
// (platform::run_on_main_thread). While a check runs, the registry value "EnableAutodial"
// is switched off; it is put back when the check ends, or by restore_autodial at shutdown
// if the check is still running then.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace orvix {

// The version file, named as an item of the program folder; the path boundary keeps it in the
// user's cache folder (platform/user_folders.h), where the updater reads it. It holds a line
// or two: a larger one is no version file, and the whole check has a time limit.
inline constexpr const char* version_file = "uptmp";
inline constexpr std::uint64_t version_file_limit = 1024 * 1024;
inline constexpr std::chrono::seconds update_check_limit{30};

// On the main thread: reads "Version" and "UpdateUrl" of the database entry word.word and
// starts the update thread, which is never waited for. `wait` is the pause before the check.
// What a check cut off by a killed run left of the version file is removed first, and so is
// a version file an earlier version kept in the data folder.
void start_update_thread(const std::string& word,
                         std::chrono::milliseconds wait = std::chrono::seconds(5));

// The values start_update_thread reads; set directly by tests.
void set_update_source(const std::string& update_url, const std::string& own_version);

// The thread procedure: one check, unless no "PY_Options" control lives or its
// "Option.Toggle.OnlineUpdate" is "false".
void update_thread(std::chrono::milliseconds wait);

// The version a version file's first line offers: a decimal number such as "1.5" or "2",
// blanks around it allowed. Anything else ("210 x 1002", "1.6 beta", "inf") offers nothing.
std::optional<float> offered_version(const std::string& line);

// True when the version file at `url` offers a version (see offered_version) greater than
// `version` (read as a decimal number from its start). Throws nothing; gives up (false) once
// `limit` has passed.
bool check_update(const std::string& url, const std::string& version,
                  std::chrono::milliseconds limit = update_check_limit);

// True when a connection to the URL's host and port can be made.
bool check_server(const std::string& url);

// Puts "EnableAutodial" back if a running check switched it off; for shutdown.
void restore_autodial();

}  // namespace orvix

/*
 * Keeps one process-wide list of settings notices under a single mutex. An unwritable folder is
 * noted only once until forget_settings_notices clears unwritable_told, while each damaged file
 * kept aside adds its own notice. Every notice is also printed to standard output as it is noted.
 * setting_lines filters a file's text down to its well-formed lines, and mend_damaged_settings
 * renames the damaged file and then writes those lines back through pending_file.
 */
#include "platform/settings_trouble.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>

#include "platform/file_system.h"
#include "platform/user_folders.h"

namespace platform {
namespace {

std::mutex notices_mutex;
std::vector<settings_notice> notices;
// Guarded by notices_mutex; once set by the first unwritable notice, only forget_settings_notices
// clears it.
bool unwritable_told = false;

void log_notice(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// lstat counts a symbolic link as present even when its target is missing, so such a name is never
// reused as a kept-aside name.
bool exists(const std::string& native) {
    struct stat st {};
    return ::lstat(native.c_str(), &st) == 0;
}

}  // namespace

void note_unwritable_settings(const std::string& folder, int error) {
    const std::string reason = std::strerror(error);
    {
        std::lock_guard lock(notices_mutex);
        // Testing and setting the flag under the same lock means two threads that fail at once
        // produce one notice.
        if (unwritable_told) return;
        unwritable_told = true;
        notices.push_back({settings_notice::kind::unwritable, folder, reason, error});
    }
    log_notice("settings cannot be written in " + folder + ": " + reason);
}

void note_failed_write(const std::string& native_file, int error) {
    const std::string folder = current_user_folders().config;
    // Comparing with folder + "/" rejects siblings that share the prefix: with folder "/cfg",
    // "/cfg/keys" matches but "/cfg2/keys" does not.
    if (folder.empty() || native_file.compare(0, folder.size() + 1, folder + "/") != 0) return;
    note_unwritable_settings(folder, error);
}

std::string keep_damaged_aside(const std::string& native_file) {
    std::string kept = native_file + ".damaged";
    // Tries ".damaged", then ".damaged-2" up to ".damaged-999". If all of them exist, `kept` still
    // exists, and the next step fails with EEXIST without renaming.
    for (int n = 2; exists(kept) && n < 1000; ++n) kept = native_file + ".damaged-" + std::to_string(n);
    if (exists(kept) || ::rename(native_file.c_str(), kept.c_str()) != 0) {
        const int error = exists(kept) ? EEXIST : errno;
        log_notice("damaged settings file could not be kept aside: " + native_file + ": " + std::strerror(error));
        const auto cut = native_file.rfind('/');
        // The folder is everything before the last slash, or "." when the path has none.
        note_unwritable_settings(cut == std::string::npos ? "." : native_file.substr(0, cut), error);
        return "";
    }
    {
        std::lock_guard lock(notices_mutex);
        notices.push_back({settings_notice::kind::damaged, native_file, kept, 0});
    }
    log_notice("damaged settings file kept aside: " + native_file + " as " + kept);
    return kept;
}

std::vector<std::string> setting_lines(const std::string& content, bool (*of_form)(const std::string&), bool& damaged) {
    std::vector<std::string> lines;
    damaged = false;
    for (std::size_t start = 0; start < content.size();) {
        std::size_t end = content.find('\n', start);
        const bool ended = end != std::string::npos;
        if (!ended) end = content.size();
        std::string line = content.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // An empty line is skipped only when it has its line feed. A lone "\r" at the very end
        // without one counts as damaged.
        if (line.empty() && ended) continue;
        const bool text = std::none_of(line.begin(), line.end(),
                                       [](unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7f; });
        // A last line without its line feed is dropped even when it is otherwise well-formed:
        // "a=1\nb=2" gives only "a=1", and damaged is set.
        if (!ended || !text || line.find('=') == std::string::npos || (of_form && !of_form(line))) {
            damaged = true;
            continue;
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

void mend_damaged_settings(const std::string& native_file, const std::string& good) {
    // Nothing readable leaves no file: one of 0 bytes would be told as damaged at every start.
    if (keep_damaged_aside(native_file).empty() || good.empty()) return;
    pending_file file;
    // errno from whichever step failed is passed on, and a notice follows only when the file lies
    // below the settings folder.
    if (!file.open(native_file) || !file.write(good) || !file.commit()) note_failed_write(native_file, errno);
}

std::vector<settings_notice> take_settings_notices() {
    std::lock_guard lock(notices_mutex);
    return std::exchange(notices, {});
}

bool settings_notices_waiting() {
    std::lock_guard lock(notices_mutex);
    return !notices.empty();
}

void forget_settings_notices() {
    std::lock_guard lock(notices_mutex);
    notices.clear();
    unwritable_told = false;
}

}  // namespace platform

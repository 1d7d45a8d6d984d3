#include "platform/settings_trouble.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>

#include "platform/user_folders.h"

namespace platform {
namespace {

std::mutex notices_mutex;
std::vector<settings_notice> notices;
bool unwritable_told = false;

void log_notice(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

bool exists(const std::string& native) {
    struct stat st {};
    return ::lstat(native.c_str(), &st) == 0;
}

}  // namespace

void note_unwritable_settings(const std::string& folder, int error) {
    const std::string reason = std::strerror(error);
    {
        std::lock_guard lock(notices_mutex);
        if (unwritable_told) return;
        unwritable_told = true;
        notices.push_back({settings_notice::kind::unwritable, folder, reason});
    }
    log_notice("settings cannot be written in " + folder + ": " + reason);
}

void note_failed_write(const std::string& native_file, int error) {
    const std::string folder = current_user_folders().config;
    if (folder.empty() || native_file.compare(0, folder.size() + 1, folder + "/") != 0) return;
    note_unwritable_settings(folder, error);
}

std::string keep_damaged_aside(const std::string& native_file) {
    std::string kept = native_file + ".damaged";
    for (int n = 2; exists(kept) && n < 1000; ++n) kept = native_file + ".damaged-" + std::to_string(n);
    if (exists(kept) || ::rename(native_file.c_str(), kept.c_str()) != 0) {
        const int error = exists(kept) ? EEXIST : errno;
        log_notice("damaged settings file could not be kept aside: " + native_file + ": " + std::strerror(error));
        const auto cut = native_file.rfind('/');
        note_unwritable_settings(cut == std::string::npos ? "." : native_file.substr(0, cut), error);
        return "";
    }
    {
        std::lock_guard lock(notices_mutex);
        notices.push_back({settings_notice::kind::damaged, native_file, kept});
    }
    log_notice("damaged settings file kept aside: " + native_file + " as " + kept);
    return kept;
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

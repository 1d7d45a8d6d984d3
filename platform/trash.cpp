// The user's trash in the freedesktop.org layout; see trash.h.
#include "platform/trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "platform/file_system.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

std::string error_text(int error) { return std::generic_category().message(error); }

std::string home_trash() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/') return std::string(data) + "/Trash";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.local/share/Trash";
    return {};
}

// Percent-encoded as a URL path: every byte but letters, digits, "-_.~/" is escaped.
std::string url_path(const std::string& path) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || c == '/') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

std::string deletion_date() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

// The folder, made private to the user when it is new; 0, or why it is no real folder.
int private_folder(const std::string& path) {
    const int made = ::mkdir(path.c_str(), 0700) == 0 ? 0 : errno;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    return made ? made : errno;
}

// Moves the item into one trash folder, recording `recorded` as its origin. 0, or the errno
// of the step that failed; `moved_to` gets the item's new path.
int trash_into(const std::string& trash, const std::string& native, const std::string& recorded,
               std::string& moved_to) {
    std::error_code ignored;
    fs::create_directories(fs::path(trash).parent_path(), ignored);
    for (const std::string& folder : {trash, trash + "/files", trash + "/info"})
        if (const int error = private_folder(folder)) return error;
    const std::string base = fs::path(native).filename().string();
    for (int k = 1; k < 10000; ++k) {
        const std::string name = k == 1 ? base : base + "." + std::to_string(k);
        const std::string info = trash + "/info/" + name + ".trashinfo";
        // The info file is made first and exclusively: it reserves the name.
        const int fd = ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return errno;
        }
        const std::string text =
            "[Trash Info]\nPath=" + url_path(recorded) + "\nDeletionDate=" + deletion_date() + "\n";
        // A short write is a full disk; its cause is kept for the message.
        const ssize_t wrote = ::write(fd, text.data(), text.size());
        int error = wrote < 0 ? errno : wrote != static_cast<ssize_t>(text.size()) ? ENOSPC : 0;
        if (::close(fd) != 0 && !error) error = errno;
        moved_to = trash + "/files/" + name;
        if (!error && rename_no_replace(native, moved_to)) return 0;
        if (!error) error = errno;
        ::unlink(info.c_str());
        if (error != EEXIST) return error;
    }
    return EEXIST;
}

// The top folder of the file system that holds the item; "" when it cannot be read.
std::string mount_top(const std::string& native) {
    struct stat st {};
    if (::lstat(native.c_str(), &st) != 0) return {};
    fs::path top = fs::path(native).parent_path();
    while (top.has_relative_path()) {
        struct stat up {};
        if (::stat(top.parent_path().c_str(), &up) != 0 || up.st_dev != st.st_dev) break;
        top = top.parent_path();
    }
    return top.string();
}

}  // namespace

bool move_to_trash(const std::string& native, std::string& reason, std::string* moved_to) {
    // An item in a folder that cannot be written cannot leave it: that is the cause to name,
    // not the cross-device move tried next.
    if (::access(fs::path(native).parent_path().c_str(), W_OK) != 0) {
        reason = "cannot be moved to the trash (" + error_text(errno) + ")";
        return false;
    }
    const std::string home = home_trash();
    std::string went;
    int error = home.empty() ? EXDEV : trash_into(home, native, native, went);
    if (error == EXDEV) {
        // Another file system: its own trash at its top.
        const std::string top = mount_top(native);
        if (!top.empty()) {
            const std::string relative = native.substr(top == "/" ? 1 : top.size() + 1);
            error = trash_into(top + (top == "/" ? "" : "/") + ".Trash-" + std::to_string(::getuid()), native, relative,
                               went);
        }
    }
    if (error == 0) {
        if (moved_to) *moved_to = went;
        return true;
    }
    reason = "cannot be moved to the trash (" + error_text(error) + ")";
    return false;
}

}  // namespace platform

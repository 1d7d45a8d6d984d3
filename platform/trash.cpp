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
#include <mutex>
#include <system_error>
#include <vector>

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

// The folder, made private to the user when it is new (then added to `made`); 0, or why it
// is no real folder.
int private_folder(const std::string& path, std::vector<std::string>& made) {
    const int error = ::mkdir(path.c_str(), 0700) == 0 ? 0 : errno;
    if (!error) made.push_back(path);
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    return error ? error : errno;
}

// The folders an attempt made, removed again when they are still empty, the last first.
void remove_made(const std::vector<std::string>& made) {
    for (auto it = made.rbegin(); it != made.rend(); ++it) ::rmdir(it->c_str());
}

// How an item reaches a trash folder: moved there, or kept where it is with a hard link or a
// copy of it in the trash.
enum class trash_way { move, link, copy };

// 0, or the errno of the step that failed; nothing is ever replaced at `to`.
int put_item(trash_way way, const std::string& native, const std::string& to) {
    if (way == trash_way::move) return rename_no_replace(native, to) ? 0 : errno;
    if (way == trash_way::link) return ::link(native.c_str(), to.c_str()) == 0 ? 0 : errno;
    // Written beside its place and renamed into it: the trash never holds half a copy.
    pending_file copy;
    std::error_code error;
    if (!copy.open(to)) return errno;
    fs::copy_file(native, copy.temporary(), fs::copy_options::overwrite_existing, error);
    if (error) return error.value();
    return copy.commit(false) ? 0 : errno;
}

// Into the trash's first free name; as trash_into.
int put_named(const std::string& trash, const std::string& native, const std::string& recorded, trash_way way,
              std::string& moved_to) {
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
        if (!error) error = put_item(way, native, moved_to);
        if (!error) return 0;
        ::unlink(info.c_str());
        if (error != EEXIST) return error;
    }
    return EEXIST;
}

// Puts the item into one trash folder, recording `recorded` as its origin. 0, or the errno
// of the step that failed; `moved_to` gets the item's path in the trash. A failed attempt
// leaves no trash folder of its own making behind.
int trash_into(const std::string& trash, const std::string& native, const std::string& recorded, trash_way way,
               std::string& moved_to) {
    std::error_code ignored;
    fs::create_directories(fs::path(trash).parent_path(), ignored);
    std::vector<std::string> made;
    int error = 0;
    for (const std::string& folder : {trash, trash + "/files", trash + "/info"})
        if (!error) error = private_folder(folder, made);
    if (!error) error = put_named(trash, native, recorded, way, moved_to);
    if (error) remove_made(made);
    return error;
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

// Into the home trash, else (another file system) into the trash at the top of the item's.
int trash_item(const std::string& native, trash_way way, std::string& went) {
    const std::string home = home_trash();
    int error = home.empty() ? EXDEV : trash_into(home, native, native, way, went);
    if (error == EXDEV) {
        // Another file system: its own trash at its top.
        const std::string top = mount_top(native);
        if (!top.empty()) {
            const std::string relative = native.substr(top == "/" ? 1 : top.size() + 1);
            error = trash_into(top + (top == "/" ? "" : "/") + ".Trash-" + std::to_string(::getuid()), native, relative,
                               way, went);
        }
    }
    return error;
}

}  // namespace

bool move_to_trash(const std::string& native, std::string& reason, std::string* moved_to, int* failed_with) {
    // An item in a folder that cannot be written cannot leave it: that is the cause to name,
    // not the cross-device move tried next.
    std::string went;
    const int error =
        ::access(fs::path(native).parent_path().c_str(), W_OK) != 0 ? errno : trash_item(native, trash_way::move, went);
    if (error == 0) {
        if (moved_to) *moved_to = went;
        return true;
    }
    reason = "cannot be moved to the trash (" + error_text(error) + ")";
    if (failed_with) *failed_with = error;
    return false;
}

bool keep_in_trash(const std::string& native, std::string& reason, std::string* kept_at, int* failed_with) {
    std::string went;
    int error = trash_item(native, trash_way::link, went);
    // A file system without hard links, or a trash on another one: a copy costs room but
    // keeps the version as well.
    if (error != 0 && error != ENOSPC && error != ENOENT) error = trash_item(native, trash_way::copy, went);
    if (error == 0) {
        if (kept_at) *kept_at = went;
        return true;
    }
    reason = "cannot be kept in the trash (" + error_text(error) + ")";
    if (failed_with) *failed_with = error;
    return false;
}

void take_out_of_trash(const std::string& kept_at) {
    const fs::path file(kept_at);
    const fs::path info = file.parent_path().parent_path() / "info" / (file.filename().string() + ".trashinfo");
    ::unlink(kept_at.c_str());
    ::unlink(info.c_str());
}

namespace {

// The keepers that live, in any thread: a save's file is written where its writer runs.
std::mutex keepers_lock;
std::vector<keeping_previous_version*> keepers;

}  // namespace

keeping_previous_version::keeping_previous_version(const std::string& path)
    : target_(path.empty() ? std::string() : save_target(path)) {
    if (target_.empty()) return;
    std::lock_guard guard(keepers_lock);
    keepers.push_back(this);
}

keeping_previous_version::~keeping_previous_version() {
    std::lock_guard guard(keepers_lock);
    std::erase(keepers, this);
}

keeping_previous_version* keeping_previous_version::for_target(const std::string& target) {
    std::lock_guard guard(keepers_lock);
    for (keeping_previous_version* k : keepers)
        if (!k->replaced_ && k->target_ == target) return k;
    return nullptr;
}

bool keeping_previous_version::keep() {
    // The folders resolved: the trash is the one of the disk that holds the file.
    errno = 0;
    const std::string native = resolved_item(target_);
    std::string reason;
    error_ = native.empty() ? (errno ? errno : ENOENT) : 0;
    if (!error_ && keep_in_trash(native, reason, &kept_at_, &error_)) return true;
    kept_at_.clear();
    errno = error_;
    return false;
}

void keeping_previous_version::renamed(bool done) {
    if (done) {
        // Its version is kept: what the save writes over the file after this is its own.
        std::lock_guard guard(keepers_lock);
        replaced_ = true;
        return;
    }
    // The file is still the version kept: the trash gives it back.
    if (!kept_at_.empty()) take_out_of_trash(kept_at_);
    kept_at_.clear();
}

}  // namespace platform

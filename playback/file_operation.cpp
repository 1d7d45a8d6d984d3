// Copy, move and delete of files and folders; see file_operation.h.
#include "playback/file_operation.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "core/path_utils.h"
#include "platform/message_box.h"
#include "platform/paths.h"

namespace fs = std::filesystem;

namespace orvix {
namespace {

// Lines of failures shown in one box; the rest are counted.
constexpr std::size_t shown_failures = 20;

std::string error_text(int error) { return std::generic_category().message(error); }

bool taken(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

bool is_folder(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(fs::symlink_status(path, ec));
}

// rename(2) that never replaces what is at the target; errno tells why it failed.
bool rename_no_replace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the no-replace flag: look first.
    if (taken(to)) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

// The absolute, lexically clean native path of an item; "" when it cannot be reached.
std::string native_item(const std::string& item) {
    if (item.empty() || item.find('\0') != std::string::npos) return {};
    const std::string native = platform::to_native(item);
    if (native.empty()) return {};
    std::error_code ec;
    std::string clean = fs::absolute(native, ec).lexically_normal().string();
    if (ec) return {};
    while (clean.size() > 1 && clean.back() == '/') clean.pop_back();
    return clean;
}

std::string without_trailing_slash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// "/" and the folder of a drive are never deleted.
bool is_root(const std::string& native) {
    if (native == "/") return true;
    for (const auto& drive : platform::drives())
        if (native == without_trailing_slash(fs::path(drive.target).lexically_normal().string())) return true;
    return false;
}

// True when `folder` is `item` or lies below it (links resolved).
bool is_inside(const std::string& folder, const std::string& item) {
    std::error_code ec;
    const std::string f = fs::weakly_canonical(folder, ec).string();
    const std::string i = without_trailing_slash(fs::weakly_canonical(item, ec).string());
    return f == i || f.rfind(i + "/", 0) == 0;
}

// `name` in `folder`, or the first free "name (k)" (a file keeps its extension last).
fs::path free_target(const fs::path& folder, const std::string& name, bool folder_item) {
    if (!taken(folder / name)) return folder / name;
    std::string stem = name, extension;
    const auto dot = name.rfind('.');
    if (!folder_item && dot != std::string::npos && dot > 0) {
        stem = name.substr(0, dot);
        extension = name.substr(dot);
    }
    for (int k = 2; k < 10000; ++k) {
        fs::path candidate = folder / (stem + " (" + std::to_string(k) + ")" + extension);
        if (!taken(candidate)) return candidate;
    }
    return {};
}

// Copies a file, a link (as a link) or a folder with everything in it to a new place.
bool copy_tree(const fs::path& from, const fs::path& to, std::error_code& ec) {
    const auto status = fs::symlink_status(from, ec);
    if (ec) return false;
    if (fs::is_symlink(status)) {
        fs::copy_symlink(from, to, ec);
    } else if (fs::is_regular_file(status)) {
        fs::copy_file(from, to, fs::copy_options::none, ec);
    } else if (fs::is_directory(status)) {
        if (!fs::create_directory(to, ec) && !ec) ec = std::make_error_code(std::errc::file_exists);
        for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec))
            if (!copy_tree(it->path(), to / it->path().filename(), ec)) return false;
        // The folder's own permissions last, so that a read-only folder can be filled.
        if (!ec) fs::permissions(to, status.permissions(), ec);
    } else {
        ec = std::make_error_code(std::errc::not_supported);
    }
    return !ec;
}

bool copy_item(const fs::path& from, const fs::path& to, std::string& reason) {
    std::error_code ec;
    if (copy_tree(from, to, ec)) return true;
    reason = ec.message();
    // No half copy stays behind; what was already at the target is not ours to remove.
    if (ec != std::errc::file_exists) {
        std::error_code ignored;
        fs::remove_all(to, ignored);
    }
    return false;
}

bool move_item(const fs::path& from, const fs::path& to, std::string& reason) {
    if (rename_no_replace(from.string(), to.string())) return true;
    const int error = errno;
    if (error != EXDEV) {
        reason = error_text(error);
        return false;
    }
    // Another file system: the source goes only when its copy is complete.
    if (!copy_item(from, to, reason)) return false;
    std::error_code ec;
    fs::remove_all(from, ec);
    if (!ec) return true;
    reason = "copied, but the original could not be removed (" + ec.message() + ")";
    return false;
}

void transfer_items(const file_operation& op, file_operation_result& result) {
    const bool move = op.function == file_function::move;
    const std::string folder = native_item(op.to);
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec)) {
        result.failures.push_back(op.to + ": the destination folder was not found");
        return;
    }
    for (const std::string& item : op.from) {
        const std::string from = native_item(item);
        std::string reason;
        if (from.empty()) {
            reason = "cannot be reached";
        } else if (!taken(from)) {
            reason = "not found";
        } else if (is_folder(from) && is_inside(folder, from)) {
            reason = "a folder cannot go into itself";
        } else {
            const fs::path source(from);
            if (move && fs::equivalent(source.parent_path(), folder, ec)) continue;  // already there
            const std::string name = source.filename().string();
            const fs::path target = (op.flags & fof::rename_on_collision) ? free_target(folder, name, is_folder(from))
                                                                          : fs::path(folder) / name;
            if (target.empty() || taken(target))
                reason = "an item of that name is already in " + op.to;
            else if (move ? move_item(source, target, reason) : copy_item(source, target, reason))
                continue;
        }
        result.failures.push_back(item + ": " + reason);
    }
}

bool confirm_delete(const file_operation& op) {
    const std::string text = op.from.size() == 1
                                 ? "Delete \"" + op.from.front() + "\" for good? It cannot be restored."
                                 : "Delete these " + std::to_string(op.from.size()) +
                                       " items for good? They cannot be restored.";
    return platform::message_box(op.owner, text, op.progress_title, platform::box_buttons::yes_no,
                                 platform::box_icon::warning) == platform::box_answer::yes;
}

void delete_items(const file_operation& op, file_operation_result& result) {
    const bool undo = op.flags & fof::allow_undo;
    if (!undo && !confirm_delete(op)) {
        result.aborted = true;
        return;
    }
    for (const std::string& item : op.from) {
        const std::string native = native_item(item);
        std::string reason;
        if (native.empty())
            reason = "cannot be reached";
        else if (!taken(native))
            reason = "not found";
        else if (is_root(native))
            reason = "a root folder is never deleted";
        else if (undo ? move_to_trash(native, reason) : delete_files(item))
            continue;
        else if (reason.empty())
            reason = "could not be deleted";
        result.failures.push_back(item + ": " + reason);
    }
}

void show_failures(const file_operation& op, const file_operation_result& result) {
    std::string text = op.function == file_function::copy   ? "Could not copy:"
                       : op.function == file_function::move ? "Could not move:"
                                                            : "Could not delete:";
    for (std::size_t i = 0; i < result.failures.size() && i < shown_failures; ++i) text += "\n" + result.failures[i];
    if (result.failures.size() > shown_failures)
        text += "\n... and " + std::to_string(result.failures.size() - shown_failures) + " more";
    platform::message_box(op.owner, text, op.progress_title, platform::box_buttons::ok, platform::box_icon::error);
}

// --- the trash ------------------------------------------------------------------------------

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

// The folder, made private to the user when it is new; false when it is not a real folder.
bool private_folder(const std::string& path) {
    ::mkdir(path.c_str(), 0700);
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Moves the item into one trash folder, recording `recorded` as its origin. 0, or the errno
// of the step that failed.
int trash_into(const std::string& trash, const std::string& native, const std::string& recorded) {
    std::error_code ignored;
    fs::create_directories(fs::path(trash).parent_path(), ignored);
    if (!private_folder(trash) || !private_folder(trash + "/files") || !private_folder(trash + "/info"))
        return EACCES;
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
        const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::close(fd);
        if (written && rename_no_replace(native, trash + "/files/" + name)) return 0;
        const int error = written ? errno : EIO;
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

bool move_to_trash(const std::string& native, std::string& reason) {
    const std::string home = home_trash();
    int error = home.empty() ? EXDEV : trash_into(home, native, native);
    if (error == EXDEV) {
        // Another file system: its own trash at its top.
        const std::string top = mount_top(native);
        if (!top.empty()) {
            const std::string relative = native.substr(top == "/" ? 1 : top.size() + 1);
            error = trash_into(top + (top == "/" ? "" : "/") + ".Trash-" + std::to_string(::getuid()), native,
                               relative);
        }
    }
    if (error == 0) return true;
    reason = "cannot be moved to the trash (" + error_text(error) + ")";
    return false;
}

file_operation_result run_file_operation(const file_operation& operation) {
    file_operation_result result;
    if (operation.function == file_function::remove)
        delete_items(operation, result);
    else
        transfer_items(operation, result);
    if (!result.failures.empty()) show_failures(operation, result);
    return result;
}

bool rename_item(const std::string& from, const std::string& to) {
    const std::string source = native_item(from), target = native_item(to);
    return !source.empty() && !target.empty() && rename_no_replace(source, target);
}

bool create_folder(const std::string& path) {
    const std::string native = native_item(path);
    return !native.empty() && ::mkdir(native.c_str(), 0777) == 0;
}

}  // namespace orvix

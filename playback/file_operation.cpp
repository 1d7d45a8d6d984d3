// Copy, move and delete of files and folders; see file_operation.h.
#include "playback/file_operation.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/path_utils.h"
#include "core/skin_names.h"
#include "framework/failure_cause.h"
#include "framework/message_texts.h"
#include "platform/file_system.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/trash.h"

namespace fs = std::filesystem;

namespace orvix {
namespace {

// Lines of failures shown in one box; the rest are counted.
constexpr std::size_t shown_failures = 20;

// A text of the table in the interface's language; the English one where the table has none.
std::string said(const char* key, const char* english, const std::vector<message_arg>& args = {}) {
    // An empty text means the table has no entry for the key; the English fallback is formatted
    // with the same arguments.
    const std::string text = texte::text(skin::T_Texte, key, args);
    return text.empty() ? format_message(english, args) : text;
}

// symlink_status makes a dangling link count as taken; on an error the status is not-found, so the
// answer is false.
bool taken(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// A link to a folder is not a folder here, so it is copied as a link rather than descended into.
bool is_folder(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(fs::symlink_status(path, ec));
}

// The item as the kernel resolves it (a link is the link); "" when it cannot be reached.
std::string native_item(const std::string& item) {
    // An embedded NUL would cut the path short at the system call, so such an item is treated as
    // unreachable.
    if (item.empty() || item.find('\0') != std::string::npos) return {};
    return platform::resolved_item(item);
}

// True when `folder` is `item` or lies below it (links resolved).
bool is_inside(const std::string& folder, const std::string& item) {
    // Comparing with a trailing "/" keeps "/a/bc" from counting as inside "/a/b", while "/a/b/c"
    // does.
    std::error_code ec;
    const std::string f = fs::weakly_canonical(folder, ec).string();
    const std::string i = fs::weakly_canonical(item, ec).string();
    return f == i || f.rfind(i + "/", 0) == 0;
}

// `name` in `folder`, or the first free "name (k)"; empty when none is free.
fs::path free_target(const fs::path& folder, const std::string& name, bool folder_item) {
    // The predicate tests each candidate name against what already exists in the folder.
    const std::string free = first_free_name(name, folder_item, [&](const std::string& n) { return taken(folder / n); });
    return free.empty() ? fs::path() : folder / free;
}

// Copies a file, a link (as a link) or a folder with everything in it to a new place.
bool copy_tree(const fs::path& from, const fs::path& to, std::error_code& ec) {
    // A source whose status cannot be read fails before anything is created at the target.
    const auto status = fs::symlink_status(from, ec);
    if (ec) return false;
    if (fs::is_symlink(status)) {
        fs::copy_symlink(from, to, ec);
    } else if (fs::is_regular_file(status)) {
        fs::copy_file(from, to, fs::copy_options::none, ec);
    } else if (fs::is_directory(status)) {
        // An existing folder is reported as file_exists rather than filled, so a copy never merges
        // into what was already there.
        if (!fs::create_directory(to, ec) && !ec) ec = std::make_error_code(std::errc::file_exists);
        // The first failing child stops the whole copy and leaves a partial tree for the caller to
        // remove.
        for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec))
            if (!copy_tree(it->path(), to / it->path().filename(), ec)) return false;
        // The folder's own permissions last, so that a read-only folder can be filled.
        if (!ec) fs::permissions(to, status.permissions(), ec);
    } else {
        // Sockets, devices and pipes are not copied.
        ec = std::make_error_code(std::errc::not_supported);
    }
    return !ec;
}

bool copy_item(const fs::path& from, const fs::path& to, std::string& reason) {
    std::error_code ec;
    if (copy_tree(from, to, ec)) return true;
    // The cause comes from the error code of the step that failed.
    reason = failure_cause(ec.value());
    // No half copy stays behind; what was already at the target is not ours to remove.
    if (ec != std::errc::file_exists) platform::delete_path(to.string());
    return false;
}

bool move_item(const fs::path& from, const fs::path& to, std::string& reason) {
    // The rename refuses to replace an existing target; errno is read at once, before another call
    // can change it.
    if (platform::rename_no_replace(from.string(), to.string())) return true;
    const int error = errno;
    // Only a move across file systems falls back to copying; any other rename error fails the
    // item.
    if (error != EXDEV) {
        reason = failure_cause(error);
        return false;
    }
    // Another file system: the source goes only when its copy is complete.
    if (!copy_item(from, to, reason)) return false;
    // If the delete fails the complete copy stays at the target and the item is reported with both
    // places holding it.
    if (platform::delete_path(from.string())) return true;
    reason = said("FileOriginalKept", "copied, but the original could not be removed");
    return false;
}

void transfer_items(const file_operation& op, file_operation_result& result) {
    const bool move = op.function == file_function::move;
    // The destination is resolved once; when it is not a folder, one failure covers the whole
    // operation and no item is tried.
    const std::string folder = native_item(op.to);
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec)) {
        result.failures.push_back(op.to + ": " + said("FileNoDestination", "the destination folder was not found"));
        return;
    }
    for (const std::string& item : op.from) {
        const std::string from = native_item(item);
        std::string reason;
        if (from.empty()) {
            reason = said("FileUnreachable", "cannot be reached");
        } else if (!taken(from)) {
            reason = said("FileMissing", "not found");
        } else if (move && platform::is_root_folder(from)) {
            reason = said("FileRootNotMoved", "a root folder is never moved");
        } else if (is_folder(from) && is_inside(folder, from)) {
            reason = said("FileIntoItself", "a folder cannot go into itself");
        } else {
            const fs::path source(from);
            // An item moved into the folder it is already in is skipped with no failure; an error
            // from equivalent counts as different folders.
            if (move && fs::equivalent(source.parent_path(), folder, ec)) continue;  // already there
            const std::string name = source.filename().string();
            // Without rename_on_collision a taken name is a failure and the existing item is never
            // overwritten; an empty free target also fails.
            const fs::path target = (op.flags & fof::rename_on_collision) ? free_target(folder, name, is_folder(from))
                                                                          : fs::path(folder) / name;
            if (target.empty() || taken(target))
                reason = said("FileNameTaken", "an item of that name is already in %s", {op.to});
            else if (move ? move_item(source, target, reason) : copy_item(source, target, reason))
                continue;
        }
        // Every branch that does not continue lands here, with the item as the caller gave it
        // ahead of the reason.
        result.failures.push_back(item + ": " + reason);
    }
}

// One item is named in the question; more are only counted.
bool confirm_delete(const file_operation& op) {
    const std::string text =
        op.from.size() == 1 ? said("FileDeleteOne", "Delete \"%s\" for good? It cannot be restored.", {op.from.front()})
                            : said("FileDeleteMany", "Delete these %d items for good? They cannot be restored.",
                                   {static_cast<std::int64_t>(op.from.size())});
    return platform::message_box(op.owner, text, op.progress_title, platform::box_buttons::yes_no,
                                 platform::box_icon::warning) == platform::box_answer::yes;
}

void delete_items(const file_operation& op, file_operation_result& result) {
    // Only a permanent delete asks; a move to the trash goes ahead without asking, and a "no"
    // marks the result aborted with no failures, so no box follows.
    const bool undo = op.flags & fof::allow_undo;
    if (!undo && !confirm_delete(op)) {
        result.aborted = true;
        return;
    }
    for (const std::string& item : op.from) {
        const std::string native = native_item(item);
        std::string reason;
        int error = 0;
        if (native.empty())
            reason = said("FileUnreachable", "cannot be reached");
        else if (!taken(native))
            reason = said("FileMissing", "not found");
        else if (platform::is_root_folder(native))
            reason = said("FileRootNotDeleted", "a root folder is never deleted");
        else if (undo ? platform::move_to_trash(native, reason, nullptr, &error) : platform::delete_path(native))
            continue;
        else if (error != 0)
            reason = said("FileNotTrashed", "cannot be moved to the trash (%s)", {failure_cause(error)});
        else
            reason = said("FileNotDeleted", "could not be deleted");
        result.failures.push_back(item + ": " + reason);
    }
}

void show_failures(const file_operation& op, const file_operation_result& result) {
    std::string text = op.function == file_function::copy   ? said("FileCopyFailed", "Could not copy:")
                       : op.function == file_function::move ? said("FileMoveFailed", "Could not move:")
                                                            : said("FileDeleteFailed", "Could not delete:");
    // At most 20 failures are listed; with 23, the box shows 20 lines and "... and 3 more".
    for (std::size_t i = 0; i < result.failures.size() && i < shown_failures; ++i) text += "\n" + result.failures[i];
    if (result.failures.size() > shown_failures)
        text += "\n" + said("FileMoreFailures", "... and %d more",
                            {static_cast<std::int64_t>(result.failures.size() - shown_failures)});
    platform::message_box(op.owner, text, op.progress_title, platform::box_buttons::ok, platform::box_icon::error);
}

}  // namespace

// Remove deletes; copy and move both transfer. The failure box is shown once, after every item has
// been tried.
file_operation_result run_file_operation(const file_operation& operation) {
    file_operation_result result;
    if (operation.function == file_function::remove)
        delete_items(operation, result);
    else
        transfer_items(operation, result);
    if (!result.failures.empty()) show_failures(operation, result);
    return result;
}

// An unreachable path counts as not existing.
bool item_exists(const std::string& path) {
    const std::string native = native_item(path);
    return !native.empty() && taken(native);
}

// A typed name that normalizing leaves unchanged is returned with its suffix even if taken; only a
// changed name is searched for a free variant, and with no extension the name is checked as a
// folder.
std::string name_for_new_item(const std::string& folder, const std::string& typed, const std::string& extension) {
    const std::string cleaned = normalize_file(typed);
    const std::string suffix = extension.empty() ? std::string() : "." + extension;
    if (cleaned == typed) return cleaned + suffix;
    return first_free_name(cleaned + suffix, extension.empty(),
                           [&](const std::string& name) { return item_exists(folder + "\\" + name); });
}

// Both paths must resolve, and an existing target makes the rename fail instead of being replaced.
bool rename_item(const std::string& from, const std::string& to) {
    const std::string source = native_item(from), target = native_item(to);
    return !source.empty() && !target.empty() && platform::rename_no_replace(source, target);
}

// Fails when the item already exists or its parent is missing; the 0777 mode is reduced by the
// process's umask.
bool create_folder(const std::string& path) {
    const std::string native = native_item(path);
    return !native.empty() && ::mkdir(native.c_str(), 0777) == 0;
}

}  // namespace orvix

#pragma once
// Files and folders. Every path is taken in Windows form (or native absolute) and goes through
// to_native (paths.h).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/temporary_record.h"

namespace platform {

struct folder_item {
    std::string name;
    bool folder = false;  // a folder, or a link to one
    bool link = false;    // a symbolic link
};

// The items of a folder ("." and ".." left out), in the order the system gives them; "" is the
// working folder. The root of an audio CD lists its tracks as "Track01.cda", "Track02.cda", ...
// False when the folder cannot be read.
bool list_folder(const std::string& path, std::vector<folder_item>& out);
// The same items, each handed to `visit` as it is read: its name (valid during the call only),
// whether it is a folder (or a link to one) and whether it is a symbolic link.
using folder_visitor = std::function<void(std::string_view name, bool folder, bool link)>;
bool list_folder(const std::string& path, const folder_visitor& visit);

bool file_exists(const std::string& path);
bool folder_exists(const std::string& path);
// The size the system gives a folder: on most file systems about the bytes its items' names
// take, a hint for what a listing will need. 0 when unknown.
std::uint64_t folder_size(const std::string& path);
// Size in bytes; false when the file's status cannot be read.
bool file_size(const std::string& path, std::uint64_t& size);
// Opens a native path for reading only when it is a regular file, without waiting on it: a
// FIFO's open would block until a writer comes, and a device's or a folder's content is no
// song. The descriptor (close-on-exec, blocking reads), or -1 with errno set: EISDIR for a
// folder, ENODEV for a FIFO, socket or device, or the open's own error.
int open_regular_file(const std::string& native_path);
// Up to `count` bytes from offset `at` of an open file, without moving its offset: fewer only
// at the file's end or on an error; -1 when the first read fails.
std::int64_t read_at(int fd, void* out, std::size_t count, std::int64_t at);
// All `size` bytes to an open file, going on after an interrupted or partial write; false on
// an error (errno tells) or a write that takes nothing.
bool write_all(int fd, const void* bytes, std::size_t size);
// rename(2) of native paths that never replaces what is at the target (EEXIST in errno).
bool rename_no_replace(const std::string& from, const std::string& to);
// Copies one file; fails when the target exists and overwrite is false (errno tells why).
bool copy_file(const std::string& from, const std::string& to, bool overwrite = false);
// The native path a save of `path` puts its file at: the end of its chain of symbolic links
// (a relative link taken from its own folder), so that the links stay and the file they name
// gets the new content; a link to a missing file names that file, which the save creates.
// `path` itself when it is no link. "" when it cannot be mapped, with errno ELOOP for a
// chain that does not end, or EACCES for a link of another user in a folder that is sticky
// and writable by all (as /tmp), which the kernel would not follow either.
std::string save_target(const std::string& path);
// A file put in place whole. open() makes a temporary file of this writer's own beside the
// target (created exclusively, never through a link) and locks it; the writer fills it, by its
// descriptor or by name; commit() flushes it to the disk, renames it over the target and
// flushes the folder, the lock held until the rename is done. Until then the target is
// untouched; a pending file dropped without commit() removes its temporary, and one whose
// writer is killed is in the record of temporaries (temporary_record.h), which the next start
// clears. The target is the save_target() of the path: a link stays, the file it names is
// replaced. The new file has the mode of the one it replaces (and its owner and group where
// the system allows); a file with other hard links gets a file of its own, the other names
// keeping the old content, so that the save stays one rename. Only a regular file is
// replaced: a target that is a device, FIFO or socket fails with ENODEV, a folder with
// EISDIR, also behind a link; a name with a NUL fails with EINVAL. A save that keeps the
// version it replaces in the trash (keeping_previous_version, trash.h) has it kept by the
// commit, right before the rename.
class pending_file {
public:
    pending_file() = default;
    ~pending_file() { discard(); }
    pending_file(const pending_file&) = delete;
    pending_file& operator=(const pending_file&) = delete;

    // `private_to_user` makes the file mode 0600 (of a file's mode, the owner's part only).
    // False when the folder cannot take it.
    bool open(const std::string& path, bool private_to_user = false);
    bool is_open() const { return fd_ >= 0; }
    int descriptor() const { return fd_; }
    const std::string& temporary() const { return temporary_; }  // native
    // The whole of `bytes` at the end of the file.
    bool write(std::string_view bytes);
    // With `replace` false an item already at the target stays and the commit fails.
    bool commit(bool replace = true);
    void discard();

private:
    int fd_ = -1;
    bool private_ = false;
    std::string target_, temporary_;
    recorded_temporary record_;
};

// True for the name of a pending_file's temporary: ".", the target's name, "." and 16
// hexadecimal digits.
bool is_temporary_name(const std::string& name);
// Removes a temporary that a writer killed before its commit left, by its native path: only a
// regular file of this user under a temporary's name that no running writer holds, at exactly
// that path. The path is absolute, without NUL, empty, "." or ".." names, and is walked from
// the root without following any link; any other is left alone.
void remove_left_temporary(const std::string& native);
// Removes the temporaries that writers killed before their commit left in a native folder and,
// down to `depth` levels, in its subfolders (links below the folder are not followed). A
// temporary that a running writer holds stays.
void remove_left_temporaries(const std::string& native_folder, int depth);

// Writes a whole file through a pending_file: a failed write keeps the old file whole and
// leaves no temporary. False when it could not be written.
struct write_options {
    bool private_to_user = false;
};
bool write_file(const std::string& path, const std::string& bytes, write_options options = {});

// What tells one version of a file from another without reading it: its identity, size and
// times of change (nanoseconds).
struct file_stamp {
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t modified_ns = 0, changed_ns = 0;
    bool operator==(const file_stamp&) const = default;
};
// False when the file's status cannot be read.
bool stamp_of(const std::string& path, file_stamp& out);
// Adds `bytes` at the end of a plain file (through links, the file they name, as a save
// writes it) that is still `expected` and ends with a line end
// (or is empty); they are flushed to the disk in the background, without the caller waiting:
// the file's earlier bytes are never rewritten, so a crash can cost only what is being added.
// False, with the file as it was, when it is missing, has changed, or the bytes could not all
// be written; `after` is the file's new stamp.
bool append_after_line_end(const std::string& path, const std::string& bytes, const file_stamp& expected,
                           file_stamp& after);

// The native path of an item as the kernel finds it, without following the item itself:
// every folder on the way is resolved, links included, and the last name is kept (a link
// names the link). A last name of "." or ".." is resolved too. "" when a folder on the way is
// missing or the path cannot be mapped.
std::string resolved_item(const std::string& path);
// True for "/" and the folder of every drive, after resolution.
bool is_root_folder(const std::string& resolved_native);

// Deletes a file, or a folder with everything in it, for good: the resolved item, a link as
// a link; the walk opens every folder without following links, so nothing outside is
// touched. False when nothing was there or something could not be deleted.
bool delete_path(const std::string& path);

// What tells two paths to the same item apart from others (links followed).
struct item_identity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    auto operator<=>(const item_identity&) const = default;
};
bool identify(const std::string& path, item_identity& out);

// Calls visit with the native path of every item below a folder, depth-first, folders before
// their content. Linked folders are reported but never entered, so a link loop ends.
// visit returns false to stop the walk. False when the folder cannot be read.
bool walk_folder(const std::string& path,
                 const std::function<bool(const std::string& native, const folder_item&)>& visit);

}  // namespace platform

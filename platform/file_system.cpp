#include "platform/file_system.h"
#include "platform/settings_trouble.h"

#include "platform/background_writes.h"
#include "platform/cd_drive.h"
#include "platform/paths.h"
#include "platform/trash.h"
#include "platform/user_folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>

namespace platform {
namespace {

namespace fs = std::filesystem;

// What an item is: only links and unknown types cost a status call; readdir tells the rest.
struct item_kind {
    bool folder = false;
    bool link = false;
};

item_kind classify(int dir_fd, const dirent* d) {
    if (d->d_type == DT_DIR) return {true, false};
    if (d->d_type != DT_LNK && d->d_type != DT_UNKNOWN) return {};
    struct stat st;
    if (d->d_type == DT_UNKNOWN) {
        if (fstatat(dir_fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return {};
        if (!S_ISLNK(st.st_mode)) return {S_ISDIR(st.st_mode), false};
    }
    return {fstatat(dir_fd, d->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode), true};
}

void read_items(DIR* dir, const folder_visitor& visit) {
    const int fd = dirfd(dir);
    while (const dirent* d = readdir(dir)) {
        if (d->d_name[0] == '.' && (d->d_name[1] == 0 || (d->d_name[1] == '.' && d->d_name[2] == 0)))
            continue;
        const item_kind kind = classify(fd, d);
        visit(d->d_name, kind.folder, kind.link);
    }
}

// A visitor that keeps every item in `out`.
folder_visitor collect_into(std::vector<folder_item>& out) {
    return [&out](std::string_view name, bool folder, bool link) { out.push_back({std::string(name), folder, link}); };
}

bool read_native(const std::string& native, const folder_visitor& visit) {
    // Closed also when the visitor throws (out of memory for a long listing).
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(native.c_str()), closedir);
    if (!dir) return false;
    read_items(dir.get(), visit);
    return true;
}

// Removes `name` inside the open folder `parent`. A folder is opened without following a
// link and emptied first.
bool remove_at(int parent, const std::string& name) {
    if (::unlinkat(parent, name.c_str(), 0) == 0) return true;
    if (errno != EISDIR && errno != EPERM) return false;
    const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    std::vector<folder_item> items;
    const int copy = ::dup(fd);
    DIR* dir = copy < 0 ? nullptr : ::fdopendir(copy);
    bool ok = dir != nullptr;
    if (dir) {
        read_items(dir, collect_into(items));
        closedir(dir);
    } else if (copy >= 0) {
        ::close(copy);
    }
    for (const auto& item : items) ok = remove_at(fd, item.name) && ok;
    ::close(fd);
    return ok && ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0;
}

// Folder and last name of a native path without trailing "/".
void split_native(const std::string& native, std::string& folder, std::string& name) {
    const auto slash = native.rfind('/');
    folder = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : native.substr(0, slash);
    name = slash == std::string::npos ? native : native.substr(slash + 1);
}

std::string real_path(const std::string& native) {
    char* real = ::realpath(native.c_str(), nullptr);
    if (!real) return {};
    std::string out = real;
    std::free(real);
    return out;
}

// A name of our own beside the target: ".name." and a random number.
std::string temporary_name(const std::string& target) {
    static std::mt19937_64 random{std::random_device{}() ^ std::uint64_t(::getpid())};
    static std::mutex lock;
    std::string folder, name;
    split_native(target, folder, name);
    std::lock_guard guard(lock);
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%016llx", static_cast<unsigned long long>(random()));
    return (folder == "/" ? "" : folder) + "/." + name + suffix;
}

bool sync_folder(const std::string& native_folder) {
    const int fd = ::open(native_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool is_cd_root(const std::string& path) {
    drive_entry e;
    return find_drive(path, e) && e.kind == drive_kind::cdrom &&
           path.find_first_not_of("\\/", 2) == std::string::npos;
}

// An audio CD's root shows one "TrackNN.cda" file per track.
bool list_cd_root(const std::string& drive, const folder_visitor& visit) {
    cd_contents contents;
    if (!read_cd_contents(drive, contents) || contents.tracks.empty() || !contents.tracks[0].audio)
        return false;
    for (std::size_t i = 1; i <= contents.tracks.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Track%02zu.cda", i);
        visit(name, false, false);
    }
    return true;
}

bool native_status(const std::string& path, struct stat& st) {
    std::string native = to_native(path);
    return !native.empty() && ::stat(native.c_str(), &st) == 0;
}

bool walk_native(const std::string& native,
                 const std::function<bool(const std::string&, const folder_item&)>& visit,
                 bool& stopped) {
    std::vector<folder_item> items;
    if (!read_native(native, collect_into(items))) return false;
    std::string prefix = native.back() == '/' ? native : native + "/";
    for (const auto& item : items) {
        std::string child = prefix + item.name;
        if (!visit(child, item)) {
            stopped = true;
            return true;
        }
        if (item.folder && !item.link) {
            walk_native(child, visit, stopped);
            if (stopped) return true;
        }
    }
    return true;
}

}  // namespace

bool write_all(int fd, const void* bytes, std::size_t size) {
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, static_cast<const char*>(bytes) + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool list_folder(const std::string& path, const folder_visitor& visit) {
    if (is_cd_root(path)) return list_cd_root(path, visit);
    std::string native = path.empty() ? std::string(".") : to_native(path);
    return !native.empty() && read_native(native, visit);
}

bool list_folder(const std::string& path, std::vector<folder_item>& out) {
    return list_folder(path, collect_into(out));
}

bool file_exists(const std::string& path) {
    struct stat st;
    return native_status(path, st) && !S_ISDIR(st.st_mode);
}

bool folder_exists(const std::string& path) {
    struct stat st;
    return native_status(path, st) && S_ISDIR(st.st_mode);
}

std::uint64_t folder_size(const std::string& path) {
    const std::string native = path.empty() ? std::string(".") : to_native(path);
    struct stat st;
    const bool known = !native.empty() && ::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    return known ? static_cast<std::uint64_t>(st.st_size) : 0;
}

namespace {

// 0 for a regular file, else why it is not one.
int not_regular(const struct stat& st) {
    if (S_ISREG(st.st_mode)) return 0;
    return S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
}

}  // namespace

int open_regular_file(const std::string& native_path) {
    // A device is not even opened (opening some has effects); the descriptor's own status
    // decides, for an item swapped in between.
    struct stat st {};
    if (::stat(native_path.c_str(), &st) != 0) return -1;
    if (const int error = not_regular(st)) {
        errno = error;
        return -1;
    }
    const int fd = ::open(native_path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    int error = ::fstat(fd, &st) != 0 ? errno : not_regular(st);
    // Reads of a regular file block as usual.
    if (!error && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) error = errno;
    if (!error) return fd;
    ::close(fd);
    errno = error;
    return -1;
}

std::int64_t read_at(int fd, void* out, std::size_t count, std::int64_t at) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = ::pread(fd, static_cast<char*>(out) + done, count - done, static_cast<off_t>(at) + done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && done == 0) return -1;
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<std::int64_t>(done);
}

bool file_size(const std::string& path, std::uint64_t& size) {
    struct stat st;
    if (!native_status(path, st)) return false;
    size = std::uint64_t(st.st_size);
    return true;
}

bool rename_no_replace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the flag: look first.
    struct stat st;
    if (::lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool copy_file(const std::string& from, const std::string& to, bool overwrite) {
    std::string source = to_native(from), target = to_native(to);
    if (source.empty() || target.empty()) return false;
    std::error_code ec;
    auto option = overwrite ? fs::copy_options::overwrite_existing : fs::copy_options::none;
    if (fs::copy_file(source, target, option, ec) && !ec) return true;
    // The cause stays for the caller's message.
    if (ec) errno = ec.value();
    return false;
}

std::string resolved_item(const std::string& path) {
    std::string native = path.empty() ? std::string() : to_native(path);
    while (native.size() > 1 && native.back() == '/') native.pop_back();
    if (native.empty()) return {};
    std::string folder, name;
    split_native(native, folder, name);
    if (name == "." || name == ".." || native == "/") return real_path(native);
    folder = real_path(folder);
    if (folder.empty()) return {};
    return (folder == "/" ? "" : folder) + "/" + name;
}

namespace {

// A link another user planted in a shared folder (sticky and writable by all, as /tmp) is not
// followed, as the kernel follows none there: it would lead a save wherever that user chose.
bool planted_link(const std::string& folder, const struct stat& link) {
    struct stat st {};
    if (link.st_uid == ::geteuid() || ::stat(folder.c_str(), &st) != 0) return false;
    return (st.st_mode & S_ISVTX) && (st.st_mode & S_IWOTH) && link.st_uid != st.st_uid;
}

}  // namespace

std::string save_target(const std::string& path) {
    std::string at = to_native(path);
    for (int links = 0; !at.empty(); ++links) {
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
        std::string folder, name;
        split_native(at, folder, name);
        if (planted_link(folder, st)) {
            errno = EACCES;
            return {};
        }
        // As deep as the kernel goes before it gives up.
        if (links == 40) {
            errno = ELOOP;
            return {};
        }
        char to[4096];
        const ssize_t n = ::readlink(at.c_str(), to, sizeof to);
        if (n <= 0 || static_cast<std::size_t>(n) >= sizeof to) {
            if (n >= 0) errno = n == 0 ? ENOENT : ENAMETOOLONG;
            return {};
        }
        // A relative link is taken from its own folder.
        at = to[0] == '/' ? std::string(to, n) : (folder == "/" ? "" : folder) + "/" + std::string(to, n);
    }
    return at;
}

bool is_root_folder(const std::string& resolved_native) {
    if (resolved_native == "/") return true;
    for (const auto& drive : drives())
        if (drive.kind != drive_kind::cdrom || drive.target.rfind("/dev/", 0) != 0)
            if (resolved_native == real_path(drive.target)) return true;
    return false;
}

bool delete_path(const std::string& path) {
    const std::string native = resolved_item(path);
    if (native.empty() || native == "/") return false;
    std::string folder, name;
    split_native(native, folder, name);
    const int parent = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (parent < 0) return false;
    const bool ok = remove_at(parent, name);
    ::close(parent);
    return ok;
}

bool identify(const std::string& path, item_identity& out) {
    struct stat st;
    if (!native_status(path, st)) return false;
    out = {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
    return true;
}

bool walk_folder(const std::string& path,
                 const std::function<bool(const std::string&, const folder_item&)>& visit) {
    std::string native = path.empty() ? std::string(".") : to_native(path);
    bool stopped = false;
    return !native.empty() && walk_native(native, visit, stopped);
}

namespace {

// True once the writer holds the lock on the temporary it has just made and the name is
// still its file. A clearing of leftovers may have locked it first (and will remove it) or
// already removed it: the writer then takes another name. On a file system without locks the
// file is written unlocked, as no clearing can take it there either.
bool hold_new_temporary(int fd, const std::string& temporary) {
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) return false;
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && opened.st_nlink > 0 && ::lstat(temporary.c_str(), &named) == 0 &&
           named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

// 0 when a save may put a file at `target`: nothing there, a regular file, or a link to
// one or to nothing. A device, FIFO, socket or folder (also behind a link) is never
// replaced: EISDIR or ENODEV. `found` tells whether something is there, `st` what.
int unsafe_target(const std::string& target, struct stat& st, bool& found) {
    found = ::stat(target.c_str(), &st) == 0;
    return found ? not_regular(st) : 0;
}

// The new version takes the owner, group and mode of the file it replaces: a save changes
// the content only. Another owner or group is kept where the system lets us (as root, or a
// group of ours), else the file is ours; setuid and setgid bits go only with their owner.
void take_owner_and_mode(int fd, const struct stat& old, bool private_to_user) {
    struct stat now {};
    if (::fstat(fd, &now) != 0) return;
    bool owned = now.st_uid == old.st_uid && now.st_gid == old.st_gid;
    if (!owned) owned = ::fchown(fd, old.st_uid, old.st_gid) == 0;
    if (!owned && now.st_gid != old.st_gid) ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    mode_t mode = old.st_mode & (owned ? 07777 : 0777);
    if (private_to_user) mode &= ~mode_t(077);
    ::fchmod(fd, mode);
}

}  // namespace

bool pending_file::open(const std::string& path, bool private_to_user) {
    discard();
    // A name the system would cut short at its NUL names another file.
    if (path.find('\0') != std::string::npos) {
        errno = EINVAL;
        return false;
    }
    // The file at the end of a chain of links: its content is what the save replaces, and
    // the temporary lies beside it, on its file system.
    target_ = save_target(path);
    if (target_.empty()) return false;
    private_ = private_to_user;
    struct stat st {};
    bool found = false;
    const int refused = unsafe_target(target_, st, found);
    if (refused) {
        target_.clear();
        errno = refused;
        return false;
    }
    bool remade = false;
    for (int tries = 0; tries < 100 && fd_ < 0; ++tries) {
        temporary_ = temporary_name(target_);
        // Recorded before it exists: a writer killed from here on leaves it in the record.
        record_.note(temporary_);
        // Over a file, private while written: it takes that file's mode at the commit.
        fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                     private_to_user || found ? 0600 : 0666);
        // Held from its making through its rename: a clearing removes only temporaries no
        // one holds.
        if (fd_ >= 0 && !hold_new_temporary(fd_, temporary_)) {
            ::close(fd_);
            fd_ = -1;
            errno = EEXIST;
        }
        if (fd_ < 0) record_.drop();
        // One of our own folders that was deleted while we ran is made again.
        if (fd_ < 0 && errno == ENOENT && !remade) {
            std::string folder, name;
            split_native(target_, folder, name);
            remade = true;
            if (remake_own_folder(folder)) continue;
            errno = ENOENT;
        }
        if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) {
        temporary_.clear();
        return false;
    }
    return true;
}

bool pending_file::write(std::string_view bytes) { return fd_ >= 0 && write_all(fd_, bytes.data(), bytes.size()); }

bool pending_file::commit(bool replace) {
    if (fd_ < 0) return false;
    // The temporary stays locked until it has its new name.
    bool ok = true;
    bool found = false;
    if (replace) {
        // What came to the target meanwhile is looked at again.
        struct stat old {};
        if (const int refused = unsafe_target(target_, old, found)) {
            errno = refused;
            ok = false;
        } else if (found) {
            take_owner_and_mode(fd_, old, private_);
        }
    }
    ok = ok && ::fsync(fd_) == 0;
    // The version replaced goes to the trash only now that the new one is whole.
    keeping_previous_version* keeper = ok && found ? keeping_previous_version::for_target(target_) : nullptr;
    bool kept = false;
    if (keeper) ok = kept = keeper->keep();
    if (ok) ok = replace ? ::rename(temporary_.c_str(), target_.c_str()) == 0 : rename_no_replace(temporary_, target_);
    const int error = errno;
    if (kept) keeper->renamed(ok);
    if (!ok) ::unlink(temporary_.c_str());
    ::close(fd_);  // the bytes are on the disk: fsync told any failure
    fd_ = -1;
    record_.drop();
    if (!ok) {
        temporary_.clear();
        errno = error;
        return false;
    }
    std::string folder, name;
    split_native(target_, folder, name);
    sync_folder(folder);
    temporary_.clear();
    return true;
}

void pending_file::discard() {
    const int error = errno;  // the cause of the failure that led here stays
    // Removed while still held, so no clearing takes another writer's file of that name.
    if (fd_ >= 0 && !temporary_.empty()) ::unlink(temporary_.c_str());
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    record_.drop();
    temporary_.clear();
    errno = error;
}

bool is_temporary_name(const std::string& name) {
    constexpr std::size_t suffix = 17;  // "." and 16 hexadecimal digits
    if (name.size() < 2 + suffix || name[0] != '.' || name[name.size() - suffix] != '.') return false;
    return std::all_of(name.end() - suffix + 1, name.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

namespace {

// Removes `name` in the open folder `folder` when it is a temporary a killed writer left: a
// regular file of this user (not a link) under a temporary's name that no writer holds.
void remove_temporary_at(int folder, const std::string& name) {
    struct stat named {};
    if (!is_temporary_name(name) || ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(named.st_mode) || named.st_uid != ::geteuid())
        return;
    const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;
    // A writer holds its temporary from its making through its rename; the name must still
    // be the file locked.
    struct stat opened {};
    struct stat still {};
    if (::fstat(fd, &opened) == 0 && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstatat(folder, name.c_str(), &still, AT_SYMLINK_NOFOLLOW) == 0 &&
        still.st_dev == named.st_dev && still.st_ino == named.st_ino)
        ::unlinkat(folder, name.c_str(), 0);
    ::close(fd);
}

// The folders of an absolute path: no NUL, no empty, "." or ".." names. False for any other.
bool split_plain_path(const std::string& native, std::vector<std::string>& names) {
    if (native.size() < 2 || native[0] != '/' || native.find('\0') != std::string::npos) return false;
    for (std::size_t at = 1; at <= native.size();) {
        const std::size_t end = std::min(native.find('/', at), native.size());
        const std::string name = native.substr(at, end - at);
        if (name.empty() || name == "." || name == "..") return false;
        names.push_back(name);
        at = end + 1;
    }
    return true;
}

void remove_left_temporaries_in(int folder, int depth) {
    const int copy = ::dup(folder);
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(copy < 0 ? nullptr : ::fdopendir(copy), ::closedir);
    if (!dir) {
        if (copy >= 0) ::close(copy);
        return;
    }
    std::vector<std::string> folders;
    while (const dirent* d = ::readdir(dir.get())) {
        const std::string name = d->d_name;
        if (name == "." || name == "..") continue;
        if (d->d_type == DT_DIR || (d->d_type == DT_UNKNOWN && depth > 0)) folders.push_back(name);
        if (d->d_type != DT_DIR) remove_temporary_at(folder, name);
    }
    if (depth <= 0) return;
    for (const std::string& name : folders) {
        // A link to a folder is not followed: its items are not ours.
        const int inner = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (inner < 0) continue;
        remove_left_temporaries_in(inner, depth - 1);
        ::close(inner);
    }
}

}  // namespace

void remove_left_temporary(const std::string& native) {
    std::vector<std::string> names;
    if (!split_plain_path(native, names)) return;
    // Folder by folder from the root, never through a link.
    int folder = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (std::size_t i = 0; folder >= 0 && i + 1 < names.size(); ++i) {
        const int inner = ::openat(folder, names[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(folder);
        folder = inner;
    }
    if (folder < 0) return;
    remove_temporary_at(folder, names.back());
    ::close(folder);
}

void remove_left_temporaries(const std::string& native_folder, int depth) {
    const int folder = ::open(native_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return;
    remove_left_temporaries_in(folder, depth);
    ::close(folder);
}

namespace {

file_stamp stamp_from(const struct stat& st) {
    file_stamp s;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.size = static_cast<std::uint64_t>(st.st_size);
    s.modified_ns = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.changed_ns = std::int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return s;
}

// True when the file is empty or its last byte ends a line.
bool ends_with_line_end(int fd, std::uint64_t size) {
    if (size == 0) return true;
    char last = 0;
    return ::pread(fd, &last, 1, static_cast<off_t>(size - 1)) == 1 && (last == '\n' || last == '\r');
}

}  // namespace

bool stamp_of(const std::string& path, file_stamp& out) {
    const std::string native = to_native(path);
    struct stat st {};
    if (native.empty() || ::stat(native.c_str(), &st) != 0) return false;
    out = stamp_from(st);
    return true;
}

bool append_after_line_end(const std::string& path, const std::string& bytes, const file_stamp& expected,
                           file_stamp& after) {
    // Through links, at the file they name, as a whole save writes it.
    const std::string native = save_target(path);
    if (native.empty()) return false;
    const int fd = ::open(native.c_str(), O_RDWR | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && stamp_from(st) == expected &&
              ends_with_line_end(fd, expected.size);
    if (ok && !write_all(fd, bytes.data(), bytes.size())) {
        // A full disk: what was written of the new bytes goes again.
        ok = false;
        if (::ftruncate(fd, static_cast<off_t>(expected.size)) == 0) ::fdatasync(fd);
    }
    ok = ok && ::fstat(fd, &st) == 0;
    if (!ok) {
        ::close(fd);
        return false;
    }
    after = stamp_from(st);
    // The caller does not wait for the disk: the earlier bytes are never at risk.
    flush_in_background(fd);
    return true;
}

bool write_file(const std::string& path, const std::string& bytes, write_options options) {
    pending_file file;
    if (file.open(path, options.private_to_user) && file.write(bytes) && file.commit()) return true;
    // A settings file that cannot be written is told (once a run), whichever writer it was.
    note_failed_write(to_native(path), errno);
    return false;
}

}  // namespace platform

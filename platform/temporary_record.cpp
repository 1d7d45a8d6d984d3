#include "platform/temporary_record.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string_view>

#include "platform/file_system.h"
#include "platform/user_folders.h"

namespace platform {
namespace {

std::string record_folder() {
    const std::string data = current_user_folders().data;
    return data.empty() ? std::string() : data + "/pending";
}

int create_entry(const std::string& folder, const std::string& entry) {
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::open(entry.c_str(), flags, 0600);
    if (fd >= 0 || errno != ENOENT) return fd;
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(folder).parent_path(), ignored);
    ::mkdir(folder.c_str(), 0700);
    return ::open(entry.c_str(), flags, 0600);
}

// The temporary by its folder's real path: the clearing follows no link on the way.
std::string real_temporary(const std::string& temporary) {
    const auto slash = temporary.rfind('/');
    if (slash == std::string::npos || slash == 0) return temporary;
    char* real = ::realpath(temporary.substr(0, slash).c_str(), nullptr);
    if (!real) return temporary;
    std::string out = real;
    std::free(real);
    return (out == "/" ? "" : out) + temporary.substr(slash);
}

std::string read_entry(int fd) {
    char path[4096];
    const ssize_t n = ::pread(fd, path, sizeof path, 0);
    return n > 0 && static_cast<std::size_t>(n) < sizeof path ? std::string(path, static_cast<std::size_t>(n))
                                                              : std::string();
}

// One entry of the record: skipped while its writer holds it, else its temporary and the
// entry go. The lock is held until the entry is gone.
void clear_entry(int folder_fd, const char* name) {
    const int fd = ::openat(folder_fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // A temporary renamed into place is gone from the recorded path; an entry that
        // names no plain path of a temporary goes without removing anything.
        remove_left_temporary(read_entry(fd));
        ::unlinkat(folder_fd, name, 0);
    }
    ::close(fd);
}

// Hands the record's entries whose names end in `suffix` (all for an empty one) to `visit`
// with the folder's descriptor, until it returns false.
template <class Visit>
void each_entry(const std::string& suffix, Visit visit) {
    const std::string folder = record_folder();
    if (folder.empty()) return;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) return;
    while (const dirent* d = ::readdir(dir.get())) {
        const std::string_view name = d->d_name;
        if (name[0] != '.' && name.ends_with(suffix) && !visit(::dirfd(dir.get()), d->d_name)) return;
    }
}

void clear_entries(const std::string& suffix) {
    each_entry(suffix, [](int folder, const char* name) {
        clear_entry(folder, name);
        return true;
    });
}

}  // namespace

bool recorded_temporary::note(const std::string& temporary) {
    drop();
    const std::string folder = record_folder();
    if (folder.empty()) return false;
    // The entry is named by the temporary's random part and the writer: a process forked
    // from another draws the same numbers.
    const std::string name = temporary.substr(temporary.rfind('/') + 1);
    entry_ = folder + "/" + name.substr(name.rfind('.') + 1) + "." + std::to_string(::getpid());
    fd_ = create_entry(folder, entry_);
    // A start that locked the new entry before this writer could takes it for a dead
    // writer's and removes it: the write then goes unrecorded.
    struct stat st {};
    bool ok = fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd_, &st) == 0 && st.st_nlink > 0;
    const std::string recorded = real_temporary(temporary);
    ok = ok && ::write(fd_, recorded.data(), recorded.size()) == static_cast<ssize_t>(recorded.size());
    if (!ok && fd_ < 0) entry_.clear();
    if (!ok) drop();
    return ok;
}

void recorded_temporary::drop() {
    if (fd_ < 0) return;
    const int error = errno;  // the caller's cause stays
    // The entry goes before its lock, so no start ever finds it unlocked while it names a
    // temporary of a running writer.
    ::unlink(entry_.c_str());
    ::close(fd_);
    fd_ = -1;
    entry_.clear();
    errno = error;
}

void remove_recorded_temporaries() { clear_entries(""); }

void remove_recorded_temporaries_of(int process) {
    if (process > 0) clear_entries("." + std::to_string(process));
}

bool records_temporaries_of(int process) {
    bool found = false;
    if (process > 0) each_entry("." + std::to_string(process), [&](int, const char*) { return !(found = true); });
    return found;
}

}  // namespace platform

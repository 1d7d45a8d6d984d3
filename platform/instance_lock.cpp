// Open-file-description locks: held per open file, dropped when it closes or the process
// ends, and testable with F_OFD_GETLK without taking them.
#include "platform/instance_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>
#include <utility>

#include "platform/shared_memory.h"

namespace platform {
namespace {

std::string mark_path(const std::string& name) {
    std::string clean = name;
    for (char& c : clean)
        if (c == '/') c = '_';
    return private_runtime_folder() + "/" + clean + ".lock";
}

struct flock whole_file(short type) {
    struct flock l {};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    return l;  // start 0, length 0: the whole file; l_pid stays 0 as these locks require
}

}  // namespace

instance_lock::~instance_lock() { release(); }

instance_lock::instance_lock(instance_lock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

instance_lock& instance_lock::operator=(instance_lock&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

bool instance_lock::acquire(const std::string& name) {
    release();
    std::string path;
    try {
        path = mark_path(name);
    } catch (const std::runtime_error&) {
        return false;
    }
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    struct flock l = whole_file(F_WRLCK);
    if (fcntl(fd, F_OFD_SETLK, &l) != 0) {
        ::close(fd);
        return false;
    }
    // Who holds it, for those who outlive it; a holder that cannot say so holds it all the same.
    const std::string process = std::to_string(::getpid());
    const bool told = ::ftruncate(fd, 0) == 0 &&
                      ::pwrite(fd, process.data(), process.size(), 0) == static_cast<ssize_t>(process.size());
    static_cast<void>(told);
    fd_ = fd;
    return true;
}

void instance_lock::release() {
    if (fd_ >= 0) ::close(fd_);  // closing drops the lock
    fd_ = -1;
}

int instance_lock::holder(const std::string& name) {
    std::string path;
    try {
        path = mark_path(name);
    } catch (const std::runtime_error&) {
        return 0;
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return 0;
    struct flock l = whole_file(F_WRLCK);
    char text[16] = {};
    const bool held = fcntl(fd, F_OFD_GETLK, &l) == 0 && l.l_type != F_UNLCK;
    const ssize_t n = held ? ::pread(fd, text, sizeof text - 1, 0) : 0;
    ::close(fd);
    int process = 0;
    for (ssize_t i = 0; i < n && text[i] >= '0' && text[i] <= '9' && process < 100000000; ++i)
        process = process * 10 + (text[i] - '0');
    return process;
}

bool instance_lock::present(const std::string& name) {
    std::string path;
    try {
        path = mark_path(name);
    } catch (const std::runtime_error&) {
        return false;
    }
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;  // never made: nobody was ever there
    struct flock l = whole_file(F_WRLCK);
    bool held = fcntl(fd, F_OFD_GETLK, &l) == 0 && l.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

}  // namespace platform

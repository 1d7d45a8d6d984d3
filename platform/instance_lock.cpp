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
    fd_ = fd;
    return true;
}

void instance_lock::release() {
    if (fd_ >= 0) ::close(fd_);  // closing drops the lock
    fd_ = -1;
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

#pragma once
// A single-instance lock: an exclusive flock on a lock file in the private runtime folder.
// The system releases it when the process ends, however it ends.
#include <string>

namespace platform {

class instance_lock {
public:
    instance_lock() = default;
    ~instance_lock();
    instance_lock(instance_lock&& other) noexcept;
    instance_lock& operator=(instance_lock&& other) noexcept;
    instance_lock(const instance_lock&) = delete;
    instance_lock& operator=(const instance_lock&) = delete;

    // Takes the lock named `name`; true when this process now holds it, false when another
    // process does (or the lock file cannot be made).
    bool acquire(const std::string& name);
    bool held() const { return fd_ >= 0; }
    void release();

private:
    int fd_ = -1;
};

}  // namespace platform

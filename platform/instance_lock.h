#pragma once
// A named lock held by one process at a time: an open-file-description lock on a lock file in
// the private runtime folder (per user and per scope). The system drops it when the process
// ends, however it ends, and others can test it without taking it. It is the single-instance
// lock of the program and the mark a message server holds while it serves its channel.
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

    // Takes the lock named `name`; true when this object now holds it, false when another
    // holder has it (or the lock file cannot be made).
    bool acquire(const std::string& name);
    bool held() const { return fd_ >= 0; }
    void release();

    // Whether any holder (another process, or another lock object here) has the lock.
    static bool present(const std::string& name);
    // The process that holds the lock (the holder writes its id into the lock file as it takes
    // it); 0 when none does, or it has not yet written its id.
    static int holder(const std::string& name);

private:
    int fd_ = -1;
};

}  // namespace platform

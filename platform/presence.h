#pragma once
// A presence mark: a process shows that it is there (for example, that it serves a channel)
// for as long as it holds the mark, and the mark goes with the process however it ends.
// Other processes test it without taking it, so a test never gets in the holder's way.
// Marks live in the private runtime folder, so they are per user and per scope.
#include <string>

namespace platform {

class presence {
public:
    presence() = default;
    ~presence();
    presence(presence&& other) noexcept;
    presence& operator=(presence&& other) noexcept;
    presence(const presence&) = delete;
    presence& operator=(const presence&) = delete;

    // Takes the mark `name`; false when another holder has it or no mark file can be made.
    bool acquire(const std::string& name);
    bool held() const { return fd_ >= 0; }
    void release();

    // Whether any holder (another process, or another mark object here) has the mark.
    static bool present(const std::string& name);

private:
    int fd_ = -1;
};

}  // namespace platform

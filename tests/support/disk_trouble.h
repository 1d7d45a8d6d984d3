#pragma once
// What makes a write fail, for one test and undone however it ends: a small tmpfs (a full
// disk), a read-only folder, a file mounted over another (the kernel renames nothing over
// it), a file-size limit as `ulimit -f` sets it, and the user's data folder (where the home
// trash lies). Mounting needs root: each step returns false where it cannot be made, and the
// test skips.
#include <sys/mount.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvix::test {

class disk_trouble {
public:
    disk_trouble() {
        if (const char* home = std::getenv("XDG_DATA_HOME")) data_home_ = home;
    }
    ~disk_trouble() {
        if (limited_) ::setrlimit(RLIMIT_FSIZE, &limit_);
        if (limited_) std::signal(SIGXFSZ, SIG_DFL);
        for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it) ::umount2(it->c_str(), MNT_DETACH);
        if (data_home_)
            ::setenv("XDG_DATA_HOME", data_home_->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }
    disk_trouble(const disk_trouble&) = delete;
    disk_trouble& operator=(const disk_trouble&) = delete;

    // A tmpfs of that size ("size=64k") at the folder, made when missing.
    bool tmpfs(const std::filesystem::path& at, const char* size) {
        std::filesystem::create_directories(at);
        return mounted("tmpfs", at, "tmpfs", MS_NOSUID | MS_NODEV, size);
    }
    // The folder `source` seen read-only at `at` (which may be the same folder).
    bool read_only(const std::filesystem::path& source, const std::filesystem::path& at) {
        std::filesystem::create_directories(at);
        return mounted(source.c_str(), at, nullptr, MS_BIND, nullptr) &&
               ::mount(nullptr, at.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }
    // The file `source` mounted over the file `at`.
    bool bound(const std::filesystem::path& source, const std::filesystem::path& at) {
        return mounted(source.c_str(), at, nullptr, MS_BIND, nullptr);
    }
    // A write beyond `bytes` fails (EFBIG) instead of ending the program.
    bool size_limit(rlim_t bytes) {
        if (limited_ || ::getrlimit(RLIMIT_FSIZE, &limit_) != 0) return false;
        rlimit now = limit_;
        now.rlim_cur = bytes;
        std::signal(SIGXFSZ, SIG_IGN);
        limited_ = ::setrlimit(RLIMIT_FSIZE, &now) == 0;
        return limited_;
    }
    void data_home(const std::filesystem::path& folder) { ::setenv("XDG_DATA_HOME", folder.c_str(), 1); }

private:
    bool mounted(const char* source, const std::filesystem::path& at, const char* type, unsigned long flags,
                 const char* data) {
        if (::mount(source, at.c_str(), type, flags, data) != 0) return false;
        mounts_.push_back(at);
        return true;
    }

    std::optional<std::string> data_home_;
    std::vector<std::filesystem::path> mounts_;
    rlimit limit_{};
    bool limited_ = false;
};

}  // namespace orvix::test

#pragma once
// Gives a test its own set of kernel objects (shared blocks, events, locks, window sockets),
// so tests running side by side never meet, and removes them afterwards.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/shared_memory.h"

namespace orvix::test {

class kernel_scope {
public:
    kernel_scope() {
        static int count = 0;
        // Inside the test program's own scope, which removes it too when the program ends.
        if (const char* outer = std::getenv("ORVIX_KERNEL_SCOPE")) outer_ = outer;
        name_ = (outer_ ? *outer_ : "t" + std::to_string(getpid())) + "_" + std::to_string(++count);
        setenv("ORVIX_KERNEL_SCOPE", name_.c_str(), 1);
        folder_ = platform::private_runtime_folder();
    }
    ~kernel_scope() {
        platform::remove_scope_objects();
        // The scope's folders of every display its programs ran on.
        std::error_code ec;
        const auto base = std::filesystem::path(folder_).parent_path();
        std::vector<std::filesystem::path> ours;
        for (const auto& item : std::filesystem::directory_iterator(base, ec)) {
            const std::string name = item.path().filename().string();
            if (name == name_ || name.rfind(name_ + "-", 0) == 0) ours.push_back(item.path());
        }
        for (const auto& folder : ours) std::filesystem::remove_all(folder, ec);
        // Back to the test program's own scope (tests/support/test_scope.cpp).
        if (outer_)
            setenv("ORVIX_KERNEL_SCOPE", outer_->c_str(), 1);
        else
            unsetenv("ORVIX_KERNEL_SCOPE");
    }
    kernel_scope(const kernel_scope&) = delete;
    kernel_scope& operator=(const kernel_scope&) = delete;

    const std::string& folder() const { return folder_; }

private:
    std::optional<std::string> outer_;
    std::string name_;
    std::string folder_;
};

}  // namespace orvix::test

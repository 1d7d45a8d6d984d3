// Built into every test program. A test program that was given no kernel scope takes one of
// its own, so it never meets the user's player or a test running beside it, and removes what
// is left in that scope when it ends: an engine a test killed cannot unlink its own blocks.
// A whole run of the suite names a base (ORVIX_TEST_SCOPE_BASE) that every such scope starts
// with, so that the run finds what its tests left and nothing of anyone else's.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/shared_memory.h"

namespace {

class own_kernel_scope {
public:
    own_kernel_scope() {
        if (std::getenv("ORVIX_KERNEL_SCOPE")) return;
        owner_ = getpid();
        const char* base = std::getenv("ORVIX_TEST_SCOPE_BASE");
        name_ = (base && *base ? std::string(base) + "_" : std::string()) + "test" + std::to_string(owner_);
        setenv("ORVIX_KERNEL_SCOPE", name_.c_str(), 1);
    }
    ~own_kernel_scope() {
        // A child forked by a test (a death test) leaves the scope to its parent.
        if (owner_ == 0 || getpid() != owner_) return;
        setenv("ORVIX_KERNEL_SCOPE", name_.c_str(), 1);
        platform::remove_scope_objects();
    }
    own_kernel_scope(const own_kernel_scope&) = delete;
    own_kernel_scope& operator=(const own_kernel_scope&) = delete;

private:
    pid_t owner_ = 0;
    std::string name_;
};

const own_kernel_scope scope;

}  // namespace

#include "engine/technik/engine_lock.h"

#include <chrono>
#include <thread>

#include "platform/window_registry.h"

namespace technik {
namespace {

using namespace std::chrono_literals;

// Longer than an ending engine holds its lock, even on a busy machine; an engine that holds
// it longer without a window hangs, and the watchdog tries again.
constexpr auto ending_limit = 3s;
constexpr auto retry_period = 10ms;

}  // namespace

bool take_engine_lock(platform::instance_lock& lock, const std::string& name, const std::string& class_name,
                      const std::string& title) {
    const auto until = std::chrono::steady_clock::now() + ending_limit;
    for (;;) {
        if (lock.acquire(name)) return true;
        // The holder's window shows (or it is too busy to say): it runs. Also when it was
        // still starting, it runs now.
        const platform::found_window running = platform::find_window(class_name, title);
        if (running || running.unsure || std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(retry_period);
    }
}

}  // namespace technik

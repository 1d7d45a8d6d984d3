#pragma once
// Waiting in tests for something another thread or process brings about.
#include <chrono>
#include <thread>

namespace orvix::test {

// Polls `done` every 2 ms until it holds (true) or `limit` has passed (false).
template <class F>
bool eventually(F done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace orvix::test

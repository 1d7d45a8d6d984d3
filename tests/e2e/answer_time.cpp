#include "tests/e2e/answer_time.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "engine/technik/message_client.h"

namespace orvix::test {

using namespace std::chrono;

std::vector<milliseconds> answer_times(const std::string& display, milliseconds span) {
    // The channel belongs to the program's display.
    ::setenv("DISPLAY", display.c_str(), 1);
    ::unsetenv("ORVIX_DISPLAY");
    std::vector<milliseconds> times;
    for (const auto end = steady_clock::now() + span; steady_clock::now() < end;) {
        technik::message_client client;
        const bool open = client.open();
        const auto asked = steady_clock::now();
        std::vector<std::string> answer;
        const bool answered = open && client.exchange({"get", "Szene", "S_Main", "Status"}, answer, 10000);
        times.push_back(answered ? duration_cast<milliseconds>(steady_clock::now() - asked) : 10s);
        std::this_thread::sleep_for(50ms);
    }
    return times;
}

::testing::AssertionResult answers_at_once(const std::vector<milliseconds>& times) {
    if (times.empty()) return ::testing::AssertionFailure() << "no get was asked";
    std::vector<milliseconds> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    const milliseconds typical = sorted[sorted.size() * 9 / 10], slowest = sorted.back();
    if (typical < 200ms && slowest < 1s) return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << "answers in ms:";
    for (const milliseconds t : times) failure << " " << t.count();
    return failure;
}

}  // namespace orvix::test

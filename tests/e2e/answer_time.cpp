#include "tests/e2e/answer_time.h"

#include <algorithm>
#include <cstdlib>
#include <thread>
#include <vector>

#include "engine/technik/message_client.h"

namespace orvix::test {

std::chrono::milliseconds slowest_answer(const std::string& display, std::chrono::milliseconds span) {
    using namespace std::chrono;
    // The channel belongs to the program's display.
    ::setenv("DISPLAY", display.c_str(), 1);
    ::unsetenv("ORVIX_DISPLAY");
    milliseconds slowest{0};
    for (const auto end = steady_clock::now() + span; steady_clock::now() < end;) {
        technik::message_client client;
        const auto asked = steady_clock::now();
        std::vector<std::string> answer;
        const bool answered = client.open() && client.exchange({"get", "Szene", "S_Main", "Status"}, answer, 10000);
        slowest = std::max(slowest, answered ? duration_cast<milliseconds>(steady_clock::now() - asked) : 10s);
        std::this_thread::sleep_for(50ms);
    }
    return slowest;
}

}  // namespace orvix::test

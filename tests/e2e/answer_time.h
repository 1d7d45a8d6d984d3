#pragma once
// How fast the program on a display answers its message channel, asked from the test's own
// process, so that starting a client does not count.
#include <chrono>
#include <string>

namespace orvix::test {

// The slowest answer to a get asked every 50 ms for `span`; a request not answered within
// 10 s counts as 10 s.
std::chrono::milliseconds slowest_answer(const std::string& display, std::chrono::milliseconds span);

}  // namespace orvix::test

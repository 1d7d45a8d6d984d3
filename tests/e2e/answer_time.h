#pragma once
// How fast the program on a display answers its message channel, asked from the test's own
// process, so that starting a client does not count.
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace orvix::test {

// The time each get took, asked every 50 ms for `span`; a request not answered within 10 s
// counts as 10 s.
std::vector<std::chrono::milliseconds> answer_times(const std::string& display, std::chrono::milliseconds span);

// The window answers as a user meets it: nine gets in ten within 200 ms, none later than a
// second. A frozen main thread answers in seconds or never; a busy machine may hold a single
// answer back a little.
::testing::AssertionResult answers_at_once(const std::vector<std::chrono::milliseconds>& times);

}  // namespace orvix::test

#pragma once
// Processor seconds (user and system) of the whole process: on a busy machine the wall clock
// measures the others as much as the code under test.
#include <ctime>

namespace orvix::bench {

inline double cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace orvix::bench

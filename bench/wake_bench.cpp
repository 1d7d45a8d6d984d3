// What a process that only wakes up costs: it sleeps in poll on a periodic timerfd, as the
// player's loop does for its 40 ms window timers, and does nothing else. The idle row of
// scripts/bench measures it in the same run as the player, to tell the fixed price of the
// wake-ups from the work done in them. Prints the processor seconds of its loop.
//
//     wake_bench [seconds] [period_ms]        (default 10 s at 40 ms)
#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "bench/cpu_time.h"

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    const int period_ms = argc > 2 ? std::atoi(argv[2]) : 40;
    if (seconds <= 0 || period_ms <= 0) {
        std::fprintf(stderr, "usage: wake_bench [seconds] [period_ms]\n");
        return 2;
    }
    const int fd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
    if (fd < 0) {
        std::perror("timerfd_create");
        return 1;
    }
    itimerspec every{};
    every.it_interval.tv_sec = period_ms / 1000;
    every.it_interval.tv_nsec = static_cast<long>(period_ms % 1000) * 1000000L;
    every.it_value = every.it_interval;
    timerfd_settime(fd, 0, &every, nullptr);
    const double start = orvix::bench::cpu_seconds();
    long wakes = 0;
    for (long due = static_cast<long>(seconds) * 1000 / period_ms; wakes < due;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, -1) <= 0) continue;
        std::uint64_t expiries = 0;
        if (read(fd, &expiries, sizeof expiries) == sizeof expiries) wakes += static_cast<long>(expiries);
    }
    const double spent = orvix::bench::cpu_seconds() - start;
    std::printf("wake_seconds %.6f\nwakes %ld\nwake_us %.1f\n", spent, wakes, spent * 1e6 / static_cast<double>(wakes));
    return 0;
}

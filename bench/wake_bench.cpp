// What waking up costs, and how often a program does it.
//
//     wake_bench [seconds] [period_ms]        (default 10 s at 40 ms)
//
// sleeps in poll on a periodic timerfd, as a loop with a 40 ms window timer would, and does
// nothing else; it prints the processor seconds of its loop, to tell the fixed price of
// wake-ups from the work done in them.
//
//     wake_bench --count PID [seconds]        (default 10 s)
//
// counts the wake-ups of a running program and every process below it (the engines): the
// times any of their threads went to sleep and was woken again (voluntary context switches,
// from /proc), over the given seconds. Prints the wake-ups a second, all together and per
// thread name.
#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>

#include "bench/cpu_time.h"
#include "bench/process_tree.h"

namespace {


int timer_loop(int seconds, int period_ms) {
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

int count_wakes(pid_t root, int seconds) {
    orvix::bench::process_tree tree(root);
    tree.sample();
    const auto before = tree.wakeups_by_thread();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // Looked at every 100 ms, so that short-lived threads are counted too.
    while (std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        tree.sample();
    }
    std::uint64_t total = 0;
    std::map<std::string, std::uint64_t> woken;
    for (const auto& [name, now] : tree.wakeups_by_thread()) {
        const auto was = before.find(name);
        woken[name] = now - (was == before.end() ? 0 : was->second);
        total += woken[name];
    }
    std::printf("wakeups_per_second %.1f\n", static_cast<double>(total) / seconds);
    for (const auto& [name, count] : woken)
        if (count > 0) std::printf("thread %s %.1f\n", name.c_str(), static_cast<double>(count) / seconds);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--count") == 0) {
        const pid_t root = argc > 2 ? std::atoi(argv[2]) : 0;
        const int seconds = argc > 3 ? std::atoi(argv[3]) : 10;
        if (root <= 0 || seconds <= 0) {
            std::fprintf(stderr, "usage: wake_bench --count PID [seconds]\n");
            return 2;
        }
        return count_wakes(root, seconds);
    }
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    const int period_ms = argc > 2 ? std::atoi(argv[2]) : 40;
    if (seconds <= 0 || period_ms <= 0) {
        std::fprintf(stderr, "usage: wake_bench [seconds] [period_ms] | wake_bench --count PID [seconds]\n");
        return 2;
    }
    return timer_loop(seconds, period_ms);
}

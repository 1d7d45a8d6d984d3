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
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "bench/cpu_time.h"

namespace {

namespace fs = std::filesystem;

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

std::string read_text(const fs::path& file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The parent of a process, 0 when it cannot be read. The name in stat may hold spaces.
pid_t parent_of(const fs::path& process) {
    const std::string stat = read_text(process / "stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(stat.substr(close + 1));
    std::string state;
    pid_t parent = 0;
    rest >> state >> parent;
    return parent;
}

// `root` and every process below it.
std::set<pid_t> tree_of(pid_t root) {
    std::map<pid_t, pid_t> parents;
    std::error_code failed;
    for (const auto& item : fs::directory_iterator("/proc", failed)) {
        const std::string name = item.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        parents[std::atoi(name.c_str())] = parent_of(item.path());
    }
    std::set<pid_t> tree{root};
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [pid, parent] : parents)
            if (tree.count(parent) && tree.insert(pid).second) grew = true;
    }
    return tree;
}

struct thread_count {
    std::string name;  // process/thread
    long switches = 0;
};

// Voluntary context switches of every thread of the tree, by thread id.
void sample(pid_t root, std::map<pid_t, thread_count>& seen) {
    for (pid_t process : tree_of(root)) {
        const fs::path base = fs::path("/proc") / std::to_string(process);
        std::string process_name = read_text(base / "comm");
        if (!process_name.empty() && process_name.back() == '\n') process_name.pop_back();
        std::error_code failed;
        for (const auto& task : fs::directory_iterator(base / "task", failed)) {
            std::istringstream status(read_text(task.path() / "status"));
            std::string line, thread_name;
            long switches = -1;
            while (std::getline(status, line)) {
                if (line.rfind("Name:", 0) == 0) thread_name = line.substr(line.find_first_not_of(" \t", 5));
                if (line.rfind("voluntary_ctxt_switches:", 0) == 0) switches = std::atol(line.c_str() + 24);
            }
            if (switches < 0) continue;
            // An ended thread keeps the count it was last seen with.
            seen[std::atoi(task.path().filename().c_str())] = {process_name + "/" + thread_name, switches};
        }
    }
}

int count_wakes(pid_t root, int seconds) {
    std::map<pid_t, thread_count> before, after;
    sample(root, before);
    after = before;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // Looked at every 100 ms, so that short-lived threads are counted too.
    while (std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        sample(root, after);
    }
    std::map<std::string, long> by_name;
    long total = 0;
    for (const auto& [tid, now] : after) {
        auto was = before.find(tid);
        const long woken = now.switches - (was == before.end() ? 0 : was->second.switches);
        by_name[now.name] += woken;
        total += woken;
    }
    std::printf("wakeups_per_second %.1f\n", static_cast<double>(total) / seconds);
    for (const auto& [name, woken] : by_name)
        if (woken > 0) std::printf("thread %s %.1f\n", name.c_str(), static_cast<double>(woken) / seconds);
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

#pragma once
// A started program and every process below it (the engines), followed through /proc: the
// processor time they have used, to the nanosecond, how often their threads went to sleep
// (each such switch is a later wake-up), and each one's peak resident memory.
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace orvix::bench {

struct watched_process {
    pid_t pid = 0;
    std::string name;
    double peak_mb = 0;  // VmHWM, as last seen
};

class process_tree {
public:
    explicit process_tree(pid_t root) : root_(root) {}

    // Reads the tree once: new descendants, the run time of every thread, the peak memory.
    void sample();
    // Processor seconds the tree has used as far as seen; a thread keeps the last time it
    // was seen with, so an ended thread or process does not take its time away.
    double cpu_seconds() const;
    // Voluntary context switches of all threads as far as seen, kept like the time; and those
    // of the root's main thread alone.
    std::uint64_t wakeups() const;
    std::uint64_t main_thread_wakeups() const;
    // Those of the processes below the root (the engines).
    std::uint64_t descendant_wakeups() const;
    // The same switches summed by "process/thread" name.
    std::map<std::string, std::uint64_t> wakeups_by_thread() const;
    // The root first, then the others in the order they were first seen.
    std::vector<watched_process> processes() const;
    // The descendants still running under the name they were seen with.
    std::vector<pid_t> live_descendants() const;

private:
    pid_t root_;
    struct thread_use {
        std::uint64_t ns = 0, switches = 0;
        pid_t process = 0;
        std::string name;  // process/thread
    };
    std::map<pid_t, thread_use> threads_;
    std::map<pid_t, watched_process> seen_;
    std::vector<pid_t> order_;
};

}  // namespace orvix::bench

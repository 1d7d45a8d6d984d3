#pragma once
// A started program and every process below it (the engines), followed through /proc: the
// processor time they have used, to the nanosecond, and each one's peak resident memory.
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
    // The root first, then the others in the order they were first seen.
    std::vector<watched_process> processes() const;
    // The descendants still running under the name they were seen with.
    std::vector<pid_t> live_descendants() const;

private:
    pid_t root_;
    std::map<pid_t, std::uint64_t> thread_ns_;
    std::map<pid_t, watched_process> seen_;
    std::vector<pid_t> order_;
};

}  // namespace orvix::bench

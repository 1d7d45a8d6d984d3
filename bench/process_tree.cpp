/*
 * Follows a root process and every process descended from it through /proc. Each sample() rebuilds
 * the parent map, walks the tree down from root_, records each newly seen process once in seen_
 * and order_, raises its peak memory, and refreshes the processor time and voluntary switches of
 * each of its threads in threads_, keyed by thread id. The totals sum over threads_, so threads of
 * processes that have since exited still count with their last sampled values. Call sample()
 * repeatedly while the watched work runs; the totals reflect the latest sample.
 */
#include "bench/process_tree.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace orvix::bench {

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The fields after the name in a /proc stat line (the name may hold spaces and brackets),
// and the name itself.
std::vector<std::string> stat_fields(const std::string& line, std::string* name = nullptr) {
    // The first '(' and the last ')' are used because the name may itself hold ')'. For "12 (a) b)
    // S 1 …" the name is "a) b" and the fields start "S", "1".
    const auto open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return {};
    if (name) *name = line.substr(open + 1, close - open - 1);
    std::istringstream rest(line.substr(close + 1));
    std::vector<std::string> fields;
    // fields[0] is the state and fields[1] the parent pid, which is why parents() reads fields[1].
    for (std::string f; rest >> f;) fields.push_back(f);
    return fields;
}

bool is_number(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

// Every process's parent, from one pass over /proc.
std::map<pid_t, pid_t> parents() {
    std::map<pid_t, pid_t> out;
    std::error_code failed;
    // The error_code form makes an unreadable /proc yield an empty map instead of throwing. A
    // process that exits between listing and reading gives empty text, so stat_fields returns
    // nothing and the process is skipped.
    for (const auto& item : fs::directory_iterator("/proc", failed)) {
        const std::string pid = item.path().filename().string();
        if (!is_number(pid)) continue;
        const auto fields = stat_fields(read_file(item.path() / "stat"));
        if (fields.size() > 1) out[std::atoi(pid.c_str())] = std::atoi(fields[1].c_str());
    }
    return out;
}

// Nanoseconds a thread has run: schedstat where the kernel keeps it, else the ticks of stat.
bool thread_ns(const fs::path& task, std::uint64_t& ns) {
    std::istringstream schedstat(read_file(task / "schedstat"));
    // The first number in schedstat is the nanoseconds the thread has spent on a processor.
    if (schedstat >> ns) return true;
    const auto fields = stat_fields(read_file(task / "stat"));
    if (fields.size() < 13) return false;
    // fields[11] and fields[12] are utime and stime in clock ticks. For example, 250 ticks at 100
    // ticks per second gives 2.5e9 ns.
    const double ticks = std::atof(fields[11].c_str()) + std::atof(fields[12].c_str());
    ns = static_cast<std::uint64_t>(ticks * 1e9 / static_cast<double>(sysconf(_SC_CLK_TCK)));
    return true;
}

// The voluntary context switches of a thread: each time it slept, waiting for something.
std::uint64_t voluntary_switches(const fs::path& task) {
    std::ifstream status(task / "status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::strtoull(line.c_str() + 24, nullptr, 10);
    return 0;
}

// VmHWM of a process in MB, or -1 when it is gone.
double peak_mb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return -1;
}

std::string name_of(pid_t pid) {
    std::string name;
    stat_fields(read_file("/proc/" + std::to_string(pid) + "/stat"), &name);
    return name;
}

}  // namespace

void process_tree::sample() {
    const auto parent_of = parents();
    std::vector<pid_t> tree = {root_};
    // The tree is small: one pass per generation.
    for (std::size_t i = 0; i < tree.size(); ++i)
        for (const auto& [pid, parent] : parent_of)
            if (parent == tree[i] && std::find(tree.begin(), tree.end(), pid) == tree.end()) tree.push_back(pid);
    for (pid_t pid : tree) {
        // Only root_ can be missing from parent_of, when it has exited or was never found.
        if (!parent_of.count(pid)) continue;
        auto [entry, added] = seen_.try_emplace(pid);
        if (added) {
            entry->second.pid = pid;
            entry->second.name = name_of(pid);
            order_.push_back(pid);
        }
        // peak_mb returns -1 for a gone process, so taking the max keeps the earlier peak.
        entry->second.peak_mb = std::max(entry->second.peak_mb, peak_mb(pid));
        std::error_code failed;
        for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", failed)) {
            std::uint64_t ns = 0;
            if (!thread_ns(task.path(), ns)) continue;
            thread_use& use = threads_[std::atoi(task.path().filename().c_str())];
            // ns is a running total kept by the kernel, so it is overwritten. switches takes the
            // max, so a failed read that returns 0 cannot lower it.
            use.ns = ns;
            use.process = pid;
            use.switches = std::max(use.switches, voluntary_switches(task.path()));
            // A thread's name is fixed the first time it is seen.
            if (use.name.empty()) {
                std::ifstream comm(task.path() / "comm");
                std::string thread;
                std::getline(comm, thread);
                use.name = entry->second.name + "/" + thread;
            }
        }
    }
}

double process_tree::cpu_seconds() const {
    std::uint64_t total = 0;
    for (const auto& [tid, use] : threads_) total += use.ns;
    return static_cast<double>(total) * 1e-9;
}

std::uint64_t process_tree::wakeups() const {
    std::uint64_t total = 0;
    for (const auto& [tid, use] : threads_) total += use.switches;
    return total;
}

std::map<std::string, std::uint64_t> process_tree::wakeups_by_thread() const {
    std::map<std::string, std::uint64_t> by_name;
    for (const auto& [tid, use] : threads_) by_name[use.name] += use.switches;
    return by_name;
}

std::uint64_t process_tree::descendant_wakeups() const {
    std::uint64_t total = 0;
    for (const auto& [tid, use] : threads_)
        if (use.process != root_) total += use.switches;
    return total;
}

std::uint64_t process_tree::main_thread_wakeups() const {
    // The main thread's id equals the process id, so root_ finds it.
    const auto main = threads_.find(root_);
    return main == threads_.end() ? 0 : main->second.switches;
}

std::vector<watched_process> process_tree::processes() const {
    std::vector<watched_process> out;
    for (pid_t pid : order_) out.push_back(seen_.at(pid));
    return out;
}

std::vector<pid_t> process_tree::live_descendants() const {
    std::vector<pid_t> out;
    for (pid_t pid : order_)
        if (pid != root_ && name_of(pid) == seen_.at(pid).name) out.push_back(pid);
    return out;
}

}  // namespace orvix::bench

/*
 * Reads jobs from channel 0 and cuts them into CR-separated lines, parses the frame-span lists
 * that jobs carry, and ends the process once the parent or the process named in the environment is
 * gone.
 */
#include "engine/technik/job_reader.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "companion/zun_kom.h"
#include "platform/process.h"

namespace technik {
namespace {

// A text without CR yields one line; a trailing CR yields an empty last line.
std::vector<std::string> split_cr(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find('\r', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

}  // namespace

bool parse_job(const std::string& text, job& out) {
    auto lines = split_cr(text);
    // "#Anfang#\rAuftragsnummer\r7\rcommand\rplay\rx\r#Ende#" gives number 7, verb "play",
    // parameters {"x"}; a non-numeric number becomes 0.
    if (lines.size() < 5 || lines[0] != "#Anfang#" || lines[1] != "Auftragsnummer" || lines.back() != "#Ende#")
        return false;
    out = {};
    out.number = std::atoi(lines[2].c_str());
    std::size_t i = 3;
    if (lines[i] == "command") ++i;
    // The verb must not be the "#Ende#" line itself.
    if (i + 1 >= lines.size()) return false;
    out.verb = lines[i++];
    for (; i + 1 < lines.size(); ++i) out.parameters.push_back(lines[i]);
    return true;
}

std::vector<std::pair<std::int64_t, std::int64_t>> parse_frame_spans(const std::string& text) {
    // Far beyond any song's frames, and far from overflowing.
    constexpr std::int64_t most_frame = std::int64_t{1} << 40;
    std::vector<std::pair<std::int64_t, std::int64_t>> spans;
    std::size_t at = 0;
    const auto number = [&](std::int64_t& out) {
        const std::size_t from = at;
        out = 0;
        for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
            out = out * 10 + (text[at] - '0');
            // Checked per digit, so the value stops near 2^40 and never overflows.
            if (out > most_frame) return false;
        }
        return at > from;
    };
    while (at < text.size()) {
        std::int64_t first = 0, end = 0;
        // Spans are separated by exactly one space; "0-10 20-30" gives (0,10),(20,30), and empty
        // text gives none.
        if (!spans.empty() && text[at++] != ' ') return {};
        if (!number(first) || at >= text.size() || text[at++] != '-' || !number(end)) return {};
        if (first >= end || (!spans.empty() && first < spans.back().second) || spans.size() == most_frame_spans)
            return {};
        spans.emplace_back(first, end);
    }
    return spans;
}

std::string next_job_text(int timeout_ms) {
    static std::vector<char> buffer(64 * 1024);
    // Takes a waiting text at once and blocks only when none is there; the text ends at its first
    // NUL.
    if (!KomGetString(buffer.data(), static_cast<int>(buffer.size()), 0)) {
        if (!KomWaitString(0, timeout_ms)) return "";
        if (!KomGetString(buffer.data(), static_cast<int>(buffer.size()), 0)) return "";
    }
    return buffer.data();
}

namespace {

// A descriptor that becomes readable when the process ends; -1 when the system has none.
int process_end_fd(int process) { return static_cast<int>(syscall(SYS_pidfd_open, process, 0)); }

}  // namespace

void exit_when_parent_gone() {
    // The program that started us; a test may name another process to outlive.
    static const int parent = getppid();
    static const int named = [] {
        const char* p = std::getenv("ORVIX_ENGINE_PARENT");
        return p ? std::atoi(p) : 0;
    }();
    auto check = [] {
        // _Exit ends the process without running destructors or exit handlers.
        if (parent > 1 && getppid() != parent) std::_Exit(0);
        if (named > 0 && !platform::process_alive(named)) std::_Exit(0);
    };
    check();
    // Runs once per process; later calls only repeat check().
    static const bool watching = [&] {
        std::vector<int> processes;
        for (int process : {parent, named})
            if (process > 1) processes.push_back(process);
        if (processes.empty()) return false;
        std::vector<pollfd> ends;
        for (int process : processes) {
            const int fd = process_end_fd(process);
            // ESRCH means the process is already gone.
            if (fd < 0 && errno == ESRCH) std::_Exit(0);
            if (fd >= 0) ends.push_back({fd, POLLIN, 0});
        }
        check();  // the ids were still the ones we meant when the descriptors were taken
        const bool all = ends.size() == processes.size();
        // Without a descriptor for every process, the thread polls once a second and never reaches
        // poll.
        std::thread([ends, all, check]() mutable {
            if (!all) {
                // Without descriptors for every process: look now and then instead.
                for (;;) {
                    std::this_thread::sleep_for(std::chrono::seconds(1));
                    check();
                }
            }
            // Repeats until a descriptor reports an event, so interrupted or failed waits do not
            // end the process.
            while (poll(ends.data(), ends.size(), -1) <= 0) {
            }
            std::_Exit(0);
        }).detach();
        return true;
    }();
    (void)watching;
}

}  // namespace technik

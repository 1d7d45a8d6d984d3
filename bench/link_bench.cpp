// Times the engine link, all in one run:
//  - set/get round trips through the message server (engine process -> commander thread ->
//    main thread -> back), beside a shared-memory ping-pong between the same two processes;
//  - the completion event of a job the engine does nothing with.
//   link_bench [requests]
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "companion/zun_kom.h"
#include "core/commander.h"
#include "core/engine_job.h"
#include "core/engine_processes.h"
#include "engine/technik/message_client.h"
#include "platform/main_thread.h"
#include "platform/named_event.h"
#include "platform/process.h"
#include "platform/shared_memory.h"
#include "platform/window_registry.h"

namespace {

using clock_type = std::chrono::steady_clock;
using platform::named_event;

double micros(clock_type::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// round_trips points this at a copy of the real standard output before sending descriptor 1 to
// /dev/null.
FILE* results = stdout;  // the commander writes get values to standard output

void report(const char* what, std::vector<double> samples, double seconds) {
    std::sort(samples.begin(), samples.end());
    // The samples are a sorted copy. The p99 index for 20000 samples is 19800. The rate divides by
    // wall time, which includes the loop's own work.
    double median = samples[samples.size() / 2];
    double p99 = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
    std::fprintf(results, "%-34s median %8.1f us   p99 %8.1f us   %9.0f per second\n", what, median, p99,
                samples.size() / seconds);
    std::fflush(results);
}

// The engine side: ping-pong first, then set/get requests.
int client(int requests) {
    // These events were created by round_trips before the fork, so opening them by name succeeds.
    auto ping = named_event::open("bench_ping");
    auto pong = named_event::open("bench_pong");
    std::vector<double> samples;
    auto start = clock_type::now();
    for (int i = 0; i < requests; ++i) {
        auto t0 = clock_type::now();
        ping.set();
        // A pong is set only by the parent's responder thread, which answers each ping.
        pong.wait(-1);
        samples.push_back(micros(clock_type::now() - t0));
    }
    report("shared-memory ping-pong", samples, std::chrono::duration<double>(clock_type::now() - start).count());

    samples.clear();
    std::vector<std::string> answer;
    technik::message_client channel;
    if (!channel.open()) return 1;
    start = clock_type::now();
    for (int i = 0; i < requests; ++i) {
        // Even rounds set the value to "42" and odd rounds get it back, so every get reads a value
        // that was just stored.
        std::vector<std::string> request = i % 2 ? std::vector<std::string>{"get", "Options", "O_Main", "Volume"}
                                                 : std::vector<std::string>{"set", "Options", "O_Main", "Volume", "42"};
        answer.clear();
        auto t0 = clock_type::now();
        // A failed open or exchange exits with 1, which the parent reports as a client failure.
        if (!channel.exchange(request, answer)) return 1;
        samples.push_back(micros(clock_type::now() - t0));
    }
    report("set/get through the commander", samples, std::chrono::duration<double>(clock_type::now() - start).count());
    return 0;
}

void round_trips(int requests) {
    platform::set_main_thread();
    std::map<std::string, std::string> values;
    orvix::commander::control_access access;
    // Both accessors key a local map by "type.name.property". A get of an unknown key inserts and
    // returns an empty string.
    access.set = [&](const std::string& t, const std::string& n, const std::string& p, const std::string& v) {
        values[t + "." + n + "." + p] = v;
    };
    access.get = [&](const std::string& t, const std::string& n, const std::string& p) {
        return values[t + "." + n + "." + p];
    };
    orvix::commander server(access);
    server.start_serving("orvix");
    auto ping = named_event::create("bench_ping", named_event::reset_kind::automatic);
    auto pong = named_event::create("bench_pong", named_event::reset_kind::automatic);
    std::thread responder([&] {
        // The count matches the client's ping loop, one pong for each ping.
        for (int i = 0; i < requests; ++i) {
            ping.wait(-1);
            pong.set();
        }
    });
    // Get values go to /dev/null; the figures to the real standard output.
    std::fflush(stdout);
    int saved = dup(1);
    // results gets its own duplicate, so closing saved later leaves it open.
    results = fdopen(dup(saved), "w");
    int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, 1);
    close(null_fd);
    pid_t child = fork();
    // The child inherits descriptor 1 pointing at /dev/null. std::_Exit skips flushing, so buffers
    // copied by the fork, already flushed above, are not written twice.
    if (child == 0) std::_Exit(client(requests));
    // The main loop: wait on the wake-up descriptor and serve.
    pollfd wake{platform::main_thread_wake_fd(), POLLIN, 0};
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        // The 50 ms timeout bounds how long the loop takes to notice the child has exited.
        poll(&wake, 1, 50);
        // This runs the work queued for the main thread, which includes the commander's calls into
        // access.
        platform::serve_main_thread_requests();
    }
    // The responder is joined and the server stopped before descriptor 1 is restored.
    responder.join();
    server.stop();
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    if (WEXITSTATUS(status) != 0) std::fprintf(results, "  the client failed\n");
    std::fflush(results);
}

void no_op_jobs(int jobs) {
    std::string folder = ORVIX_PROGRAM_DIR;
    // The done event exists before the engine is spawned, so the engine can signal it.
    orvix::create_engine_done_event();
    orvix::clear_command_channel(orvix::start_blanks);
    platform::spawn_detached(folder + "/technik", {}, {folder, false});
    // The engine window is awaited for up to 500 × 10 ms, that is 5 s.
    for (int i = 0; i < 500 && !platform::find_window("OmbrelORVIX", "OmbrelORVIXw1"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::vector<double> samples;
    auto start = clock_type::now();
    int lost = 0;
    for (int i = 0; i < jobs; ++i) {
        orvix::engine_job job("audio");
        job.line("pitch").line("0");
        auto t0 = clock_type::now();
        orvix::send_engine_job(job);  // the wait is timed here, so that it is measured alone
        // A lost job is still sampled, adding about 1000 µs × 1000 (one second) to that sample.
        if (!orvix::engine_done_event()->wait(1000)) ++lost;
        samples.push_back(micros(clock_type::now() - t0));
    }
    report("no-op job to completion event", samples, std::chrono::duration<double>(clock_type::now() - start).count());
    if (lost) std::printf("  %d jobs without completion event within 1 s\n", lost);
    orvix::close_technik();
    // If the engine window outlives close_technik, its process is killed.
    if (auto w = platform::find_window("OmbrelORVIX", "OmbrelORVIXw1")) platform::kill_process(w.process);
}

}  // namespace

int main(int argc, char** argv) {
    // Any count below 100 is raised to 100; text that atoi cannot read gives 0, so it becomes 100
    // as well.
    int requests = argc > 1 ? std::max(100, std::atoi(argv[1])) : 20000;
    std::string scope = "bench" + std::to_string(getpid());
    setenv("ORVIX_KERNEL_SCOPE", scope.c_str(), 1);  // apart from a running program
    std::printf("%d requests\n", requests);
    round_trips(requests);
    // Jobs are capped at 1000 because each can wait up to one second.
    no_op_jobs(std::min(requests, 1000));
    platform::remove_scope_objects();
    return 0;
}

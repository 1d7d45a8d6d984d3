#include "core/engine_processes.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "companion/zun_kom.h"
#include "core/engine_job.h"
#include "core/log_line.h"
#include "platform/instance_lock.h"
#include "platform/main_thread.h"
#include "platform/process.h"
#include "platform/temporary_record.h"
#include "platform/window_registry.h"

namespace orvix {
namespace {

// Set once the engines are told to end: their end is no reason to start them again.
std::atomic<bool> engines_closing{false};

// The watchdog's period: 52 ticks of 40 ms.
constexpr std::int64_t watchdog_look_up_ms = 52 * 40;

void request_look_up(bool after_running_one);

// An engine that crashed or was killed is replaced at once, not at the watchdog's next
// look-up; an engine that ended by itself (the program's "ende", another one running) is not.
// At most once a watchdog period, so that an engine that dies as it starts does not spin.
void engine_ended(int status) {
    const bool died = WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0);
    if (!died || engines_closing) return;
    static std::atomic<std::int64_t> last_ms{-watchdog_look_up_ms};
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    std::int64_t last = last_ms;
    if (now - last < watchdog_look_up_ms || !last_ms.compare_exchange_strong(last, now)) return;
    log_line("an engine ended unasked: looked up at once");
    request_look_up(true);
}

void start_engine(const char* program, bool own_output) {
    // A look-up still under way when the engines were told to end starts none.
    if (engines_closing) return;
    platform::spawn_options options;
    options.working_folder = ".";
    options.own_output = own_output;
    options.on_exit = engine_ended;
    platform::spawn_detached(program, {}, options);  // a failure is tried again by the watchdog
}

// A window counts as there when it is found, or when a running process did not answer in
// time: a busy engine is never restarted. The engines' window tables are kept between
// look-ups, so a look-up while both run asks neither.
bool window_may_exist(const char* class_name, const char* title) {
    auto found = platform::find_window_kept(class_name, title);
    return found || found.unsure;
}

bool technik2_window_exists() {
    return window_may_exist("ThunderForm", "OmbrelORVIXw2") || window_may_exist("ThunderRT5Form", "OmbrelORVIXw2");
}

// The job number that was next when technik was last seen running (or was started). A job
// written after it may not have been read by any technik: a restart keeps it for the new
// engine.
std::atomic<int> next_job_while_running{-1};

bool job_waiting_for_technik() {
    const int seen = next_job_while_running;
    return seen >= 0 && next_job_number() > seen;
}

// The connections of the kept window tables that show both engines' windows, without
// waiting for either engine: one hangs up when its engine ends or its windows change. Empty
// when either engine is not seen so.
std::vector<int> engine_connections() {
    int technik2 = platform::watch_kept_window("ThunderForm", "OmbrelORVIXw2");
    if (technik2 < 0) technik2 = platform::watch_kept_window("ThunderRT5Form", "OmbrelORVIXw2");
    if (technik2 < 0) return {};
    const int technik = platform::watch_kept_window("OmbrelORVIX", "OmbrelORVIXw1");
    if (technik < 0) {
        close(technik2);
        return {};
    }
    next_job_while_running = next_job_number();
    return {technik2, technik};
}

// The watchdog's look-up, off the main thread.
void check_engines() {
    const bool keep_job = job_waiting_for_technik();
    const int blanks = keep_job ? 0 : start_blanks;
    if (!technik2_window_exists()) restart_technik_2_clearing(blanks);
    if (window_may_exist("OmbrelORVIX", "OmbrelORVIXw1"))
        next_job_while_running = next_job_number();
    else
        restart_technik_1_clearing(blanks);
}

std::atomic<int> restarts_of_technik{0};

void start_technik_alone(int blanks, bool restart) {
    if (blanks > 0) clear_command_channel(blanks);
    if (restart) {
        ++restarts_of_technik;
        // The player's tick takes the restart up: a loop whose ticks rest wakes for it.
        platform::queue_on_main_thread([] {});
    }
    bool stream = std::ifstream("stream").good();
    start_engine("technik.exe", stream);
    log_line("restart technik 1");
}

}  // namespace

void start_technik_threads() {
    engines_closing = false;
    // Jobs from now on are for the engines being started, until one is seen running.
    next_job_while_running = next_job_number();
    // Cleared here, before the caller goes on: a clearing from the start threads could come
    // after a job the caller writes next (a file named on the command line) and hide it from
    // the engines that start.
    clear_command_channel(start_blanks);
    // One start each: technik2 is started by its own thread only.
    std::thread([] { start_technik_alone(0, false); }).detach();
    std::thread([] { restart_technik_2_clearing(0); }).detach();
}

void restart_technik_1() { restart_technik_1_clearing(start_blanks); }

void restart_technik_1_clearing(int blanks) {
    start_technik_alone(blanks, true);
    start_engine("technik2.exe", false);
}

void restart_technik_2() { restart_technik_2_clearing(start_blanks); }

void restart_technik_2_clearing(int blanks) {
    if (blanks > 0) clear_command_channel(blanks);
    log_line("restart technik 2");
    start_engine("technik2.exe", false);
}

namespace {

void close_all(std::vector<int>& fds) {
    for (int fd : fds) close(fd);
    fds.clear();
}

// The watchdog's one thread: it sleeps until a tick asks for a look-up, so the check every
// two seconds starts no thread. Between look-ups it guards the connections of the engines'
// kept window tables: while neither hangs up, both engines run and no look-up is needed.
// Never destroyed: it may still wait when the program exits.
struct engine_watch {
    std::mutex lock;
    int wake[2] = {-1, -1};  // a byte: a look-up is wanted or connections are handed over
    bool wanted = false;
    std::vector<int> handed;
    std::atomic<bool> checking{false};
    std::atomic<bool> guarded{false};
    bool started = false;

    bool start() {
        if (started) return true;
        if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) return false;
        try {
            std::thread([this] { run(); }).detach();
        } catch (const std::system_error&) {
            close(wake[0]);
            close(wake[1]);
            return false;
        }
        return started = true;
    }
    void poke() { [[maybe_unused]] auto n = write(wake[1], "", 1); }

    void run() {
        std::vector<int> guarding;
        for (;;) {
            std::vector<pollfd> fds{{wake[0], POLLIN, 0}};
            for (int fd : guarding) fds.push_back({fd, POLLIN, 0});
            if (poll(fds.data(), fds.size(), -1) < 0) continue;
            if (std::any_of(fds.begin() + 1, fds.end(), [](const pollfd& p) { return p.revents != 0; })) {
                close_all(guarding);
                guarded = false;
                // Resting ticks wake for a request: the watchdog's look-up falls due again.
                platform::queue_on_main_thread([] {});
            }
            if (!fds[0].revents) continue;
            char drained[64];
            while (read(wake[0], drained, sizeof drained) > 0) {}
            bool look = false;
            {
                std::lock_guard<std::mutex> guard(lock);
                look = std::exchange(wanted, false);
                if (!handed.empty()) {
                    close_all(guarding);
                    guarding.swap(handed);
                }
            }
            if (look) check(guarding);
        }
    }
    // A look-up that finds both engines running starts guarding them at once, so the next
    // tick's look-up lets the watchdog's timer rest.
    void check(std::vector<int>& guarding) {
        try {
            check_engines();
            if (guarding.empty()) {
                guarding = engine_connections();
                if (!guarding.empty()) guarded = true;
            }
        } catch (...) {
            log_line("engine check failed: " + current_failure());
        }
        checking = false;
    }
};

engine_watch& watch() {
    static engine_watch* w = new engine_watch;
    return *w;
}

// Both engines seen in their kept window tables: their connections are handed to the
// watchdog's thread to guard (unless it guards them already), and no look-up is needed.
bool engines_seen_running(engine_watch& w) {
    if (w.guarded) {
        next_job_while_running = next_job_number();
        return true;
    }
    std::vector<int> connections = engine_connections();
    if (connections.empty()) return false;
    std::lock_guard<std::mutex> guard(w.lock);
    if (!w.start()) {
        close_all(connections);
        return true;
    }
    close_all(w.handed);
    w.handed = std::move(connections);
    w.guarded = true;
    w.poke();
    return true;
}

// Hands a look-up to the watchdog's thread. A check still running makes it unnecessary,
// unless it may have seen an engine that has ended since: then another follows it.
void request_look_up(bool after_running_one) {
    engine_watch& w = watch();
    if (w.checking.exchange(true) && !after_running_one) return;
    std::lock_guard<std::mutex> guard(w.lock);
    if (!w.start()) {
        w.checking = false;
        return;
    }
    w.wanted = true;
    w.poke();
}

}  // namespace

void check_technik() {
    // The look-up waits on the engines' sockets, so it never runs on the caller's (main)
    // thread, unless the kept window tables answer it at once.
    engine_watch& w = watch();
    if (!w.checking && engines_seen_running(w)) return;
    request_look_up(false);
}

bool engines_guarded() { return watch().guarded; }

int technik_restarts() { return restarts_of_technik; }

job_engine::job_engine()
    : restarts_(technik_restarts()),
      engine_at_start_(platform::instance_lock::present(technik_lock_name)),
      engine_seen_(engine_at_start_) {
    if (engine_at_start_) note_engine();
}

void job_engine::note_engine() {
    // An engine started after the job went out, when none ran, is the one that takes it up.
    if (process_ == 0 && (!engine_at_start_ || !replaced()))
        process_ = platform::instance_lock::holder(technik_lock_name);
}

bool job_engine::gone(std::uint32_t now_ms) {
    if (platform::instance_lock::present(technik_lock_name)) {
        // The watchdog has replaced the engine that was there when the job went out.
        if (engine_at_start_ && technik_restarts() != restarts_) return true;
        engine_seen_ = true;
        free_ = false;
        note_engine();
        return false;
    }
    // An engine holds its lock as long as it lives: the one seen before has ended.
    if (engine_seen_) return true;
    if (!free_) {
        free_ = true;
        free_since_ = now_ms;
    }
    return now_ms - free_since_ >= grace_ms;
}

bool job_engine::replaced() const { return technik_restarts() != restarts_; }

void job_engine::remove_left_work() const {
    const auto wait = [](std::chrono::seconds most, auto&& going_on) {
        const auto until = std::chrono::steady_clock::now() + most;
        while (going_on() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    if (process_ != 0) {
        // Its lock goes as its end begins; the locks on its temporaries' entries go by the end.
        wait(std::chrono::seconds(2), [&] { return platform::process_alive(process_); });
        platform::remove_recorded_temporaries_of(process_);
    }
    // A stopped job's partial files go as the engine stops it.
    const int now = platform::instance_lock::holder(technik_lock_name);
    if (now != 0 && now != process_)
        wait(std::chrono::seconds(5), [&] { return platform::records_temporaries_of(now); });
}

void close_technik() {
    engines_closing = true;
    char dropped[engine_status::buffer_size];
    KomGetString(dropped, sizeof dropped, 1);
    engine_job job("ende");
    job.line("dummy").line("dummy");
    send_engine_job(job, {}, start_blanks);  // the blank run of 1000, then the job
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    KomClose();
}

}  // namespace orvix

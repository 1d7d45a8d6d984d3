#include "core/worker_thread.h"

#include <condition_variable>
#include <mutex>
#include <system_error>

#include "core/log_line.h"

namespace orvix {

// What the thread shares with its owner. The thread keeps its own reference, so a thread
// left behind after a stop time-out never reads freed memory.
struct worker_thread::shared_state {
    std::atomic<int> state{created};
    std::atomic<int> interval{0};
    std::atomic<bool> abandoned{false};
    std::mutex mutex;
    std::condition_variable changed;

    // Every state change goes through here, so waiters never miss one.
    void set_state(int value, bool unless_stopped) {
        {
            std::lock_guard lock(mutex);
            if (unless_stopped && state == stopped) return;
            state = value;
        }
        changed.notify_all();
    }
};

namespace {
// The shared state of the worker thread running on this thread, so that pause and
// make_stop_handle called from a step never read the owner's (possibly replaced) member.
thread_local const void* running_state = nullptr;
}  // namespace

worker_thread::worker_thread() : shared_(std::make_shared<shared_state>()) {}

worker_thread::~worker_thread() { stop(); }

int worker_thread::state() const { return shared_->state; }

bool worker_thread::is_stopping() const {
    int s = state();
    return s == stop_requested || s == stopped;
}

void worker_thread::set_interval(int milliseconds) { shared_->interval = milliseconds; }

int worker_thread::interval() const { return shared_->interval; }

bool worker_thread::start() {
    if (has_thread()) stop();
    auto fresh = std::make_shared<shared_state>();
    fresh->interval = shared_->interval.load();
    fresh->state = running;  // in place before the thread makes its first test
    shared_ = fresh;
    try {
        thread_ = std::thread(&worker_thread::run, this, fresh);
    } catch (const std::system_error&) {
        fresh->set_state(stopped, false);
        log_line("cannot start thread");
        return false;
    }
    return true;
}

void worker_thread::request_stop() { shared_->set_state(stop_requested, true); }

std::shared_ptr<worker_thread::shared_state> worker_thread::current_state() const {
    if (running_state) return *static_cast<const std::shared_ptr<shared_state>*>(running_state);
    return shared_;
}

worker_thread::stop_handle worker_thread::make_stop_handle() const {
    stop_handle handle;
    handle.shared_ = current_state();
    return handle;
}

void worker_thread::stop_handle::request_stop() const {
    shared_->set_state(worker_thread::stop_requested, true);
}

bool worker_thread::stop_handle::stop_requested() const { return shared_->state != running; }

void worker_thread::stop() {
    if (!has_thread()) return;
    auto shared = shared_;
    shared->set_state(stop_requested, true);
    if (thread_.get_id() == std::this_thread::get_id()) return;  // the step itself asked
    interrupt();
    std::unique_lock lock(shared->mutex);
    if (shared->changed.wait_for(lock, stop_timeout_, [&] { return shared->state == stopped; })) {
        lock.unlock();
        thread_.join();
        return;
    }
    shared->abandoned = true;
    lock.unlock();
    thread_.detach();
    log_line("thread did not stop in time, left to end on its own");
}

bool worker_thread::pause(std::chrono::milliseconds duration) {
    auto shared = current_state();
    std::unique_lock lock(shared->mutex);
    return !shared->changed.wait_for(lock, duration, [&] { return shared->state != running; });
}

void worker_thread::run(worker_thread* self, std::shared_ptr<shared_state> shared) {
    running_state = &shared;
    // A stop requested before the thread got going ends it at once.
    if (shared->state == stop_requested) {
        shared->set_state(stopped, false);
        return;
    }
    for (;;) {
        // Work and pause while running; a stop request made meanwhile ends the loop below.
        if (shared->state == running) {
            try {
                self->step();
            } catch (...) {
                // A failed step ends the work; nothing leaves the thread.
                log_line("thread step failed: " + current_failure());
                shared->set_state(stop_requested, true);
            }
            if (shared->abandoned) return;  // the owner may be gone
            int interval = shared->interval;
            if (interval > 0) {
                std::unique_lock lock(shared->mutex);
                shared->changed.wait_for(lock, std::chrono::milliseconds(interval),
                                         [&] { return shared->state != running; });
            } else if (interval == 0) {
                std::this_thread::yield();
            }
        }
        // The stop test.
        if (shared->state == stop_requested) {
            shared->set_state(stopped, false);
            return;
        }
    }
}

}  // namespace orvix

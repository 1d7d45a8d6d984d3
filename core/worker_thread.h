#pragma once
// The base of the background threads: one thread that calls `step` over and over, with a
// pause after each call, until it is asked to stop.
//
// Thread rules: the state is written by the owner (start, stop, request_stop) and by the
// worker (run, request_stop from step); it is atomic. Stopping is cooperative only: stop
// asks, wakes a pause in progress, calls `interrupt` so a derived class can break off a
// blocking call, and waits up to the stop time-out. A thread that has not stopped by then
// is left to finish on its own (detached, with a log line); no thread is ever killed. Such
// a thread touches nothing of the object after its current `step` returns.
//
// A derived class calls stop() at the start of its own destructor: once the derived part is
// gone, `step` can no longer be called.
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace orvix {

class worker_thread {
    struct shared_state;

public:
    enum thread_state : int { running = 1, created = 2, stop_requested = 3, stopped = 4 };

    worker_thread();
    virtual ~worker_thread();
    worker_thread(const worker_thread&) = delete;
    worker_thread& operator=(const worker_thread&) = delete;

    // Stops a thread still recorded, then starts a new one. False when no thread could be
    // made; the state is then stopped, so owners waiting for is_stopping go on.
    bool start();
    // Asks the thread to stop and waits for it (at most the stop time-out).
    void stop();
    // Asks the thread to stop after the current step; callable from step itself.
    void request_stop();

    bool is_running() const { return state() == running; }
    bool is_stopping() const;
    int state() const;
    // True while a thread is recorded (started and neither joined nor left behind).
    bool has_thread() const { return thread_.joinable(); }

    // Pause after each step in milliseconds: negative no pause, 0 yields the processor.
    void set_interval(int milliseconds);
    int interval() const;
    void set_stop_timeout(std::chrono::milliseconds timeout) { stop_timeout_ = timeout; }

protected:
    // Lets a step finish its work through its own reference: request_stop through the
    // handle never touches the object, which matters for a step left behind by stop().
    class stop_handle {
    public:
        void request_stop() const;
        bool stop_requested() const;

    private:
        friend class worker_thread;
        std::shared_ptr<shared_state> shared_;
    };
    stop_handle make_stop_handle() const;

    // One unit of the derived class's work, on the worker thread.
    virtual void step() = 0;
    // Called by stop() on the owner's thread after the stop request: break off a blocking
    // call in progress. Must be safe to call at any time while the object lives.
    virtual void interrupt() {}
    // Waits up to `duration` on the worker thread; returns early (false) once a stop is
    // requested.
    bool pause(std::chrono::milliseconds duration);

private:
    static void run(worker_thread* self, std::shared_ptr<shared_state> shared);
    std::shared_ptr<shared_state> current_state() const;

    std::shared_ptr<shared_state> shared_;
    std::thread thread_;
    std::chrono::milliseconds stop_timeout_{2000};
};

}  // namespace orvix

#pragma once
// The main-thread request queue.
//
// Thread rules: only the main thread touches controls, the database, the job counter and
// the interpreter. Other threads (commander, update) hand their work to the main thread
// through run_on_main_thread and wait for it. Every message loop (the main loop and each
// modal loop) serves the queue, so a request is answered even while a dialog is open.
//
// The main thread is the thread that first called set_main_thread, or, failing that, the
// first thread to call serve_main_thread_requests or main_thread_wake_fd.
#include <functional>

namespace platform {

// Marks the calling thread as the main thread.
void set_main_thread();

// True on the main thread.
bool is_main_thread();

// On the main thread: runs `work` at once. On another thread: queues it, wakes the main
// loop and blocks until the main thread has run it. An exception thrown by `work` is
// passed back to the caller.
void run_on_main_thread(std::function<void()> work);

// As run_on_main_thread, but the caller goes on as soon as `work` serves the queue itself,
// that is once it runs a message loop of its own (a box, a job's progress): requests sent
// meanwhile are then answered. A failure after that point is not passed back.
void run_on_main_thread_until_looping(std::function<void()> work);

// Queues `work` for the main thread and returns at once (messages from other processes,
// notices that need no answer).
void queue_on_main_thread(std::function<void()> work);

// Runs every pending request; called by every message loop on the main thread.
// Returns the number of requests run.
int serve_main_thread_requests();

// A descriptor that is readable while requests are pending; message loops add it to their
// poll set. Owned by the queue; never close it.
int main_thread_wake_fd();

}  // namespace platform

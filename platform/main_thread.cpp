// Thread rules: requests are queued under `mutex`; the eventfd counts as readable while the
// queue is not empty. It is written and read under the mutex, so `signalled` tells whether
// it is readable and an idle call reads nothing. A waiting caller holds no lock while the main thread runs its work.
#include "platform/main_thread.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {
namespace {

struct request_queue {
    std::mutex mutex;
    std::deque<std::function<void()>> pending;
    int wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    bool signalled = false;
    std::once_flag main_once;
    std::thread::id main_id;
};

request_queue& queue() {
    static request_queue* q = new request_queue;  // lives to the end: threads may still post
    return *q;
}

void claim_main_if_unset() {
    std::call_once(queue().main_once, [] { queue().main_id = std::this_thread::get_id(); });
}

void push(std::function<void()> work) {
    request_queue& q = queue();
    std::lock_guard lock(q.mutex);
    q.pending.push_back(std::move(work));
    if (q.signalled) return;
    std::uint64_t one = 1;
    [[maybe_unused]] auto n = write(q.wake_fd, &one, sizeof one);
    q.signalled = true;
}

}  // namespace

void set_main_thread() {
    claim_main_if_unset();
    queue().main_id = std::this_thread::get_id();
}

bool is_main_thread() {
    claim_main_if_unset();
    return queue().main_id == std::this_thread::get_id();
}

void run_on_main_thread(std::function<void()> work) {
    if (is_main_thread()) {
        work();
        return;
    }
    // The caller waits, so the request can live on its stack.
    struct waiter {
        std::function<void()> work;
        std::exception_ptr failure;
        std::atomic<bool> done{false};
    } request{std::move(work), nullptr};
    push([&request] {
        try {
            request.work();
        } catch (...) {
            request.failure = std::current_exception();
        }
        request.done.store(true, std::memory_order_release);
        request.done.notify_one();
    });
    request.done.wait(false, std::memory_order_acquire);
    if (request.failure) std::rethrow_exception(request.failure);
}

namespace {

// A request whose caller is released once its work serves the queue itself: it then runs a
// message loop of its own (a dialog, a job's progress), and other requests must get through.
struct released_request {
    std::function<void()> work;
    std::exception_ptr failure;
    std::atomic<bool> over{false};  // done, or running a loop of its own
};

// The released requests the main thread is running, innermost last (main thread only).
std::vector<std::shared_ptr<released_request>>& running_requests() {
    static std::vector<std::shared_ptr<released_request>> running;
    return running;
}

void release(released_request& r) {
    r.over.store(true, std::memory_order_release);
    r.over.notify_one();
}

}  // namespace

void run_on_main_thread_until_looping(std::function<void()> work) {
    if (is_main_thread()) {
        work();
        return;
    }
    auto request = std::make_shared<released_request>();
    request->work = std::move(work);
    push([request] {
        running_requests().push_back(request);
        try {
            request->work();
        } catch (...) {
            // A caller released early is gone: the failure is only told to it while it waits.
            if (!request->over.load(std::memory_order_acquire)) request->failure = std::current_exception();
        }
        running_requests().pop_back();
        release(*request);
    });
    request->over.wait(false, std::memory_order_acquire);
    if (request->failure) std::rethrow_exception(request->failure);
}

void queue_on_main_thread(std::function<void()> work) {
    if (!work) return;
    push(std::move(work));
}

int serve_main_thread_requests() {
    claim_main_if_unset();
    // Serving from inside a request's work: that work runs a loop of its own now.
    for (const auto& running : running_requests())
        if (!running->over.load(std::memory_order_acquire)) release(*running);
    request_queue& q = queue();
    int served = 0;
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard lock(q.mutex);
            if (q.pending.empty()) {
                if (q.signalled) {
                    std::uint64_t count;
                    [[maybe_unused]] auto n = read(q.wake_fd, &count, sizeof count);  // not readable any more
                    q.signalled = false;
                }
                return served;
            }
            work = std::move(q.pending.front());
            q.pending.pop_front();
        }
        work();
        ++served;
    }
}

int main_thread_wake_fd() {
    claim_main_if_unset();
    return queue().wake_fd;
}

}  // namespace platform

/*
 * Wraps a process-shared robust pthread mutex kept in robust_mutex's 64-byte, 16-aligned storage,
 * and waiting and waking on a 32-bit atomic through the Linux futex call. The static asserts check
 * that the native mutex fits that storage. init must run once on the shared memory before any
 * lock, and lock makes the mutex consistent again when its last holder died.
 */
#include "platform/shared_sync.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>

namespace platform {
namespace {

static_assert(sizeof(pthread_mutex_t) <= sizeof(robust_mutex::storage));
static_assert(alignof(pthread_mutex_t) <= 16);

pthread_mutex_t* native(robust_mutex& m) { return reinterpret_cast<pthread_mutex_t*>(m.storage); }

}  // namespace

void robust_mutex::init() {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
    pthread_mutex_init(native(*this), &attr);
    pthread_mutexattr_destroy(&attr);
}

void robust_mutex::lock() {
    // A holder that died leaves the mutex to us; what it guarded is plain state we can keep.
    if (pthread_mutex_lock(native(*this)) == EOWNERDEAD) pthread_mutex_consistent(native(*this));
}

void robust_mutex::unlock() { pthread_mutex_unlock(native(*this)); }

bool wait_on_word(std::atomic<std::uint32_t>& word, std::uint32_t expected, int timeout_ms) {
    static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));
    timespec ts{};
    timespec* tp = nullptr;
    if (timeout_ms >= 0) {
        ts.tv_sec = timeout_ms / 1000;
        ts.tv_nsec = static_cast<long>(timeout_ms % 1000) * 1000000L;
        tp = &ts;
    }
    // FUTEX_WAIT returns at once when the word no longer holds `expected`. The time-out is
    // relative: 2500 ms becomes 2 s and 500000000 ns.
    long r = syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT, expected, tp, nullptr, 0);
    // Only a time-out gives false; a wake, a signal or a changed word all give true, so callers
    // recheck their condition.
    return !(r != 0 && errno == ETIMEDOUT);
}

void wake_word(std::atomic<std::uint32_t>& word) {
    // INT_MAX as the count wakes every waiter at once.
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

}  // namespace platform

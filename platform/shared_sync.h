#pragma once
// Building blocks for objects that live in shared memory and are used by several processes:
// a mutex that survives the death of its holder, and waiting on a 32-bit word.
// Used by the named events and the companion library's channels.
#include <atomic>
#include <cstdint>

namespace platform {

// A process-shared robust mutex stored in place. A holder that dies leaves it to the next
// locker, which takes it over; so a killed engine never hangs the program.
struct robust_mutex {
    alignas(16) unsigned char storage[64];
    void init();  // once, by the creator of the block
    void lock();
    void unlock();
};

class robust_lock {
public:
    explicit robust_lock(robust_mutex& mutex) : mutex_(mutex) { mutex_.lock(); }
    ~robust_lock() { mutex_.unlock(); }
    robust_lock(const robust_lock&) = delete;
    robust_lock& operator=(const robust_lock&) = delete;

private:
    robust_mutex& mutex_;
};

// Sleeps while `word` holds `expected`, at most `timeout_ms` (negative: no limit). Returns
// false on time-out. May return early; callers test their condition again.
bool wait_on_word(std::atomic<std::uint32_t>& word, std::uint32_t expected, int timeout_ms);

// Wakes every process and thread waiting on `word`.
void wake_word(std::atomic<std::uint32_t>& word);

}  // namespace platform

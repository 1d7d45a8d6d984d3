/*
 * Keeps an event's state in a named shared-memory block, so every process that opens the same name
 * shares one mutex-guarded signalled flag and one wake-up counter. create or open maps the block
 * and waits until the creator has filled it in; set, reset and wait then work on it under the
 * robust mutex. A waiter reads the counter under the mutex and sleeps only while it is unchanged,
 * so a set that lands between the unlock and the sleep is not lost. An event with no block
 * (default-constructed or closed) returns at once from every operation.
 */
#include "platform/named_event.h"

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <thread>

#include "platform/shared_memory.h"
#include "platform/shared_sync.h"

namespace platform {

// The shared block of one event. `ready` is written last by the creator.
struct named_event::layout {
    std::atomic<std::uint32_t> ready;
    std::uint32_t manual;
    robust_mutex mutex;
    std::uint32_t signalled;
    std::atomic<std::uint32_t> wakeups;  // bumped by every set; waiters sleep on it
};

namespace {

constexpr std::uint32_t ready_mark = 0x4f525645;  // "ORVE"

std::string block_name(const std::string& name) { return "event." + name; }

// Polls up to 200 times with 1 ms sleeps, so an opener gives up after roughly 200 ms. The acquire
// load pairs with the creator's release store.
void wait_until_ready(std::atomic<std::uint32_t>& ready) {
    for (int i = 0; i < 200 && ready.load(std::memory_order_acquire) != ready_mark; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (ready.load(std::memory_order_acquire) != ready_mark)
        throw std::runtime_error("named_event: event never became ready");
}

}  // namespace

named_event::named_event() = default;
named_event::~named_event() = default;
named_event::named_event(named_event&&) noexcept = default;
named_event& named_event::operator=(named_event&&) noexcept = default;

named_event::layout* named_event::state() const { return static_cast<layout*>(block_->data()); }

named_event named_event::create(const std::string& name, reset_kind kind, bool signalled) {
    named_event e;
    e.block_ = std::make_unique<shared_memory>(shared_memory::create(block_name(name), sizeof(layout)));
    layout* s = e.state();
    if (e.block_->created()) {
        s->manual = kind == reset_kind::manual ? 1 : 0;
        s->mutex.init();
        s->signalled = signalled ? 1 : 0;
        // Stored last with release, so any process that sees the mark also sees manual, the mutex
        // and signalled already set up.
        s->ready.store(ready_mark, std::memory_order_release);
    } else {
        wait_until_ready(s->ready);
    }
    return e;
}

named_event named_event::open(const std::string& name) {
    named_event e;
    e.block_ = std::make_unique<shared_memory>(shared_memory::open(block_name(name), sizeof(layout)));
    wait_until_ready(e.state()->ready);
    return e;
}

void named_event::set() {
    if (!block_) return;
    layout* s = state();
    {
        robust_lock lock(s->mutex);
        s->signalled = 1;
        s->wakeups.fetch_add(1, std::memory_order_release);
    }
    wake_word(s->wakeups);
}

void named_event::reset() {
    if (!block_) return;
    layout* s = state();
    robust_lock lock(s->mutex);
    s->signalled = 0;
}

bool named_event::wait(int timeout_ms) {
    if (!block_) return false;
    layout* s = state();
    using clock = std::chrono::steady_clock;
    auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
    for (;;) {
        std::uint32_t seen;
        {
            robust_lock lock(s->mutex);
            if (s->signalled) {
                // Clearing under the mutex means one set of an auto-reset event releases only the
                // first waiter that locks after it; the others keep looping.
                if (!s->manual) s->signalled = 0;
                return true;
            }
            seen = s->wakeups.load(std::memory_order_acquire);
        }
        int left = -1;
        if (timeout_ms >= 0) {
            auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
            if (rest <= 0) return false;
            left = static_cast<int>(rest);
        }
        wait_on_word(s->wakeups, seen, left);
    }
}

void named_event::close() { block_.reset(); }

}  // namespace platform

#include "platform/file_view.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

namespace platform {
namespace {

// The views a SIGBUS may hit. The handler reads them, so they are lock-free atomics; a view
// takes a free one (begin 0) and gives it back when unmapped.
struct guarded_range {
    std::atomic<std::uintptr_t> begin{0};
    std::atomic<std::uintptr_t> end{0};
};
constexpr int guarded_range_count = 256;
guarded_range guarded[guarded_range_count];

struct sigaction earlier_bus_action {};  // what handled SIGBUS before the views
std::uintptr_t page_bytes = 4096;
std::once_flag handler_installed;

// The pages from the one holding `at` to `end` are past the file's new end (or unreadable):
// zeros take their place, and the access that faulted is made again.
bool fill_with_zeros(std::uintptr_t at, std::uintptr_t end) {
    const std::uintptr_t page = at & ~(page_bytes - 1);
    return ::mmap(reinterpret_cast<void*>(page), end - page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1,
                  0) != MAP_FAILED;
}

void on_bus_error(int signal, siginfo_t* info, void* context) {
    const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (const guarded_range& range : guarded) {
        const std::uintptr_t begin = range.begin.load(std::memory_order_acquire);
        const std::uintptr_t end = range.end.load(std::memory_order_acquire);
        if (begin != 0 && at >= begin && at < end && fill_with_zeros(at, end)) return;
    }
    // Not a view's: it goes as it would have without them.
    if ((earlier_bus_action.sa_flags & SA_SIGINFO) != 0) {
        earlier_bus_action.sa_sigaction(signal, info, context);
        return;
    }
    if (earlier_bus_action.sa_handler != SIG_DFL && earlier_bus_action.sa_handler != SIG_IGN) {
        earlier_bus_action.sa_handler(signal);
        return;
    }
    ::signal(SIGBUS, SIG_DFL);
    // A fault repeats once this returns; a sent signal is sent again.
    if (info->si_code <= 0) ::raise(signal);
}

void install_handler() {
    page_bytes = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    struct sigaction action {};
    action.sa_sigaction = on_bus_error;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, &earlier_bus_action);
}

int claim_range(std::uintptr_t begin, std::uintptr_t end) {
    for (int slot = 0; slot < guarded_range_count; ++slot) {
        std::uintptr_t free = 0;
        if (guarded[slot].begin.compare_exchange_strong(free, begin, std::memory_order_acq_rel)) {
            guarded[slot].end.store(end, std::memory_order_release);
            return slot;
        }
    }
    return -1;
}

}  // namespace

std::shared_ptr<const file_view> file_view::map(int fd, std::size_t bytes, bool populated) {
    if (bytes == 0) return nullptr;
    std::call_once(handler_installed, install_handler);
    // Populated: the pages the page cache holds are mapped at once instead of a fault each.
    void* at = ::mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE | (populated ? MAP_POPULATE : 0), fd, 0);
    if (at == MAP_FAILED) return nullptr;
    const auto begin = reinterpret_cast<std::uintptr_t>(at);
    const int slot = claim_range(begin, begin + bytes);
    if (slot < 0) {
        ::munmap(at, bytes);
        return nullptr;
    }
    return std::shared_ptr<const file_view>(new file_view(static_cast<const std::uint8_t*>(at), bytes, slot));
}

void file_view::release(std::size_t from, std::size_t to) const noexcept {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t first = (from + page - 1) / page * page, end = to < size_ ? to / page * page : size_;
    if (first < end) ::madvise(const_cast<std::uint8_t*>(data_) + first, end - first, MADV_DONTNEED);
}

file_view::~file_view() {
    guarded[slot_].end.store(0, std::memory_order_release);
    guarded[slot_].begin.store(0, std::memory_order_release);
    ::munmap(const_cast<std::uint8_t*>(data_), size_);
}

}  // namespace platform

#include "platform/pixel_memory.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace platform {

namespace {

constexpr std::size_t huge_page = std::size_t{2} << 20;
// Below this the rounding to a huge page would waste more than the block holds.
constexpr std::size_t mapped_from = std::size_t{1} << 20;

// A mapping of whole huge pages on a huge-page boundary; null when it could not be made.
std::uint8_t* map_huge_pages(std::size_t length) {
    // Mapped larger, then trimmed to the aligned part.
    const std::size_t spare = length + huge_page;
    void* start = mmap(nullptr, spare, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED) return nullptr;
    auto* raw = static_cast<std::uint8_t*>(start);
    const std::size_t lead = (huge_page - reinterpret_cast<std::uintptr_t>(raw) % huge_page) % huge_page;
    if (lead) munmap(raw, lead);
    if (huge_page - lead) munmap(raw + lead + length, huge_page - lead);
    std::uint8_t* block = raw + lead;
    // Only advice: without huge pages the block is ordinary memory.
    madvise(block, length, MADV_HUGEPAGE);
    return block;
}

}  // namespace

std::shared_ptr<std::uint8_t[]> zeroed_block(std::size_t bytes) {
    if (bytes >= mapped_from) {
        const std::size_t length = (bytes + huge_page - 1) / huge_page * huge_page;
        if (std::uint8_t* block = map_huge_pages(length))
            return std::shared_ptr<std::uint8_t[]>(block, [length](std::uint8_t* p) { munmap(p, length); });
    }
    void* block = std::calloc(std::max<std::size_t>(bytes, 1), 1);
    if (!block) throw std::bad_alloc();
    return std::shared_ptr<std::uint8_t[]>(static_cast<std::uint8_t*>(block), [](std::uint8_t* p) { std::free(p); });
}

void pixel_block::assign_zeroed(std::size_t bytes) {
    block_.reset();  // the old block goes first: both need not be held at once
    size_ = 0;
    if (bytes == 0) return;
    block_ = zeroed_block(bytes);
    size_ = bytes;
}

void pixel_block::clear_to_zero() {
    if (block_) std::memset(block_.get(), 0, size_);
}

}  // namespace platform

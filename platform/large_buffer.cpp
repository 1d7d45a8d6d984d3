#include "platform/large_buffer.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

namespace platform {

// Whole huge pages: the block's last one is shared with nothing else.
void* map_huge_pages(std::size_t bytes) {
    if (bytes > SIZE_MAX - 2 * huge_page_bytes) throw std::bad_alloc();
    const std::size_t size = huge_pages_for(bytes);
    // One huge page more than needed, so that a 2 MB boundary lies inside; the rest goes back.
    const std::size_t reserved = size + huge_page_bytes;
    void* raw = ::mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + huge_page_bytes - 1) & ~(huge_page_bytes - 1);
    if (aligned > start) ::munmap(raw, aligned - start);
    if (const std::size_t tail = start + reserved - (aligned + size); tail > 0)
        ::munmap(reinterpret_cast<void*>(aligned + size), tail);
    void* block = reinterpret_cast<void*>(aligned);
    // Only advice: refused, the block works the same in small pages.
    ::madvise(block, size, MADV_HUGEPAGE);
    return block;
}

void* allocate_large(std::size_t bytes) {
    if (bytes == 0) return nullptr;
    if (bytes >= mapped_from_bytes) return map_huge_pages(bytes);
    void* block = std::calloc(bytes, 1);
    if (!block) throw std::bad_alloc();
    return block;
}

void free_large(void* storage, std::size_t bytes) noexcept {
    if (!storage) return;
    if (bytes >= mapped_from_bytes)
        ::munmap(storage, huge_pages_for(bytes));
    else
        std::free(storage);
}

large_buffer& large_buffer::operator=(large_buffer&& other) noexcept {
    if (this != &other) {
        free_large(data_, size_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

}  // namespace platform

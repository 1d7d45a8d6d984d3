#include "platform/mapped_block.h"

#include "platform/large_buffer.h"

#include <sys/mman.h>

#include <new>
#include <utility>

namespace platform {
namespace {

constexpr std::size_t first_capacity = 64 * 1024;
// From this size on the block is mapped in whole huge pages: one huge page is made ready
// faster than the small pages the block would touch, though it holds more memory.
constexpr std::size_t huge_from = 256 * 1024;

std::size_t capacity_for(std::size_t bytes, std::size_t capacity) {
    if (capacity == 0) capacity = first_capacity;
    while (capacity < bytes) capacity *= 2;
    return capacity < huge_from ? capacity : huge_pages_for(capacity);
}

void* map_new(std::size_t capacity) {
    if (capacity >= huge_from) return map_huge_pages(capacity);
    void* at = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED) throw std::bad_alloc();
    return at;
}

}  // namespace

mapped_block::~mapped_block() {
    if (data_) ::munmap(data_, capacity_);
}

mapped_block::mapped_block(mapped_block&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), capacity_(std::exchange(other.capacity_, 0)) {}

mapped_block& mapped_block::operator=(mapped_block&& other) noexcept {
    if (this != &other) {
        if (data_) ::munmap(data_, capacity_);
        data_ = std::exchange(other.data_, nullptr);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

void mapped_block::reserve(std::size_t bytes) {
    if (bytes <= capacity_) return;
    const std::size_t capacity = capacity_for(bytes, capacity_);
    if (!data_) {
        data_ = static_cast<char*>(map_new(capacity));
        capacity_ = capacity;
        return;
    }
    void* at = ::mremap(data_, capacity_, capacity, MREMAP_MAYMOVE);
    if (at == MAP_FAILED) throw std::bad_alloc();
    // Advice before the pages are touched; it moves with the mapping. Only advice: a refusal
    // changes nothing.
    if (capacity >= huge_from && capacity_ < huge_from) ::madvise(at, capacity, MADV_HUGEPAGE);
    data_ = static_cast<char*>(at);
    capacity_ = capacity;
}

}  // namespace platform

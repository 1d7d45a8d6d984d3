#pragma once
// Memory of an anonymous mapping of its own, for a store that may grow to megabytes: growing
// moves the mapping instead of copying the bytes, and a large block is mapped in whole huge
// pages, each made ready in one fault where its 512 small pages would take one fault each.
#include <cstddef>

namespace platform {

class mapped_block {
public:
    mapped_block() = default;
    ~mapped_block();
    mapped_block(mapped_block&& other) noexcept;
    mapped_block& operator=(mapped_block&& other) noexcept;
    mapped_block(const mapped_block&) = delete;
    mapped_block& operator=(const mapped_block&) = delete;

    char* data() const { return data_; }
    std::size_t capacity() const { return capacity_; }
    // Room for at least `bytes`, the bytes held kept; throws std::bad_alloc when there is none.
    // Reserving the whole at first lets a large block take huge pages from its first byte.
    void reserve(std::size_t bytes);

private:
    char* data_ = nullptr;
    std::size_t capacity_ = 0;
};

}  // namespace platform

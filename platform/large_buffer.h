#pragma once
// Memory for the large blocks a load or a start fills at once, such as a song's samples or a
// window's pixels. A block of a megabyte or more is an anonymous mapping of whole 2 MB pieces,
// starting on a 2 MB boundary and advised for huge pages: filled 4 KB page by page, a
// 10-minute song costs more in first touches than its read. Where the system takes no such
// advice the mapping works in small pages. Smaller blocks come from the heap. New bytes read
// as zero either way.
#include <cstddef>
#include <cstdint>

namespace platform {

constexpr std::size_t huge_page_bytes = std::size_t{2} << 20;
// Below this the rounding to a huge page would waste more than the block holds.
constexpr std::size_t mapped_from_bytes = std::size_t{1} << 20;

// An anonymous mapping of `bytes` rounded up to whole huge pages, starting on a huge-page
// boundary and advised for huge pages; std::bad_alloc when it cannot be made. Freed with
// munmap of huge_pages_for(bytes).
void* map_huge_pages(std::size_t bytes);
inline std::size_t huge_pages_for(std::size_t bytes) {
    return (bytes + huge_page_bytes - 1) / huge_page_bytes * huge_page_bytes;
}

// Zeroed storage of `bytes` (null for none); std::bad_alloc when there is no memory for it.
void* allocate_large(std::size_t bytes);
// Gives back storage that allocate_large made for the same `bytes`.
void free_large(void* storage, std::size_t bytes) noexcept;

// Owns one block of allocate_large.
class large_buffer {
public:
    large_buffer() noexcept = default;
    explicit large_buffer(std::size_t bytes) : data_(allocate_large(bytes)), size_(bytes) {}
    ~large_buffer() { free_large(data_, size_); }
    large_buffer(large_buffer&& other) noexcept : data_(other.data_), size_(other.size_) {
        other.data_ = nullptr;
        other.size_ = 0;
    }
    large_buffer& operator=(large_buffer&& other) noexcept;
    large_buffer(const large_buffer&) = delete;
    large_buffer& operator=(const large_buffer&) = delete;

    std::uint8_t* data() noexcept { return static_cast<std::uint8_t*>(data_); }
    const std::uint8_t* data() const noexcept { return static_cast<const std::uint8_t*>(data_); }
    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }

private:
    void* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace platform

#pragma once
// Zeroed memory for pixel surfaces, from the large blocks (platform/large_buffer.h): a
// megabyte-sized surface's first touch costs a few page faults instead of one for each 4 KB,
// which is most of what a start spends on its surfaces.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

// `bytes` bytes, all zero (at least one); std::bad_alloc when there is no memory.
std::shared_ptr<std::uint8_t[]> zeroed_block(std::size_t bytes);

// A resizable block of pixel bytes, zero when (re)made.
class pixel_block {
public:
    // `bytes` zero bytes in place of what it held.
    void assign_zeroed(std::size_t bytes);
    void clear_to_zero();
    unsigned char* data() const { return block_.get(); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

private:
    std::shared_ptr<std::uint8_t[]> block_;
    std::size_t size_ = 0;
};

}  // namespace platform

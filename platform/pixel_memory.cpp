#include "platform/pixel_memory.h"

#include <algorithm>
#include <cstring>

#include "platform/large_buffer.h"

namespace platform {

std::shared_ptr<std::uint8_t[]> zeroed_block(std::size_t bytes) {
    const std::size_t size = std::max<std::size_t>(bytes, 1);
    return std::shared_ptr<std::uint8_t[]>(static_cast<std::uint8_t*>(allocate_large(size)),
                                           [size](std::uint8_t* p) { free_large(p, size); });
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

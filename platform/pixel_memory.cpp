/*
 * Wraps a block from allocate_large in a shared_ptr whose deleter gives it back through free_large
 * with the same size; a request of zero bytes is raised to one.
 */
#include "platform/pixel_memory.h"

#include <algorithm>

#include "platform/large_buffer.h"

namespace platform {

std::shared_ptr<std::uint8_t[]> zeroed_block(std::size_t bytes) {
    const std::size_t size = std::max<std::size_t>(bytes, 1);
    return std::shared_ptr<std::uint8_t[]>(static_cast<std::uint8_t*>(allocate_large(size)),
                                           [size](std::uint8_t* p) { free_large(p, size); });
}

}  // namespace platform

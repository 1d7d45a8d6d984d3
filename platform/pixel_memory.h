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

}  // namespace platform

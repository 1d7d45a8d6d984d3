#pragma once
// 24-bit blue-green-red rows into a 32-bit image whose pixels are 0x00RRGGBB words (the usual
// X image of a TrueColor visual on a little-endian machine), writing only where they differ.
#include <cstdint>

#include "platform/types.h"

namespace platform {

// Brings rectangle `r` (inside both) of the 32-bit image, `image_stride` bytes a row, up to
// `frame`. Returns the part of `r` whose pixels differed from what the image held (empty when
// none did). Reads no byte outside `r` of the frame's rows; writes no pixel outside `r`.
rect update_rgb32(const pixel_view& frame, std::uint32_t* image, int image_stride, const rect& r);

namespace detail {
// The same without vector instructions: what processors without AVX2 run.
rect update_rgb32_plain(const pixel_view& frame, std::uint32_t* image, int image_stride, const rect& r);
}  // namespace detail

}  // namespace platform

#pragma once
// The one clipping rule of every pixel operation.
#include <algorithm>

#include "platform/types.h"

namespace orvix {

// The part of a w x h block placed at (x, y) that lies on a surface_w x surface_h surface.
// Drawing clips only at the right and bottom edges: a position left of or above the origin
// (a huge one, seen unsigned) or at or past the far edge gives an empty block, and so does a
// size below 1.
constexpr platform::rect clip_block(int x, int y, int w, int h, int surface_w, int surface_h) {
    if (x < 0 || y < 0 || x >= surface_w || y >= surface_h || w < 1 || h < 1) return {};
    return {x, y, x + std::min(w, surface_w - x), y + std::min(h, surface_h - y)};
}

}  // namespace orvix

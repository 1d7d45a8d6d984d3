#include "gfx/drop_marker.h"

#include <cstring>

#include "gfx/gc.h"

namespace orvix {

namespace {

// Floor division, so rows above the grid's origin snap downwards as well.
int floor_div(int a, int b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

void drop_marker::show(gc& g, int x, int y, int width, int height, int top, int bottom, int margin,
                       std::uint8_t grey, int alpha) {
    // First show: a new band, saved under at the first position.
    if (!shown_) {
        block_.create(width, height);
        if (!block_.empty()) std::memset(block_.pixels(), grey, block_.size());
        attach(g.back_buffer, block_);
        save_under(x, y);
        shown_ = true;
    }
    // Inside the range: snap to the row grid.
    if (height > 0 && top + margin <= y && y <= bottom - margin)
        move_to(x, height * floor_div(y - margin, height) + 2, alpha);
}

bool drop_marker::hide() {
    if (!shown_) return false;
    sprite::hide();
    shown_ = false;
    return true;
}

void drop_marker::invalidate(gc& g, int x, int y, int width, int height) { g.invalidate_rect(x, y, width, height); }

}  // namespace orvix

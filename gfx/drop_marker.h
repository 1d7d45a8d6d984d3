#pragma once
// The light band a tree control shows over the row under the mouse while something is
// dragged over it.
#include <cstdint>

#include "gfx/sprite.h"

namespace orvix {

class gc;

class drop_marker : public sprite {
public:
    // Shows the marker (a width x height band of one grey value) or moves it, snapped to
    // rows of `height` two pixels below each row boundary, while top + margin <= y <=
    // bottom - margin.
    void show(gc& g, int x, int y, int width, int height, int top, int bottom, int margin, std::uint8_t grey,
              int alpha);
    // Removes the marker; whether it was shown.
    bool hide();
    void invalidate(gc& g, int x, int y, int width, int height);
    bool shown() const { return shown_; }

private:
    bitmap block_;
    bool shown_ = false;
};

}  // namespace orvix

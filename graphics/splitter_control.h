#pragma once
// The control class "Splitter": a vertical bar that shares the width of its window between
// the controls on its left and on its right. The user drags it (a translucent copy follows
// the pointer) or other controls move it with "Move"; then the window scaler re-arranges
// both sides. It moves along x only; its Y and Height bound the area it re-arranges.
// Main thread only.
#include <cstdint>
#include <string>

#include "framework/control.h"
#include "gfx/bitmap.h"
#include "gfx/sprite.h"

namespace orvix {

class Splitter : public control {
public:
    Splitter();

    // Actions.
    bool Visible(const std::string& property, const std::string& value);
    bool Engine(const std::string& property, const std::string& value);
    bool Move(const std::string& property, const std::string& value);

    // Events.
    bool on_mousedown(base::event& e);
    bool on_mousemove(base::event& e);
    bool on_mouseup(base::event& e);
    bool on_resize(base::event& e);

    // The range of pointer x within which a drag moves the bar, read anew each time.
    void drag_limits();
    // The outer edges of the areas that the bar re-arranges.
    void scale_limits();
    // Shares the change of X since the start position out to both sides.
    void relayout();

    bitmap face;
    bitmap background;
    sprite drag_image;
    bool dragging = false;
    std::int32_t min_drag = 0;
    std::int32_t max_drag = 0;
    std::int32_t scale_left = 0;
    std::int32_t scale_right = 0;
    std::int32_t start_position = 0;
    std::int32_t grab_offset = 0;

private:
    void end_drag();
    void show_face();
};

}  // namespace orvix

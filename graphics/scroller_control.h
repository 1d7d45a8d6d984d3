#pragma once
// The control class "Scroller": a skinned scroll bar for one other control. The scrolled
// control publishes its visible range as "Xstart"/"Xend"/"Xtotal" (or the "Y" ones); the
// bar reads them through the control manager, writes a new start back the same way and
// asks the scrolled control to redraw, which in turn redraws its attached bars. The bar
// never holds a pointer to the scrolled control. Main thread only.
#include <cstdint>
#include <string>

#include "framework/control.h"
#include "gfx/bitmap.h"

namespace orvix {

class Scroller : public control {
public:
    Scroller();

    // Actions.
    bool Visible(const std::string& property, const std::string& value);
    bool Engine(const std::string& property, const std::string& value);

    // Events.
    bool on_mousedown(base::event& e);
    bool on_mousemove(base::event& e);
    bool on_mouseup(base::event& e);
    bool on_resize(base::event& e);

    // Composes the whole bar from the current range and pastes it into the back buffer.
    void rebuild();
    void read_range();
    void place_bar();
    // Writes the start to the scrolled control and has it redraw.
    void apply();
    void step_back();
    void step_forward();
    void page_back();
    void page_forward();
    void set_start(std::int32_t value);
    std::int32_t position_from_pixel(std::int32_t pixel) const;

    bitmap surface;
    bitmap background_image;
    bitmap up_image;
    bitmap down_image;
    bitmap bar_top_image;
    bitmap bar_bottom_image;
    bitmap bar_image;
    std::string target_typ;
    std::string target_name;
    bool horizontal = false;
    bool dragging = false;
    // Until the scrolled control has been read: nothing visible out of one unit.
    std::int32_t range_start = 0;
    std::int32_t range_end = 0;
    std::int32_t range_total = 1;
    std::int32_t track_start = 0;
    std::int32_t track_length = 0;
    std::int32_t bar_start = 0;
    std::int32_t bar_end = 0;
    std::int32_t bar_middle = 0;
    std::int32_t caps_length = 0;
    std::int32_t drag_origin = 0;
    std::int32_t drag_bar_start = 0;

private:
    // Length of a picture along the bar's axis.
    int along(const bitmap& b) const { return horizontal ? b.width() : b.height(); }
    // The pointer coordinate along the axis, the control's start and length along it.
    std::int32_t axis_of(std::int32_t px, std::int32_t py) const { return horizontal ? px : py; }
    std::int32_t base() const { return horizontal ? x : y; }
    std::int32_t length() const { return horizontal ? width : height; }
    void compose();
};

}  // namespace orvix

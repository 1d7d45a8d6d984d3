/*
 * Stands in for the window-system calls declared in platform/screen.h: each call appends one
 * screen_call to a single shared list, and tests clear that list first and read it afterwards to
 * see what the drawing layer asked for.
 */
#include "tests/gfx/screen_double.h"

#include "platform/screen.h"

namespace orvix::test {

// The list is a function-local static, so it is built on first use and keeps its entries across
// tests until a test clears it.
std::vector<screen_call>& screen_calls() {
    static std::vector<screen_call> calls;
    return calls;
}

}  // namespace orvix::test

namespace platform {

using orvix::test::screen_call;
using orvix::test::screen_calls;

void blit_to_window(window_handle window, const pixel_view& pixels, int dx, int dy, int w, int h, int sx,
                    int sy) {
    // The area is the destination rectangle with right and bottom exclusive: dx 2 and w 3 give
    // left 2, right 5.
    screen_call call{screen_call::blit, window, {dx, dy, dx + w, dy + h}, {}, {}};
    // Copies the source block from (sx, sy), three bytes per pixel, stopping at the view's width
    // and height, so a block running past the source records fewer bytes.
    for (int y = sy; y < sy + h && y < pixels.height; ++y)
        for (int x = sx; x < sx + w && x < pixels.width; ++x)
            for (int c = 0; c < 3; ++c) call.pixels.push_back(pixels.data[y * pixels.stride + 3 * x + c]);
    screen_calls().push_back(call);
}

void invalidate_rect(window_handle window, const rect& area, bool) {
    screen_calls().push_back({screen_call::invalidate_rect, window, area, {}, {}});
}

void invalidate_window(window_handle window, bool) {
    screen_calls().push_back({screen_call::invalidate_window, window, {}, {}, {}});
}

void validate_rect(window_handle window, const rect& area) {
    screen_calls().push_back({screen_call::validate_rect, window, area, {}, {}});
}

// The polygon is recorded whatever its size, but fewer than three points enclose no area and are
// reported as a failure.
bool set_window_region(window_handle window, const std::vector<point>& polygon, bool) {
    screen_calls().push_back({screen_call::set_region, window, {}, polygon, {}});
    return polygon.size() >= 3;
}

}  // namespace platform

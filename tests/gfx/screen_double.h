#pragma once
// Records what the drawing layer asks of the window system (platform/screen.h).
#include <vector>

#include "platform/types.h"

namespace orvix::test {

struct screen_call {
    enum kind { blit, invalidate_rect, invalidate_window, validate_rect, set_region } what;
    platform::window_handle window = 0;
    platform::rect area;
    std::vector<platform::point> polygon;
    std::vector<unsigned char> pixels;  // blit: the copied block, row after row
};

std::vector<screen_call>& screen_calls();

}  // namespace orvix::test

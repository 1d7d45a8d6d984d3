#pragma once
// Reading back, with Xlib, what the desktop knows of the program's windows.
#include <cstdint>
#include <string>
#include <vector>

namespace orvix::test {

// What the desktop reads of a top-level window that calls itself "orvix" (WM_CLASS).
struct desktop_window {
    std::string instance, class_name, name;
    long pid = 0;
    long icon_width = 0, icon_height = 0, icon_centre = 0;
    bool closes_by_message = false;
};

// The top-level windows of a display whose WM_CLASS instance is "orvix".
std::vector<desktop_window> orvix_windows(const std::string& display_name);

// The mouse cursor the display shows now, as XFixes reads it: premultiplied 0xAARRGGBB
// pixels, top row first.
struct cursor_picture {
    int width = 0, height = 0, hot_x = 0, hot_y = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t pixel(int x, int y) const {
        return x < 0 || y < 0 || x >= width || y >= height ? 0 : pixels[static_cast<std::size_t>(y) * width + x];
    }
};
cursor_picture shown_cursor(const std::string& display_name);

}  // namespace orvix::test

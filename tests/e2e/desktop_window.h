#pragma once
// Reading back, with Xlib, what the desktop knows of the program's windows.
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

}  // namespace orvix::test

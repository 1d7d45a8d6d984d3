#pragma once
// The choice between a real display and the headless backend: ORVIX_DISPLAY=headless (the
// tests set it) draws nothing on a screen and plays nothing on a device.
#include <cstdlib>
#include <string>

namespace platform {

inline bool headless_display() {
    const char* display = std::getenv("ORVIX_DISPLAY");
    return display && std::string(display) == "headless";
}

}  // namespace platform

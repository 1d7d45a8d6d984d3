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

// The display a run belongs to, so that each user has one player per display: the X display
// without its screen number (":0.1" and "unix:0" are ":0"), "headless" before it for the
// headless backend, so a headless start never meets a player on a screen. "" without either.
inline std::string display_key() {
    const char* value = std::getenv("DISPLAY");
    std::string display = value ? value : "";
    if (display.rfind("unix:", 0) == 0) display.erase(0, 4);
    const auto colon = display.rfind(':');
    if (colon != std::string::npos) {
        const auto dot = display.find('.', colon);
        if (dot != std::string::npos) display.erase(dot);
    }
    if (headless_display()) return display.empty() ? "headless" : "headless" + display;
    return display;
}

}  // namespace platform

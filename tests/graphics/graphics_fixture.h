#pragma once
// What the graphics control tests share: pictures made pixel by pixel, pixels read back, and
// a fixture that points at places of the test window "W_Test" as a user would.
#include <cstdint>
#include <functional>
#include <string>

#include "gfx/bitmap.h"
#include "tests/framework/scene_skin.h"

namespace orvix::test {

// A 24-bit BMP file whose pixel (x, y), counted from the top, is rgb(x, y) = 0xRRGGBB.
inline std::string bmp_of(int width, int height, const std::function<unsigned(int, int)>& rgb) {
    std::string out = bmp_file(width, height, 0);
    const int stride = (3 * width + 3) & ~3;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned c = rgb(x, y);
            char* p = out.data() + 54 + (height - 1 - y) * stride + 3 * x;
            p[0] = static_cast<char>(c & 0xFF);
            p[1] = static_cast<char>((c >> 8) & 0xFF);
            p[2] = static_cast<char>((c >> 16) & 0xFF);
        }
    return out;
}

// 0xRRGGBB of a pixel of a bitmap.
inline unsigned pixel_of(const bitmap& b, int x, int y) {
    const std::uint8_t* p = b.row(y) + 3 * x;
    return unsigned(p[2]) << 16 | unsigned(p[1]) << 8 | p[0];
}

class window_fixture : public scene_fixture {
protected:
    // The screen point of a point of "W_Test".
    platform::point on_screen(int x, int y) {
        const platform::rect r = window_rect(*window("W_Test"));
        return {r.left + x, r.top + y};
    }
    // 0xRRGGBB of the screen at a point of "W_Test".
    unsigned screen(int x, int y) {
        const platform::point p = on_screen(x, y);
        return screen_pixel(p.x, p.y);
    }
    void click(int x, int y) {
        const platform::point p = on_screen(x, y);
        platform::headless::click(p.x, p.y);
        platform::headless::run_pending();
    }
    void move(int x, int y) {
        const platform::point p = on_screen(x, y);
        platform::headless::move_mouse(p.x, p.y);
        platform::headless::run_pending();
    }
};

}  // namespace orvix::test

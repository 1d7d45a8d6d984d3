#pragma once
// Plain types shared by every platform service; no operating-system types appear here.
#include <cstdint>

namespace platform {

// A window of our window system (0 = none). Stable for the window's life, also across
// processes through the window registry.
using window_handle = std::uintptr_t;

struct rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
};

struct point {
    int x = 0, y = 0;
};

// Bytes in one row of a 24-bit surface: rows are padded to a multiple of 4.
constexpr int row_bytes(int width) { return (3 * width + 3) & ~3; }

// A plain view of 24-bit blue-green-red pixels, top row first.
struct pixel_view {
    unsigned char* data = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;  // bytes per row, row_bytes(width) for our bitmaps
};

}  // namespace platform

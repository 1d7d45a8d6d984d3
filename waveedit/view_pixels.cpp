/*
 * Pixel primitives that read and write the wave view's 24-bit surface, in memory byte order blue,
 * green, red. Each write goes through pixel_address, which returns null off the surface, so fills,
 * inversion, blending and lines skip such pixels. Colours travel as packed integers split by the
 * callers. Lines step one pixel at a time along their longer axis, keeping the other coordinate in
 * 16.16 fixed point. selection_line keeps the bytes it paints in a caller-held buffer, so a later
 * call with the same end points and draw false puts them back.
 */
#include "waveedit/view_pixels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/types.h"
#include "waveedit/wave_view.h"

namespace orvix {

// Red is bits 16-23, green bits 8-15, blue bits 0-7.
void split_colour(std::uint32_t c, int& r, int& g, int& b) {
    r = (c >> 16) & 0xff;
    g = (c >> 8) & 0xff;
    b = c & 0xff;
}

int row_stride() { return platform::row_bytes(the_wave_view().surface_width); }

std::uint8_t* pixel_address(int x, int y) {
    const auto& v = the_wave_view();
    if (!v.pixels || x < 0 || y < 0 || x >= v.surface_width || y >= v.surface_height) return nullptr;
    // The byte offset is y × stride + 3 × x. For example, with a stride of 3000, pixel (2, 1)
    // starts at byte 3006.
    return v.pixels + static_cast<std::size_t>(y) * row_stride() + 3 * static_cast<std::size_t>(x);
}

namespace {

// The arguments are in memory order: b goes to byte 0 and r to byte 2.
void fill_bytes(int x, int y, int w, int h, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            if (std::uint8_t* p = pixel_address(x + i, y + j)) {
                p[0] = b;
                p[1] = g;
                p[2] = r;
            }
}

// (pixel × keep + colour × (65535 - keep)) >> 16, per byte.
void blend(int x, int y, int keep, int r, int g, int b) {
    std::uint8_t* p = pixel_address(x, y);
    if (!p) return;
    const int colour[3] = {b, g, r};
    // keep weighs the old pixel. For a pixel byte of 200 blended toward 0 with keep 32768, the
    // result is 200 × 32768 >> 16 = 100.
    for (int k = 0; k < 3; ++k)
        p[k] = static_cast<std::uint8_t>((static_cast<std::int64_t>(p[k]) * keep + colour[k] * (65535 - keep)) >> 16);
}

bool inside_area(int x, int y) {
    const auto& v = the_wave_view();
    return x >= v.area_x && x < v.area_x + v.area_width && y >= v.area_y && y < v.area_y + v.area_height;
}

}  // namespace

void fill_rect_colour(int x, int y, int w, int h, std::uint32_t c) {
    fill_bytes(x, y, w, h, static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c),
               static_cast<std::uint8_t>(c >> 16));
}

void fill_rect_rgb(int x, int y, int w, int h, std::uint32_t c) {
    int r = 0, g = 0, b = 0;
    split_colour(c, r, g, b);
    fill_bytes(x, y, w, h, static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(r));
}

void fill_rect_byte(int x, int y, int w, int h, std::uint8_t v) {
    if (w > 0 && h > 0) fill_bytes(x, y, w, h, v, v, v);
}

void fill_gradient_rect(int x, int y, int w, int h, int from, int to) {
    for (int r = 0; r < h; ++r) {
        // Row r gets from + r·(to − from)/h. With from 0, to 100 and h 4, the rows are 0, 25, 50
        // and 75, so the last row never reaches to. With h 0 the loop never runs, so there is no
        // division.
        const auto grey = static_cast<std::uint8_t>(from + (r * (to - from)) / h);
        fill_bytes(x, y + r, w, 1, grey, grey, grey);
    }
}

void invert_rect(int x, int y, int w, int h) {
    const auto& v = the_wave_view();
    // Only the columns are clipped to the view area. The rows are clipped only by the surface.
    const int left = std::max(x, v.area_x), right = std::min(x + w, v.area_x + v.area_width);
    if (left >= right) return;
    for (int j = 0; j < h; ++j)
        for (int i = left; i < right; ++i)
            if (std::uint8_t* p = pixel_address(i, y + j)) {
                p[0] = static_cast<std::uint8_t>(~p[0]);
                p[1] = static_cast<std::uint8_t>(~p[1]);
                p[2] = static_cast<std::uint8_t>(~p[2]);
            }
}

void antialiased_line(int x0, int y0, int x1, int y1, int r, int g, int b) {
    if (!inside_area(x0, y0) || !inside_area(x1, y1)) return;
    // Equal |dx| and |dy|, including a single point, take the steep path. There y1 == y0 gives a
    // step of 0.
    if (std::abs(x1 - x0) <= std::abs(y1 - y0)) {
        // Steep: one row at a time from the upper end, x in 16.16 fixed point.
        if (y1 < y0) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        const std::int64_t step = y1 == y0 ? 0 : (static_cast<std::int64_t>(x1 - x0) * 65536) / (y1 - y0);
        std::int64_t x = static_cast<std::int64_t>(x0) * 65536;
        for (int y = y0; y <= y1; ++y, x += step) {
            const int column = static_cast<int>(x >> 16), f = static_cast<int>(x & 0xffff);
            // A small fraction f gives the left column most of the colour and leaves column + 1
            // nearly unchanged.
            blend(column, y, f, r, g, b);
            blend(column + 1, y, 65535 - f, r, g, b);
        }
        return;
    }
    // Shallow: one column at a time from the left end; the weight moves the line down or up.
    if (x1 < x0) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const int direction = y1 < y0 ? -1 : 1;
    // Reaching here means |dx| > |dy|, so x1 − x0 is at least 1. For dy 1 and dx 4, grow is 16384,
    // and y moves one row after four columns.
    const std::int64_t grow = std::abs((static_cast<std::int64_t>(y1 - y0) * 65536) / (x1 - x0));
    std::int64_t w = 0;
    int y = y0;
    for (int x = x0; x <= x1; ++x) {
        blend(x, y, static_cast<int>(w), r, g, b);
        blend(x, y + direction, static_cast<int>(65535 - w), r, g, b);
        w += grow;
        while (w > 65535) {
            y += direction;
            w -= 65536;
        }
    }
}

void selection_line(int x0, int y0, int x1, int y1, bool draw, std::vector<std::uint8_t>& saved) {
    // The longer axis is stepped by 1. The other coordinate follows in 16.16.
    const bool by_rows = std::abs(y1 - y0) > std::abs(x1 - x0);
    const int i0 = by_rows ? y0 : x0, i1 = by_rows ? y1 : x1;
    // A line with no length neither paints nor touches saved.
    if (i0 == i1) return;
    const int j0 = by_rows ? x0 : y0, j1 = by_rows ? x1 : y1;
    const int direction = i1 > i0 ? 1 : -1;
    const std::int64_t step = (static_cast<std::int64_t>(j1 - j0) * 65536) / std::abs(i1 - i0);
    std::int64_t j = static_cast<std::int64_t>(j0) * 65536;
    // Restoring reads saved from the start in the same walk order, so it needs the same end points
    // as the draw.
    if (draw) saved.clear();
    std::size_t at = 0;
    for (int i = i0;; i += direction, j += step) {
        const int other = static_cast<int>(j >> 16);
        std::uint8_t* p = by_rows ? pixel_address(other, i) : pixel_address(i, other);
        if (draw) {
            // 6 × 3.14 gives roughly three light-dark cycles along the line. Each byte ranges from
            // 0xC0 to 0xFF.
            const double s = static_cast<double>(i - i0) / (i1 - i0) * 6 * 3.14 + selection_phase;
            const auto c = static_cast<std::uint8_t>((std::sin(s) + 1) * 0.5 * (0xFF - 0xC0) + 0xC0);
            for (int k = 0; k < 3; ++k) {
                // A pixel off the surface still saves three zeros, which keeps the restore
                // aligned.
                saved.push_back(p ? p[k] : 0);
                if (p) p[k] = c;
            }
        } else {
            for (int k = 0; k < 3 && at < saved.size(); ++k, ++at)
                if (p) p[k] = saved[at];
        }
        // The end point i1 is drawn too.
        if (i == i1) break;
    }
}

}  // namespace orvix

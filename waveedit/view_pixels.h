#pragma once
// Pixel primitives of the wave view, over its target surface (24-bit, blue, green, red; rows
// top-down, each row padded to 4 bytes). Every write is clipped to the surface. Main thread only.
#include <cstdint>
#include <vector>

namespace orvix {

void split_colour(std::uint32_t c, int& r, int& g, int& b);
int row_stride();
// The pixel's first byte, or null outside the surface.
std::uint8_t* pixel_address(int x, int y);

// Fills with blue = bits 8-15, green = bits 0-7, red = bits 16-23 of c (the header buttons).
void fill_rect_colour(int x, int y, int w, int h, std::uint32_t c);
// Fills with the colour split the usual way (red bits 16-23).
void fill_rect_rgb(int x, int y, int w, int h, std::uint32_t c);
void fill_rect_byte(int x, int y, int w, int h, std::uint8_t v);
void fill_gradient_rect(int x, int y, int w, int h, int from, int to);
// Inverts every byte of the rectangle clipped to the view area.
void invert_rect(int x, int y, int w, int h);
// Drawn only when both end points lie inside the view area.
void antialiased_line(int x0, int y0, int x1, int y1, int r, int g, int b);

// The phase of the selection line's light-dark cycles; the selection code advances it.
inline float selection_phase = 0.0f;
// draw: saves each pixel into `saved`, then paints it; else writes `saved` back in order.
void selection_line(int x0, int y0, int x1, int y1, bool draw, std::vector<std::uint8_t>& saved);

}  // namespace orvix

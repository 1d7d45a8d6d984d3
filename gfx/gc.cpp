/*
 * Keeps a window's back buffer and puts it on screen. Drawing goes into back_buffer; blit copies a
 * rectangle of it to the window, and invalidate asks for a repaint. It also loads a border-mask
 * file into mask_points, applies them as the window's region and stretches them on resize. It
 * holds the text colour and coverage table that the text renderer reads.
 */
#include "gfx/gc.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "core/process_values.h"
#include "gfx/image_cache.h"
#include "platform/screen.h"

namespace orvix {

namespace {

platform::rect area(int x, int y, int w, int h) { return {x, y, x + w, y + h}; }

std::int32_t read_i32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    // Little-endian: the bytes 01 00 00 00 read as 1. The top byte is shifted as unsigned, and the
    // final cast gives the sign.
    return static_cast<std::int32_t>(u[0] | u[1] << 8 | u[2] << 16 | static_cast<std::uint32_t>(u[3]) << 24);
}

}  // namespace

std::array<std::uint8_t, 256> make_coverage_table() {
    std::array<std::uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        const double x = i / 256.0;
        // A polynomial in x from 0 up to 1. At i = 128, x = 0.5 gives 2.5 x 0.25 x 256 = 160; near
        // i = 255 it reaches 256 and is held at 255.
        const double v = ((((22 - 8 * x) * x - 22) * x + 9) * x * x * 256);
        table[i] = static_cast<std::uint8_t>(std::min(v, 255.0));
    }
    return table;
}

gc::gc() : coverage_table(make_coverage_table()) {}

void gc::paste(const bitmap& source, int x, int y) { back_buffer.paste(source, x, y); }

void gc::paste_part(const bitmap& source, int x, int y, int w, int h) {
    back_buffer.copy_rect(source, x, y, w, h, 0, 0);
}

void gc::invalidate() { platform::invalidate_window(window, false); }

void gc::invalidate_rect(int x, int y, int w, int h) { platform::invalidate_rect(window, area(x, y, w, h), false); }

void gc::blit(int x, int y, int w, int h) {
    // A skipped blit also skips validate_rect, so the area stays as valid or invalid as it was.
    if (screen_updates_off || window_resizing) return;
    platform::blit_to_window(window, back_buffer.view(), x, y, w, h, x, y);
    platform::validate_rect(window, area(x, y, w, h));
}

// The file is read into a new list that replaces the old one only when the read succeeds.
void gc::load_border_mask(const std::string& file_name) {
    std::ifstream file(native_file_name(file_name), std::ios::binary);
    if (!file) return;
    std::string bytes;
    char chunk[4096];
    while (file.read(chunk, sizeof chunk) || file.gcount() > 0) bytes.append(chunk, file.gcount());
    if (file.bad()) return;
    // Each point is eight bytes, x then y; a trailing remainder under eight bytes is ignored.
    std::vector<platform::point> points(bytes.size() / 8);
    for (std::size_t i = 0; i < points.size(); ++i)
        points[i] = {read_i32(bytes.data() + 8 * i), read_i32(bytes.data() + 8 * i + 4)};
    mask_points = std::move(points);
}

void gc::apply_border_mask(platform::window_handle native_window) {
    platform::set_window_region(native_window, mask_points, true);
}

void gc::stretch_border_mask(int dx, int dy) {
    int max_x = 0, max_y = 0;
    for (const auto& p : mask_points) {
        max_x = std::max(max_x, p.x);
        max_y = std::max(max_y, p.y);
    }
    // Points beyond half the outline's extent move. With max_x 200, a point at x 150 moves by dx
    // and one at x 100 stays.
    const int half_x = max_x / 2, half_y = max_y / 2;
    for (auto& p : mask_points) {
        if (p.x > half_x) p.x += dx;
        if (p.y > half_y) p.y += dy;
    }
}

void gc::set_text_color(std::uint32_t colorref) {
    // COLORREF order, red in the low byte: 0x00D07020 gives red 0x20, green 0x70, blue 0xD0.
    text_red = colorref & 0xFF;
    text_green = (colorref >> 8) & 0xFF;
    text_blue = (colorref >> 16) & 0xFF;
}

void blit_blended(platform::window_handle window, const bitmap& base, const bitmap& overlay, int x, int y,
                  int alpha) {
    bitmap temporary;
    temporary.create_dib(base.width(), base.height());
    // Blending into a copy leaves base untouched.
    temporary.copy_from(base);
    temporary.blend_alpha(overlay, alpha, 0, 0);
    platform::blit_to_window(window, temporary.view(), x, y, temporary.width(), temporary.height(), 0, 0);
}

}  // namespace orvix

#pragma once
// The graphics context of a window: its back buffer, its outline from a border-mask file,
// and the text colour and coverage table of the text renderer. Main thread only.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/bitmap.h"
#include "platform/types.h"

namespace orvix {

class font;

// Set by the native window while it handles a size change; blits wait until it is over.
inline bool window_resizing = false;

// Alpha of a text pixel for a 4 x 4 coverage sum (0..255): an S-shaped ease.
std::array<std::uint8_t, 256> make_coverage_table();

class gc : public dc_source {
public:
    gc();

    device_context* get_dc() override { return back_buffer.get_dc(); }

    // Drawing into the back buffer, clipped as bitmap::paste and bitmap::copy_rect.
    void paste(const bitmap& source, int x, int y);
    void paste_part(const bitmap& source, int x, int y, int w, int h);

    // Screen output of the window.
    void invalidate();
    void invalidate_rect(int x, int y, int w, int h);
    void blit(int x, int y, int w, int h);

    // The window's outline: one closed polygon in client coordinates.
    void load_border_mask(const std::string& file_name);
    void apply_border_mask(platform::window_handle native_window);
    // Moves the right and lower points of the outline by the change of the window's size.
    void stretch_border_mask(int dx, int dy);

    // Text (see font.h): colour, drawing into any bitmap or straight into the back buffer.
    void set_text_color(std::uint32_t colorref);
    int draw_text(bitmap& target, int x, int y, const font& f, const std::string& text, int max_width,
                  int max_height);
    int draw_text_direct(int x, int y, const font& f, const std::string& text, int max_width, int max_height);
    int text_line_height(const font& f);
    // The text colour over `surface` by a text's coverage (one byte a pixel): the sum of each
    // 4 x 4 block through the coverage table, or each pixel plainly (full colour from 101 on).
    void compose_supersampled(bitmap& surface, const platform::pixel_view& coverage) const;
    void compose_plain(bitmap& surface, const platform::pixel_view& coverage) const;

    platform::window_handle window = 0;
    bitmap back_buffer;
    std::vector<platform::point> mask_points;
    std::uint8_t text_red = 0, text_green = 0, text_blue = 0;
    std::array<std::uint8_t, 256> coverage_table;
};

// Draws base with overlay blended on top (low byte of alpha) straight into the window at (x, y).
void blit_blended(platform::window_handle window, const bitmap& base, const bitmap& overlay, int x, int y,
                  int alpha);

}  // namespace orvix

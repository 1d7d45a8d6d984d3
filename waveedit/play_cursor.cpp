/*
 * Draws and erases the wave view's play cursor, keeping the pixels it covers in one static buffer
 * of three bytes per row. draw_play_cursor maps the editor cursor's time to a column, records that
 * time in drawn_time and paints; erase_play_cursor maps drawn_time back to the same column and
 * copies the saved pixels in. A draw needs an erase before the next draw, or the buffer would save
 * the cursor's own pixels. The _shown variants also blit the touched column.
 */
#include "waveedit/play_cursor.h"

#include <algorithm>
#include <array>

#include "waveedit/edit_model.h"
#include "waveedit/view_pixels.h"
#include "waveedit/wave_render.h"
#include "waveedit/wave_view.h"

namespace orvix {
namespace {

std::array<std::uint8_t, 3 * cursor_save_rows>& saved_pixels() {
    static std::array<std::uint8_t, 3 * cursor_save_rows> saved{};
    return saved;
}

}  // namespace

play_cursor_state& the_play_cursor() {
    static play_cursor_state state;
    return state;
}

bool cursor_column_x(double t, int& x) {
    const auto& v = the_wave_view();
    // Adding 0.5 before truncating rounds to the nearest column: view_start 4, a visible span of 2
    // bars, width 800, area_x 10 and t = 5 give 410.5, so column 410; x is set even outside the
    // area.
    x = truncate_int((t - v.view_start) / bars_from_seconds(v.visible_seconds) * v.area_width + v.area_x + 0.5);
    return x >= v.area_x && x < v.area_x + v.area_width;
}

int cursor_column_of(double t) {
    int x = 0;
    cursor_column_x(t, x);
    return x;
}

void draw_cursor_column(int x, int y, int h, bool restore) {
    // The save buffer holds 1000 rows; a taller view shows the cursor over its first 1000.
    h = std::clamp(h, 0, cursor_save_rows);
    auto& saved = saved_pixels();
    int r = 0, g = 0, b = 0;
    split_colour(view_colours().cursor_line, r, g, b);
    // Pixels hold blue, green, red in that byte order, so the colour is laid out the same way.
    const int colour[3] = {b, g, r};
    for (int j = 0; j < h; ++j) {
        std::uint8_t* p = pixel_address(x, y + j);
        if (!p) continue;
        std::uint8_t* keep = saved.data() + 3 * j;
        if (restore) {
            std::copy(keep, keep + 3, p);
            continue;
        }
        std::copy(p, p + 3, keep);
        // Fades over the first and the last 16 rows, solid between.
        const int w = std::min({j, h - j, 16});
        // Row 0 has w = 0 and stays as it was; row 4 takes a quarter of the cursor colour, (c × 4
        // + p × 12) >> 4.
        for (int k = 0; k < 3; ++k) p[k] = static_cast<std::uint8_t>((colour[k] * w + p[k] * (16 - w)) >> 4);
    }
}

void set_play_position(double t, bool enabled) {
    auto& cursor = wave_editor().cursor;
    // Once drawn_time is dropped, erase_play_cursor no longer restores a column drawn before this
    // call.
    the_play_cursor().drawn_time = -1.0;
    cursor.position = t;
    cursor.shown = enabled;
}

int draw_play_cursor() {
    auto& c = the_play_cursor();
    if (!wave_editor().cursor.shown) return -1;
    // The time passes through float and that same value goes into drawn_time, so erasing maps it
    // to the very column drawn.
    const double t = static_cast<float>(wave_editor().cursor.position);
    int x = 0;
    if (!cursor_column_x(t, x)) return -1;
    const auto& v = the_wave_view();
    c.drawn_time = t;
    draw_cursor_column(x, v.area_y, v.area_height, false);
    return x;
}

int erase_play_cursor() {
    auto& c = the_play_cursor();
    if (!wave_editor().cursor.shown) return -1;
    int x = 0;
    if (c.drawn_time >= 0 && cursor_column_x(c.drawn_time, x)) {
        const auto& v = the_wave_view();
        draw_cursor_column(x, v.area_y, v.area_height, true);
    } else {
        // 0 when nothing was restored; -1 only when the cursor is hidden.
        x = 0;
    }
    c.drawn_time = -1.0;
    return x;
}

namespace {

void show_column(int x) {
    const auto& v = the_wave_view();
    if (x >= 0) wave_blit(x, v.area_y, 1, v.area_height);
}

}  // namespace

int draw_play_cursor_shown(bool show) {
    const int x = draw_play_cursor();
    if (show) show_column(x);
    return x;
}

int erase_play_cursor_shown(bool show) {
    const int x = erase_play_cursor();
    if (show) show_column(x);
    return x;
}

void forget_play_cursor() { the_play_cursor().drawn_time = -1.0; }

}  // namespace orvix

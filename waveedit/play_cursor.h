#pragma once
// The play cursor of the wave view: a one-pixel column over the area's height in the cursor
// colour, fading in over its first 16 rows and out over its last 16, drawn over saved pixels
// so that erasing restores exactly what it covered. Its position and whether it is shown are
// the editor's cursor (`wave_editor().cursor`). Main thread only.

namespace orvix {

constexpr int cursor_save_rows = 1000;

struct play_cursor_state {
    double drawn_time = -1.0;  // where the column is drawn (bars); -1 none
};
play_cursor_state& the_play_cursor();

bool cursor_column_x(double t, int& x);
int cursor_column_of(double t);
void draw_cursor_column(int x, int y, int h, bool restore);
void set_play_position(double t, bool enabled);
int draw_play_cursor();
int draw_play_cursor_shown(bool show);
int erase_play_cursor();
int erase_play_cursor_shown(bool show);
// The area was repainted: nothing of a drawn cursor is left to restore.
void forget_play_cursor();

}  // namespace orvix

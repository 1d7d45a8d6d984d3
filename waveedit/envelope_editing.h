#pragma once
// Editing the envelope points of a track's line row with the mouse: a press on a point grabs
// it, a press near the line adds a point there and grabs it, a drag moves the grabbed point
// (value kept in 0..1, time kept between its neighbours), a release on top of a neighbour
// removes it. A press that misses the line arms an insertion that happens as soon as the
// pointer reaches or crosses the line. The press of a quick double click grabs nothing.
//
// One process-wide editing state; main thread only. The view's press classification asks
// `envelope_hit`; the WaveEdit control then hands the press, the drags and the release of
// that press to `envelope_press`, `envelope_drag` and `envelope_release`.
#include <cstdint>

namespace orvix {

struct envelope_state {
    int edit_track = 0;
    int edit_row = 0;        // 0 a wave row, else the selected line of the track + 1
    int view_row = 0;        // the row of the view under the press (0 wave, 1.. line rows)
    int row_top = 0;
    int row_bottom = 0;
    int code_track = 0;      // track of the last row code
    int grabbed = -1;        // -1 none, else the track the grab was made on
    int point_index = 0;
    int grab_dx = 0;
    int grab_dy = 0;
    bool double_click = false;
    bool first_press = true;
    std::uint32_t last_press_tick = 0;
    bool insertion_armed = false;
    int last_offset = 0;
};

envelope_state& envelope_editing();
// Back to the start values (tests and a new editor).
void envelope_reset();

// Rows lower than this take no envelope presses.
constexpr int envelope_min_row_height = 30;
constexpr std::uint32_t envelope_double_click_ms = 300;
constexpr int envelope_insert_distance = 5;

// The track and row of a row code (track + row / 10).
void wave_row_decode(float code, int& track, int& row);

// Whether a press belongs to an envelope (grabs or inserts a point; takes an undo snapshot).
bool envelope_hit(int x, int y);
void envelope_press(int x, int y);
// True when a grabbed point moved.
bool envelope_drag(int x, int y);
void envelope_release(int x, int y);

// Internal steps, open for the view and for tests.
bool envelope_point_at(int track, int x, int y);
void envelope_insert(int track, int x, int y);
void envelope_keep_order();
void envelope_redraw_row();

}  // namespace orvix

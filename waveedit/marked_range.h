#pragma once
// The marked range of the wave editor: a time span with either a range of tracks or a range
// of envelope lines of one track (the `wave_mark` of the editor state), how it turns into
// marked segments, the press and rubber-band protocol that sets it from the wave view, the
// rubber-band frame record of the WaveEdit control, and the small queries the control shows.
//
// Row codes name a row of the view as track + row / 10: row 0 is the track's wave row, rows
// 1 and up its envelope-line rows (line = row - 1).
//
// Main thread only; one process-wide state.
#include <cstdint>
#include <string>

#include "waveedit/edit_model.h"

namespace orvix {

// ---- marking segments ------------------------------------------------------------------------

// Splits the track at the span's ends and marks the segments inside; false (with
// "nix betroffen!") when no segment starts at or after the start.
bool wave_mark_range(int track, double start_bars, double end_bars);
// wave_mark_range on every marked track with the mark's span; true when any found segments.
bool wave_mark_tracks();
// Every marked segment of every track is erased (erase) or only unmarked.
void wave_erase_marked(bool erase);
// Marked segments become unmarked and need redrawing; the others lose their redraw flag.
void wave_unmark_all();

// Cursor := the mark's start; no track and no line mark (the span stays).
void wave_clear_mark();
// The whole song on track 0 and its volume row; only while a file is loaded.
void wave_select_all();
bool wave_range_marked();
bool wave_tracks_marked();

// ---- the part "Save part" writes ---------------------------------------------------------

// The shortest song the editor loads; a marked part shorter than this is no part to save (a
// click that moved the pointer a little marks a single frame).
constexpr std::int32_t wave_shortest_part = 20;
// Whether tracks are marked over a span of at least wave_shortest_part frames of the song.
bool wave_part_marked();
// The file a part is saved to: `path` when nothing is there, else, as the grabber names its
// tracks, the first free "name (2).wav", "name (3).wav", ... beside it, so that an earlier
// part is never replaced. "" when no name is free.
std::string wave_part_file(const std::string& path);

// ---- the press and the rubber band -------------------------------------------------------

struct wave_press_state {
    bool shift = false;  // the editor's key states, kept by the control
    bool ctrl = false;
    int x = 0, y = 0;         // press point
    float row_code = 0.0f;    // row under the press
    double time = 0.0;        // bars under the press
    bool extended = false;    // Shift moved an end of the mark
    bool may_mark = true;     // the drag may set a mark (no Ctrl at the press)
};
wave_press_state& wave_pressing();
// The mark as it was before the current drag step (for repainting the highlight).
wave_mark& wave_previous_mark();

// The row code under a window row, walking the visible rows of the view.
float wave_row_code_at(int y);
// A left press in the wave area.
void wave_press(int x, int y);
// One step of the rubber-band drag: the band's rectangle and the pointer.
void wave_band(int left, int top, int right, int bottom, int x, int y);
void wave_mark_from_band(float top_code, float bottom_code, double start_bars, double end_bars,
                         bool downwards);
// Index of the segment of a track under a pixel column, or -1.
int wave_segment_at(int x, int track);
// Whether row `row` of a track lies among the visible rows.
bool wave_row_visible(int track, int row);
// Hands the press, the band step and the header switches of the view to this module.
void wave_install_edit_links();

// ---- the rubber-band frame record (one per WaveEdit control) --------------------------------

struct wave_rect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const wave_rect&) const = default;
};

struct wave_frame {
    std::int32_t anchor_x = 0, anchor_y = 0;
    wave_rect rect;
    wave_rect previous;
    std::uint8_t active = 0;
    std::uint8_t drawn = 0;

    void begin(int x, int y);
    void drag_to(int x, int y);
    void redraw();
    void erase();
    void end();
    bool is_active() const { return active != 0; }
    const wave_rect& rectangle() const { return rect; }
    const wave_rect& previous_rectangle() const { return previous; }
    void set_rectangle(const wave_rect& r);
    void move_anchor_x(int delta) { anchor_x += delta; }
    void set_anchor(int x, int y) {
        anchor_x = x;
        anchor_y = y;
    }
};

// The frame record that the press updates when Shift extends the mark (the control's own).
// Null until the control registers one.
wave_frame*& wave_active_frame();

// ---- queries -------------------------------------------------------------------------------

int wave_mark_length_ms();
int wave_cursor_ms();
int wave_song_length_ms();

struct wave_zoom_result {
    double zoom_x = 0.0;
    std::int32_t x_start = 0, x_end = 0, x_total = 0;
};
wave_zoom_result wave_zoom_to_mark();
// The view's last horizontal zoom value - 5 (not below 0) or + 8 (not above 401).
double wave_zoom_step_in();
double wave_zoom_step_out();

}  // namespace orvix

#pragma once
// The wave editor's edit operations over the marked range, and undo.
//
// Segment edits never touch sample data: they split, move and delete segments of the current
// song. Silence and fades are written as points of the volume line. Every operation that
// changes the song takes exactly one undo snapshot first; one that finds nothing to do takes
// none. Operations do nothing while the editor plays.
//
// Cut, trim and paste check the length they would leave before they change anything and
// throw an int error code: 4 when a cut would leave an empty song, 1 when fewer than 20
// frames would remain. (A paste over the mark has split the segments at the mark's ends by
// then.) The WaveEdit control's EditFunction catches it and shows "WaveEdit" + the code.
//
// Main thread only.
#include <cstdint>
#include <string>

#include "waveedit/edit_model.h"

namespace orvix {

constexpr int wave_error_short = 1;  // fewer than 20 frames would remain
constexpr int wave_error_empty = 4;  // a cut would leave nothing
constexpr std::int32_t wave_min_result_frames = 20;
constexpr std::int32_t wave_min_fade_frames = 20;
constexpr std::int32_t wave_min_silence_frames = 5;

// 5 frames in bars: envelope ranges are widened and end points are placed with it.
double wave_epsilon();
// The mixer plays or drains.
bool wave_editor_playing();

// ---- the operations ----------------------------------------------------------------------------

// Selects line 0 (volume) or 1 (pan) of track 0 and redraws when it changes.
void wave_select_line(int line);
void wave_cut();
void wave_copy();
void wave_paste();

struct wave_view_range {
    std::int32_t x_start = 0, x_end = 0, x_total = 0;
    double zoom_x = 0.0;
};
// Keeps only the marked range; the view range to show afterwards goes to `result` (left
// alone when nothing was trimmed). Returns whether it trimmed.
bool wave_trim(wave_view_range& result);
void wave_insert_silence();
void wave_silence();
// Curves: 0 linear, 1 slow start (f²), 2 quick start (1 - (1 - f)²).
void wave_fade_in(int curve);
void wave_fade_out(int curve);
void wave_normalize();
void wave_copy_line_range();
void wave_paste_line_range();
void wave_delete_marked_points();
void wave_undo();
// The operation bound to a header switch (track, switch), after it was toggled.
void wave_switch_action(int track, int index);

// ---- undo ------------------------------------------------------------------------------------

struct wave_undo_ring {
    int count = 0;               // snapshots held, 0 to 11
    int first = 0;               // slot of the oldest
    bool last_was_undo = false;
    bool available = false;      // an Undo may run (set by a snapshot, cleared by Undo)
    wave_view_range saved_view;  // of the latest snapshot
    wave_mark saved_mark;
};
wave_undo_ring& wave_undo_state();
// Back to an empty ring (a new editor, tests).
void wave_undo_reset();

void wave_snapshot();
void wave_undo_push();
void wave_undo_pop();
// Throws the error code when the named operation ("cut", "trim", "paste") would leave too
// little; checks only while tracks are marked.
void wave_check_result_length(const std::string& operation);

// ---- building blocks -----------------------------------------------------------------------

void wave_split_segment(int track, int index, std::int32_t frame);
// Splits the segment that strictly contains the frame; nothing on a boundary or outside.
void wave_split_at(int track, std::int32_t frame);
void wave_shift_segments(int track, std::int32_t from, std::int32_t delta);
// The same on every marked track.
void wave_shift_marked_tracks(std::int32_t from, std::int32_t delta);
// Silence segments over the mark's frames, at the mark's start.
void wave_fill_silence(int track, bool stereo);
void wave_copy_segments();
void wave_paste_segments(std::int32_t frame, int first_track);
// Erases the points of lines first..last of a track in [t0 - 1.5 ε, t1 + 1.5 ε); never the
// first or the last point of a line. True when one was erased.
bool wave_delete_points(int track, int first_line, int last_line, double t0, double t1);
void wave_shift_points(int track, double from, double delta);
void wave_copy_points();
void wave_paste_points(int track, double offset, int line);
void wave_paste_points_both(int track, double offset);
void wave_add_point(int track, int line, double time, double value);
void wave_fade_points(int curve, bool fade_in, double a, double b);
void wave_normalize_marked();
// 32767 / (peak × gain) of the segment's frames; -1 when the peak is 0 or the sample is gone.
double wave_segment_peak_factor(const wave_segment& segment);
// The value of a line at a time in bars: linear between its neighbouring points, in 0..1.
double wave_line_value(int track, int line, double time);

}  // namespace orvix

#include "waveedit/sample_drop.h"

#include "waveedit/edit_model.h"
#include "waveedit/wave_view.h"

namespace orvix {

int track_at(int, int y) {
    int track = 0, line = 0, top = 0, bottom = 0;
    // Below the last row of the song there is no track.
    if (!view_row_at(y, track, line, top, bottom)) return -1;
    return track;
}

bool drop_sample_at(int x, int y, const std::string& name, bool redraw) {
    const wave_sample* sample = wave_editor().pool.find_or_load(name);
    if (!sample) return false;
    wave_song* song = wave_editor().current_song.get();
    const int track = track_at(x, y);
    if (!song || track < 0 || track >= song->track_count()) return false;
    const double start = snap_bars_to_frame(snap_to_grid(view_time_at_x(x)));
    // Added whole, even where it overlaps the segments already there.
    wave_segment segment;
    segment.sample_name = name;
    segment.start_frame = frames_from_bars(start);
    segment.length_frames = sample->frames;
    segment.gain = 1.0f;
    segment.derive_times();
    song->track(track).add_segment(segment);
    wave_mark_changed();
    if (redraw) redraw_view(true);
    return true;
}

}  // namespace orvix

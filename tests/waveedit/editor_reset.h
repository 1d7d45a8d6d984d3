#pragma once
// The editor's shared state as a fresh start leaves it: no control, view, song, undo step,
// envelope press, mixer or effects. Tests that open the editor scene call it before and after.
#include "waveedit/edit_model.h"
#include "waveedit/edit_operations.h"
#include "waveedit/edit_view_link.h"
#include "waveedit/editor_engine_link.h"
#include "waveedit/envelope_editing.h"
#include "waveedit/marked_range.h"
#include "waveedit/mixdown.h"
#include "waveedit/wave_edit_control.h"
#include "waveedit/wave_view.h"

namespace orvix::test {

inline void reset_wave_editor() {
    wave_editor_control = nullptr;
    wave_active_frame() = nullptr;
    view_links() = {};
    wave_view_reset();
    wave_undo_reset();
    envelope_reset();
    auto& ed = wave_editor();
    ed.view = {};
    ed.mark = {};
    ed.cursor = {};
    ed.loaded = false;
    ed.song_length_frames = 0;
    ed.song_length_bars = 0.0;
    ed.pool.clear();
    wave_mixer() = {};
    editor_link().play_requested = false;
    editor_link().effects = false;
}

}  // namespace orvix::test

// The WaveEdit control's keys and its timer: the refill of the engine's ring while the
// editor plays, and the autoscroll while the rubber-band frame is dragged beyond an edge.
#include "waveedit/edit_operations.h"
#include "waveedit/editor_engine_link.h"
#include "waveedit/wave_edit_control.h"
#include "waveedit/wave_view.h"

namespace orvix {

bool WaveEdit::on_keydown(base::event& e) {
    const auto& k = base::as<base::keydownevent>(e);
    if (!enabled) return false;
    if (k.character == 1) {
        // Ctrl+A
        wave_select_all();
        update_time_texts(true, true, true);
    } else if (k.key_code == base::key_backspace) {
        wave_delete_marked_points();
    } else if (k.key_code == base::key_delete) {
        // The error code of a cut goes to the event dispatch, which reports it. A cut changes
        // the song's length, and the texts must say so at once, as after the "cut" button.
        if (wave_tracks_marked()) {
            wave_cut();
            update_time_texts(true, true, true);
        } else {
            wave_delete_marked_points();
        }
    } else if (k.key_code == base::key_page_up || k.key_code == base::key_page_down) {
    } else if (k.character == 3) {
        // Ctrl+C, Ctrl+V
        wave_copy_line_range();
    } else if (k.character == 22) {
        wave_paste_line_range();
    }
    return true;
}

bool WaveEdit::on_command(base::event& e) {
    const auto& c = base::as<base::commandevent>(e);
    if (c.command != "timer") return true;
    if (!editor_playing()) editor_link().play_requested = false;
    set("EditorPlay", editor_playing() && editor_play_requested());
    if (editor_play_requested()) {
        edit_ring_refill();
        update_time_texts(true, false, false);
    }
    if (autoscroll_direction.size() < 2) return true;
    const bool forwards = autoscroll_direction[0] == '+';
    if (autoscroll_direction[1] == 'x')
        autoscroll_horizontal_step(forwards);
    else if (autoscroll_direction[1] == 'y')
        autoscroll_vertical_step(forwards);
    return true;
}

void WaveEdit::autoscroll_horizontal_step(bool to_right) {
    frame.erase();
    const wave_rect r = frame.rectangle();
    int step = 0, thumb = 0;
    autoscroll_horizontal(r.left, r.top, r.right, r.bottom, step, thumb, to_right);
    const int delta = to_right ? step : -step;
    set("Xstart", std::to_string(scroll_value("Xstart") + delta));
    set("Xend", std::to_string(scroll_value("Xend") + delta));
    if (to_right) {
        frame.set_rectangle({r.left - thumb, r.top, r.right, r.bottom});
        frame.move_anchor_x(-thumb);
    } else {
        frame.set_rectangle({r.left, r.top, r.right + thumb, r.bottom});
        frame.move_anchor_x(thumb);
    }
    the_wave_view().pending_redraw = true;
    redraw_and_show();
    // The frame now starts at the mark's far end.
    const int anchor_y = frame.anchor_y;
    const wave_mark& mark = wave_editor().mark;
    int x0 = 0;
    if (to_right) {
        x0 = view_x(mark.start);
        frame.set_rectangle({x0, r.top, r.right, r.bottom});
    } else {
        x0 = view_x(mark.end) - 1;
        frame.set_rectangle({r.left, r.top, x0, r.bottom});
    }
    frame.set_anchor(x0, anchor_y);
    frame.redraw();
}

void WaveEdit::autoscroll_vertical_step(bool down) {
    frame.erase();
    const wave_rect r = frame.rectangle();
    int step = 0, shift = 0;
    int anchor_y = frame.anchor_y;
    autoscroll_vertical(r.left, r.top, r.right, r.bottom, step, shift, down, anchor_y);
    frame.anchor_y = anchor_y;
    set("Ystart", std::to_string(scroll_value("Ystart") + step));
    set("Yend", std::to_string(scroll_value("Yend") + step));
    if (down)
        frame.set_rectangle({r.left, r.top - shift, r.right, r.bottom});
    else
        frame.set_rectangle({r.left, r.top, r.right, r.bottom + shift});
    frame.redraw();
    redraw_and_show();
}

}  // namespace orvix

// The WaveEdit control's mouse: the press, the rubber-band drag and the release (with the
// zoom tool and the envelope points), the wheel, the strip left of the view, the resize, and
// the drag and drop events.
#include <algorithm>

#include "gfx/gc.h"
#include "graphics/drag_drop_control.h"
#include "waveedit/edit_view_link.h"
#include "waveedit/editor_engine_link.h"
#include "waveedit/envelope_editing.h"
#include "waveedit/sample_drop.h"
#include "waveedit/wave_edit_control.h"
#include "waveedit/wave_view.h"

namespace orvix {

namespace {

// Presses, drags and releases do nothing while the editor plays or has no file.
bool mouse_idle() { return editor_playing() || !wave_editor().loaded; }

void take_modifier(int modifier) {
    wave_pressing().shift = modifier == base::mouse_shift;
    wave_pressing().ctrl = modifier == base::mouse_ctrl;
}

}  // namespace

bool WaveEdit::on_mousedown(base::event& e) {
    const auto& m = base::as<base::mousedownevent>(e);
    if (mouse_idle()) return true;
    press_left_strip(m.x, m.y);
    if (!hit_test(m.x, m.y)) return true;
    autoscroll_direction.clear();
    take_modifier(m.modifier);
    press_kind = classify_mouse_down(m.x, m.y);
    if (press_kind == 1) {
        if (!capture_mouse()) return false;
        envelope_press(m.x, m.y);
    } else if (press_kind == 2) {
        // A press in the wave area starts a frame (a zoom frame with the zoom tool).
        if (!capture_mouse()) return false;
        if (frame_tool == 1) {
            zoom_press_x = m.x;
            zoom_press_y = m.y;
        }
        frame.begin(m.x, m.y);
        view_mouse_down(m.x, m.y);
    }
    update_time_texts(true, true, true);
    return true;
}

void WaveEdit::press_left_strip(int px, int py) {
    if (!(0 <= px && px < x && y <= py && py < y + height)) return;
    wave_clear_mark();
    const double start = the_wave_view().view_start;
    wave_editor().cursor.position = start;
    wave_editor().cursor.shown = true;
    edit_view::set_cursor(start, true);
    update_time_texts(true, true, false);
    the_wave_view().last_tempo = -1111.0f;
    redraw_and_show();
}

bool WaveEdit::on_mousemove(base::event& e) {
    const auto& m = base::as<base::mousemoveevent>(e);
    if (mouse_idle()) return true;
    const bool inside = x <= m.x && m.x < x + width && y <= m.y && m.y < y + height;
    if (!frame.is_active()) {
        if (!inside) return true;
        take_modifier(m.modifier);
        if (press_kind == 1) envelope_drag(m.x, m.y);
        return true;
    }
    frame.drag_to(m.x, m.y);
    const wave_rect r = frame.rectangle();
    // Beyond an edge the timer scrolls; the last test that holds wins.
    if (inside) {
        autoscroll_direction.clear();
    } else {
        std::string direction;
        if (m.x > x + width) direction = "+x";
        if (m.x < x) direction = "-x";
        if (m.y > y + height) direction = "+y";
        if (m.y < y) direction = "-y";
        if (!direction.empty()) {
            if (m.modifier == base::mouse_ctrl) direction += "a";
            autoscroll_direction = direction;
        }
    }
    frame.erase();
    view_frame_drag(r.left, r.top, r.right, r.bottom, m.x, m.y);
    frame.drag_to(m.x, m.y);
    update_time_texts(true, true, false);
    return true;
}

bool WaveEdit::on_mouseup(base::event& e) {
    const auto& m = base::as<base::mouseupevent>(e);
    set("Marked", wave_tracks_marked() ? "true" : "false");
    if (mouse_idle()) return true;
    take_modifier(m.modifier);
    autoscroll_direction.clear();
    release_mouse();
    if (frame.is_active()) {
        frame.end();
        if (frame_tool == 1) {
            int ys = scroll_value("Ystart"), xs = scroll_value("Xstart");
            frame_zoom(zoom_press_x, zoom_press_y, m.x, m.y, zoom_x, zoom_y, xs, ys);
            set("Xstart", std::to_string(xs));
            set("Ystart", std::to_string(ys));
            show_zoom();
        }
    } else if (press_kind == 1) {
        envelope_release(m.x, m.y);
    }
    press_kind = 0;
    update_time_texts(true, true, true);
    return true;
}

bool WaveEdit::on_mousewheel(base::event& e) {
    const auto& w = base::as<base::mousewheelevent>(e);
    if (!hit_test(w.x, w.y)) return true;
    const wave_view& view = the_wave_view();
    float z = view.last_zoom_x;
    z = w.delta > 0 ? std::min(z + 10.0f, 399.0f) : std::max(z - 10.0f, 0.0f);
    zoom_x = z;
    redraw_view_at(view.x_start, view.x_end, view.x_total, z, true);
    show_zoom();
    return true;
}

bool WaveEdit::on_resize(base::event& e) {
    const auto& r = base::as<base::resizeevent>(e);
    if (enabled && r.flag_b == 1) {
        draw_view();
        copy_to_screen();
    }
    return true;
}

bool WaveEdit::on_drag(base::event& e) {
    const auto& d = base::as<base::dragevent>(e);
    if (!hit_test(d.x, d.y)) return true;
    // The press state is set as for a press; no segment is ever dragged out of the view.
    classify_mouse_down(d.x, d.y);
    return false;
}

bool WaveEdit::on_drop(base::event& e) {
    auto& d = static_cast<drop_request&>(base::as<base::dropevent>(e));
    if (!hit_test(d.x, d.y)) return true;
    // Only the drop itself places a sample, not the records of the drag passing over.
    if (d.dropped && !d.what.empty()) drop_sample_at(d.x, d.y, d.what, true);
    return true;
}

}  // namespace orvix

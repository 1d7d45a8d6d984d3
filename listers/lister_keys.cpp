// The listers' keyboard: Right and Left move the one selected row (the view scrolling by a
// row at its edges), Up and Down ask the player script for the previous or next song,
// PgUp and PgDn scroll by a row, Space plays or stops, Delete, Insert and F2 hand the
// selection to the player command, Apps opens the context menu, F5 reloads.
#include <algorithm>
#include <cstdlib>

#include "core/skin_names.h"
#include "framework/control_manager.h"
#include "graphics/list_view_control.h"
#include "graphics/popup_control.h"
#include "listers/lister_control.h"
#include "core/play_state.h"

namespace orvix {

bool lister_control::on_keydown(base::event& e) {
    if (!enabled) return false;
    if (!ready()) return true;
    const auto& key = base::as<base::keydownevent>(e);
    switch (key.key_code) {
    case base::key_f5:
        run_action("Visible", "reload.0");
        break;
    case base::key_home:
        go_home();
        break;
    case base::key_page_up:
        scroll_up_one();
        break;
    case base::key_page_down:
        scroll_down_one();
        break;
    case base::key_space:
        play_or_stop(key.modifier == base::key_shift);
        break;
    case base::key_delete:
        send_player("Delete", name);
        break;
    case base::key_insert:
        send_player("AddToList", name);
        break;
    case base::key_f2:
        send_player("Rename", name);
        break;
    case base::key_apps:
        open_menu();
        break;
    case base::key_up:
        control_manager::instance().set("Script", skin::PY_Player, "PrevSong", "true");
        break;
    case base::key_down:
        control_manager::instance().set("Script", skin::PY_Player, "NextSong", "true");
        break;
    case base::key_right:
        if (const row_move m = move_row(true); m.row >= 0) {
            run_selection_update();
            // Replaces what the selection update wrote.
            set("AtEnd", m.ys == m.yt - 1 ? "true" : "false");
        }
        break;
    case base::key_left:
        if (move_row(false).row >= 0) run_selection_update();
        break;
    default:
        break;
    }
    return true;
}

void lister_control::go_home() {
    set_view_number("Ystart", 0);
    mark_row(0);
    run_selection_update();
    redraw();
}

void lister_control::scroll_up_one() {
    if (const std::int32_t s = view_number("Ystart"); s > 0) {
        set_view_number("Ystart", s - 1);
        redraw();
    }
}

void lister_control::scroll_down_one() {
    if (view_number("Yend") < view_number("Ytotal")) {
        set_view_number("Ystart", view_number("Ystart") + 1);
        redraw();
    }
}

void lister_control::play_or_stop(bool shift) {
    if (view_selected().empty()) return;
    // The player's own Space (with Shift) always plays; the user's toggles.
    if (!shift && song_playing)
        send_player("Stop", "true");
    else
        send_player("Play", name);
    run_selection_update();
}

void lister_control::open_menu() {
    const std::string sel = view_selected();
    if (sel.empty()) return;
    list_model->go_to_text(sel);
    // A menu that is open already is closed instead of opening a second one.
    if (popup_open) {
        popup_cancelled = true;
        return;
    }
    // At the row's place as the ListView last drew it.
    auto menu = base::make<base::menuevent>();
    menu.x = decimal_value(list_model->get("X"));
    menu.y = decimal_value(list_model->get("Y"));
    on_menu(menu);
}

void lister_control::mark_row(std::int32_t row) {
    list_model->selection.clear();
    list_model->selection.insert(row);
    set_view_number("Selected", row);
    list_model->go_to(static_cast<std::uint32_t>(row));
}

lister_control::row_move lister_control::move_row(bool forward) {
    const row_move m = forward ? next_row() : previous_row();
    if (m.row >= 0) mark_row(m.row);
    return m;
}

bool lister_control::multiple_rows() const { return view && view->get("Selection") == "MultiSelection"; }

void lister_control::select_all() {
    orvix::selection& chosen = list_model->selection;
    chosen.clear();
    chosen.toggle_all();
    range_end = -1;
    const std::int32_t n = list_model->count();
    if (n == 0) return;
    const std::string sel = view_selected();
    if (sel.empty() || decimal_value(sel) < 0 || decimal_value(sel) >= n) set_view_number("Selected", 0);
    run_selection_update();
}

bool lister_control::extend_by_key(bool forward) {
    const std::string sel = view_selected();
    if (sel.empty()) return false;
    const std::int32_t anchor = decimal_value(sel);
    orvix::selection& chosen = list_model->selection;
    // A range that a click or another key changed starts again at "Selected".
    if (range_anchor != anchor || range_end < 0 || !chosen.contains(range_end)) {
        range_anchor = range_end = anchor;
        chosen.insert(anchor);
    }
    const std::int32_t next = range_end + (forward ? 1 : -1);
    if (next < 0 || next >= list_model->count()) return false;
    // Away from the anchor the range takes the row; back towards it, it lets go of its end.
    if (std::abs(next - anchor) > std::abs(range_end - anchor))
        chosen.insert(next);
    else
        chosen.erase(range_end);
    range_end = next;
    const std::int32_t ys = view_number("Ystart"), ye = view_number("Yend");
    if (next < ys) set_view_number("Ystart", next);
    if (next > ye) set_view_number("Ystart", ys + next - ye);
    return true;
}

void lister_control::choose_action_row(const std::string& action) {
    const std::int32_t row = decimal_value(action);
    const orvix::selection& chosen = list_model->selection;
    if (chosen.count() != 1 || !chosen.contains(row)) select_only(row);
    list_model->go_to_text(action);
}

lister_control::row_move lister_control::next_row() {
    row_move m;
    m.ys = view_number("Ystart");
    m.yt = view_number("Ytotal");
    const std::int32_t ye = view_number("Yend");
    const std::int32_t first = list_model->selection.nth(0);
    const bool on_last = first == m.yt - 1 || first == m.yt;
    // Nothing selected: the first row.
    if (first < 0 && m.yt > 0) {
        m.row = 0;
        return m;
    }
    // A selection below the view comes to its top row.
    if (first > ye) {
        m.row = m.ys;
        return m;
    }
    // On the last visible row the view scrolls by one.
    if (first == ye) {
        if (on_last) return m;
        set_view_number("Ystart", ++m.ys);
    }
    // A selection above the view comes to its top row.
    if (on_last) return m;
    m.row = std::max(first + 1, m.ys);
    return m;
}

lister_control::row_move lister_control::previous_row() {
    row_move m;
    m.ys = view_number("Ystart");
    m.yt = view_number("Ytotal");
    const std::int32_t ye = view_number("Yend");
    const std::int32_t first = list_model->selection.nth(0);
    // Nothing selected: the first row.
    if (first < 0 && m.yt > 0) {
        m.row = 0;
        return m;
    }
    // On the top row or above the view: scroll by one, unless no row is above.
    if (first <= m.ys) {
        if (m.ys < 1 || m.ys - 1 >= list_model->count()) return m;
        m.ys = view_number("Ystart") - 1;
        set_view_number("Ystart", m.ys);
    }
    // A selection below the view comes back inside it.
    m.row = std::max(first - 1, m.ys);
    if (m.row > ye) m.row = ye - 1;
    return m;
}

}  // namespace orvix

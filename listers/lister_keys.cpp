// The listers' keyboard, one table for every class. The family's keys: Right and Left move the
// one selected row (the view scrolling by a row at its edges), Up and Down ask the player
// script for the previous or next song, PgUp and PgDn scroll by a row, Space plays or stops,
// Delete, Insert and F2 hand the selection to the player command, Apps opens the context menu,
// F5 reloads. The playlist files and the scripted rows differ where their headers say.
#include <algorithm>
#include <cstdlib>

#include "core/skin_names.h"
#include "framework/control_manager.h"
#include "graphics/list_view_control.h"
#include "graphics/popup_control.h"
#include "core/play_state.h"
#include "listers/lister_control.h"

namespace orvix {

lister_control::key_step lister_control::key_step_for(std::int32_t code, lister_keyboard keyboard) {
    // What each key does in each kind of lister: one row per key, one column per kind (the
    // family, the playlist files, the scripted rows). A null cell: the key does nothing there.
    struct key_row {
        std::int32_t code;
        key_step family, playlist, scripted;
    };
    using L = lister_control;
    static const key_row table[] = {
        {base::key_f5, &L::reload_in_place_key, &L::reload_in_place_key, &L::rebuild_from_script_key},
        // The player's synthetic Home selects the first row before it plays.
        {base::key_home, &L::go_home, nullptr, &L::go_top},
        {base::key_page_up, &L::scroll_up_one, &L::scroll_up_one, &L::scroll_up_one},
        {base::key_page_down, &L::scroll_down_one, &L::scroll_down_one, &L::scroll_down_one},
        {base::key_space, &L::play_or_stop, nullptr, &L::report_selected_row},
        {base::key_delete, &L::send_delete, &L::send_delete, nullptr},
        {base::key_insert, &L::send_add_to_list, &L::send_add_to_list, nullptr},
        {base::key_f2, &L::send_rename, &L::send_rename, nullptr},
        {base::key_apps, &L::open_menu, &L::open_menu, nullptr},
        // Up and Down: the family lets the player script choose the song; a playlist only moves
        // its selection, so that the playlist of an earlier double-click is not opened again.
        {base::key_up, &L::ask_previous_song, &L::show_previous_row, &L::report_previous_row},
        {base::key_down, &L::ask_next_song, &L::show_next_row, &L::report_next_row},
        {base::key_right, &L::select_next, nullptr, &L::report_next_row},
        {base::key_left, &L::select_previous, nullptr, &L::report_previous_row},
    };
    for (const key_row& row : table) {
        if (row.code != code) continue;
        switch (keyboard) {
        case lister_keyboard::family: return row.family;
        case lister_keyboard::playlist: return row.playlist;
        case lister_keyboard::scripted: return row.scripted;
        }
    }
    return nullptr;
}

bool lister_control::on_keydown(base::event& e) {
    if (!enabled) return false;
    if (!ready()) return true;
    const auto& key = base::as<base::keydownevent>(e);
    if (const key_step step = key_step_for(key.key_code, traits.keyboard)) (this->*step)(key);
    return true;
}

void lister_control::reload_in_place_key(const base::keydownevent&) { run_action("Visible", "reload.0"); }

void lister_control::rebuild_from_script_key(const base::keydownevent&) { run_action("Visible", "reload"); }

void lister_control::go_top(const base::keydownevent&) {
    set_view_number("Ystart", 0);
    mark_row(0);
    redraw();
}

void lister_control::go_home(const base::keydownevent&) {
    set_view_number("Ystart", 0);
    mark_row(0);
    run_selection_update();
    redraw();
}

void lister_control::send_delete(const base::keydownevent&) { send_player("Delete", name); }

void lister_control::send_add_to_list(const base::keydownevent&) { send_player("AddToList", name); }

void lister_control::send_rename(const base::keydownevent&) { send_player("Rename", name); }

void lister_control::ask_previous_song(const base::keydownevent&) {
    control_manager::instance().set("Script", skin::PY_Player, "PrevSong", "true");
}

void lister_control::ask_next_song(const base::keydownevent&) {
    control_manager::instance().set("Script", skin::PY_Player, "NextSong", "true");
}

void lister_control::select_next(const base::keydownevent&) {
    if (const row_move m = move_row(true); m.row >= 0) {
        run_selection_update();
        // Replaces what the selection update wrote.
        set("AtEnd", m.ys == m.yt - 1 ? "true" : "false");
    }
}

void lister_control::select_previous(const base::keydownevent&) {
    if (move_row(false).row >= 0) run_selection_update();
}

void lister_control::show_next_row(const base::keydownevent&) {
    if (move_row(true).row >= 0) show_selected_row();
}

void lister_control::show_previous_row(const base::keydownevent&) {
    if (move_row(false).row >= 0) show_selected_row();
}

void lister_control::report_selected_row(const base::keydownevent&) { report_row("Selection", view_selected()); }

void lister_control::report_next_row(const base::keydownevent&) {
    const row_move m = move_row(true);
    if (m.row < 0) return;
    redraw();
    report_row("Selection", std::to_string(m.row));
    set("AtEnd", m.ys == m.yt - 1 ? "true" : "false");
}

void lister_control::report_previous_row(const base::keydownevent&) {
    const row_move m = move_row(false);
    if (m.row < 0) return;
    redraw();
    report_row("Selection", std::to_string(m.row));
    set("AtStart", m.ys == 0 ? "true" : "false");
}

void lister_control::report_row(const std::string& property, const std::string& row) {
    if (row_report) (this->*row_report)(property, row);
}

void lister_control::scroll_up_one(const base::keydownevent&) {
    if (const std::int32_t s = view_number("Ystart"); s > 0) {
        set_view_number("Ystart", s - 1);
        redraw();
    }
}

void lister_control::scroll_down_one(const base::keydownevent&) {
    if (view_number("Yend") < view_number("Ytotal")) {
        set_view_number("Ystart", view_number("Ystart") + 1);
        redraw();
    }
}

void lister_control::play_or_stop(const base::keydownevent& key) {
    if (view_selected().empty()) return;
    // The player's own Space (with Shift) always plays; the user's toggles.
    if (key.modifier != base::key_shift && now_playing().song_playing)
        send_player("Stop", "true");
    else
        send_player("Play", name);
    run_selection_update();
}

void lister_control::open_menu(const base::keydownevent&) {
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

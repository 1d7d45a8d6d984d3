#include "listers/playlist_file_lister.h"

#include <algorithm>
#include <vector>

#include "core/process_values.h"
#include "core/skin_names.h"
#include "framework/class_registry.h"
#include "framework/control_manager.h"
#include "graphics/drag_drop_control.h"
#include "graphics/list_view_control.h"
#include "models/playlist_document.h"
#include "models/playlist_file_model.h"

namespace orvix {

namespace {

control_manager& manager() { return control_manager::instance(); }

// The playing song this class's timer saw last; its own, apart from the other listers'.
std::string playlist_file_timer_song;

std::unique_ptr<model> make_playlist_file_model() { return std::make_unique<playlist_file_model>(false); }

void refill_playlist_file(model& m) { static_cast<playlist_file_model&>(m).refresh(); }

// No folder to fill, no button state and no "Option.LastListerPath": "Fill" is its own.
const lister_traits playlist_file_traits{&make_playlist_file_model, nullptr, &refill_playlist_file, nullptr, "",
                                         &playlist_file_timer_song, lister_keyboard::family};

using file_lister_action = bool (PlaylistFileLister::*)(const std::string&, const std::string&);

const std::pair<const char*, file_lister_action> playlist_file_actions[] = {
    {"Visible", &PlaylistFileLister::Visible},
    {"Engine", &PlaylistFileLister::Engine},
    {"Fill", &PlaylistFileLister::Fill},
    {"Burn", &PlaylistFileLister::Burn},
    {"DragDrop", &PlaylistFileLister::DragDrop},
    {"Selection", &PlaylistFileLister::Selection},
    {"Model", &PlaylistFileLister::Model},
    {"SetFadeTyp", &PlaylistFileLister::SetFadeTyp},
    {"SetFadeTime", &PlaylistFileLister::SetFadeTime},
    {"SavePosition", &PlaylistFileLister::SavePosition},
    {"LoadPosition", &PlaylistFileLister::LoadPosition},
};

// Ctrl+A as the keyboard types it.
constexpr unsigned char select_all_character = 1;

bool starts_with(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

PlaylistFileLister::PlaylistFileLister() : lister_control(playlist_file_traits) {
    for (const auto& [property, handler] : playlist_file_actions) bind(property, handler);
    set_handler(base::type_of<base::mousedownevent>(), &PlaylistFileLister::on_mousedown);
    set_handler(base::type_of<base::dragevent>(), &PlaylistFileLister::on_drag);
    set_handler(base::type_of<base::dropevent>(), &PlaylistFileLister::on_drop);
    set_handler(base::type_of<base::keydownevent>(), &PlaylistFileLister::on_keydown);
    set_handler(base::type_of<base::fokusevent>(), &PlaylistFileLister::on_fokus);
    set_handler(base::type_of<base::commandevent>(), &PlaylistFileLister::on_command);
    set_handler(base::type_of<base::mousewheelevent>(), &PlaylistFileLister::on_mousewheel);
    selection_update = static_cast<void (lister_control::*)()>(&PlaylistFileLister::selection_changed);
}

playlist_file_model& PlaylistFileLister::rows() { return static_cast<playlist_file_model&>(*list_model); }

void PlaylistFileLister::show_time_list() {
    // The display is optional and never created here.
    if (!manager().find_control(skin::BM_TimeList)) return;
    manager().set("Bitmap", skin::BM_TimeList, "Text.Color", "0x000000");
    manager().set("Bitmap", skin::BM_TimeList, "SetText", playlist_total_time);
}

void PlaylistFileLister::selection_changed() {
    if (!announce_selection()) return;
    attach();
    show_time_list();
    redraw();
}

// --- actions --------------------------------------------------------------------------------

bool PlaylistFileLister::Visible(const std::string&, const std::string& value) {
    if (!ready()) return true;
    if (value == "true") {
        show_time_list();
        manager().set(view_typ, view_name, "Visible", "true");
    }
    if (value == "reload.0") {
        relist_in_place();
        show_time_list();
        redraw();
    }
    if (starts_with(value, "Model") && value.find('.') != std::string::npos) set_int("ViewValue", list_model->count());
    return true;
}

bool PlaylistFileLister::Fill(const std::string&, const std::string& value) {
    if (!ready()) return true;
    // The list may stay as it was: the user can cancel at the question.
    list_model->selection.clear();
    rows().confirm_leave_playlist(value);
    reset_scroll();
    attach();
    show_time_list();
    redraw();
    return true;
}

bool PlaylistFileLister::Burn(const std::string&, const std::string& value) {
    if (!ready()) return true;
    // Every row selected.
    orvix::selection& chosen = list_model->selection;
    chosen.init(list_model.get());
    chosen.clear();
    chosen.toggle_all();
    view->set("Selected", "0");
    list_model->go_to(0);
    manager().set("Window", get("Window"), "SetFokus", name);
    selection_changed();
    // The burn command reads the whole list from us as its caller.
    send("PlayerCommand.PC_PlayerCommand.Burn", value);
    chosen.clear();
    redraw();
    return true;
}

bool PlaylistFileLister::DragDrop(const std::string& property, const std::string& value) {
    // As a drop target the list names the folder chosen in the playlist tree.
    if (value == "FullPath") {
        set(property, call_own_typ(skin::C_Playlist, "DragDrop", "FullPath"));
        return true;
    }
    return lister_control::DragDrop(property, value);
}

void PlaylistFileLister::set_fade_of_selection(void (*set_fade)(const std::vector<int>&, int),
                                               const std::string& value) {
    if (!ready()) return;
    // Rows outside the list are skipped.
    const std::vector<int> done = selected_rows();
    set_fade(done, decimal_value(value));
    // One redraw on the screen for the whole change.
    screen_updates_off = true;
    run_action("Visible", "reload.0");
    list_model->selection.clear();
    for (int row : done) list_model->selection.insert(row);
    screen_updates_off = false;
    redraw();
}

bool PlaylistFileLister::SetFadeTyp(const std::string&, const std::string& value) {
    set_fade_of_selection(&playlist_set_fade_types, value);
    return true;
}

bool PlaylistFileLister::SetFadeTime(const std::string&, const std::string& value) {
    set_fade_of_selection(&playlist_set_fade_times, value);
    return true;
}

bool PlaylistFileLister::LoadPosition(const std::string& property, const std::string& value) {
    lister_control::LoadPosition(property, value);
    redraw();
    return true;
}

// --- events ---------------------------------------------------------------------------------

bool PlaylistFileLister::on_mousedown(base::event& e) {
    if (!select_by_press(e)) return true;
    // A double-click updates the selection first, then plays.
    const std::string action = view_action();
    if (!action.empty()) {
        choose_action_row(action);
        selection_changed();
        send_player("PlaySong", "true");
        return true;
    }
    show_selected_row();
    return true;
}

bool PlaylistFileLister::on_keydown(base::event& e) {
    const auto& key = base::as<base::keydownevent>(e);
    // Insert adds nothing here: these rows are the playlist already.
    if (key.key_code == base::key_insert) return enabled;
    if (!enabled || !ready() || !multiple_rows()) return lister_control::on_keydown(e);
    if (key.key_code == 0 && key.character == select_all_character) {
        select_all();
        return true;
    }
    const bool right = key.key_code == base::key_right, left = key.key_code == base::key_left;
    if (key.modifier == base::key_shift && (right || left)) {
        if (extend_by_key(right)) selection_changed();
        return true;
    }
    return lister_control::on_keydown(e);
}

bool PlaylistFileLister::on_drop(base::event& e) {
    if (click_released(e)) return true;
    auto& d = static_cast<drop_request&>(base::as<base::dropevent>(e));
    if (!over_view(d.x, d.y)) return true;
    const std::int32_t boundary = view->row_at(d.x, d.y, 1);
    // Rows of this list dragged here.
    if (d.name == name) {
        if (d.dragging || !d.moved) return true;
        move_dropped_rows(boundary);
        return true;
    }
    // From another control: the command that the drop runs reads the insertion row.
    if (d.dragging) return true;
    d.typ = typ;
    d.name = name;
    set_int("InsertAt", boundary);
    d.command = get("DropCommand");
    return true;
}

std::vector<int> PlaylistFileLister::selected_rows() {
    std::vector<int> rows;
    const std::int32_t count = list_model->count();
    const auto& chosen = list_model->selection.indices;
    for (auto at = chosen.lower_bound(0); at != chosen.end() && *at < count; ++at) rows.push_back(*at);
    return rows;
}

void PlaylistFileLister::move_dropped_rows(std::int32_t boundary) {
    const std::vector<int> from = selected_rows();
    if (from.empty()) return;
    const std::int32_t b = std::clamp<std::int32_t>(boundary, 0, list_model->count());
    // One unbroken run dropped on its own place or its own rows stays where it is.
    const bool one_run = from.back() - from.front() + 1 == static_cast<int>(from.size());
    if (one_run && b >= from.front() && b <= from.back() + 1) return;
    run_action("SavePosition", "FullPath");
    // The entries keep their fade and title.
    const playlist_moved moved = playlist_move_entries(from, b);
    list_model->selection.clear();
    rows().refresh();
    reset_scroll();
    attach();
    // The moved entries stay selected at their new place.
    for (int k = 0; k < moved.rows; ++k) list_model->selection.insert(moved.first_row + k);
    show_time_list();
    run_action("LoadPosition", "FullPath");
    // Rows dropped on the top edge of the view land above the entry that stays at the top:
    // the view starts at them instead.
    if (moved.rows > 0 && moved.first_row < view_number("Ystart")) {
        set_view_number("Ystart", moved.first_row);
        redraw();
    }
    if (control* fade = manager().find_control(skin::PY_FadeSzene)) fade->activate("ShowFade", "0");
}

}  // namespace orvix

ORVIX_REGISTER_CONTROL_CLASS("PlaylistFileLister", orvix::PlaylistFileLister);

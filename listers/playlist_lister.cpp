/*
 * Lists the playlist files of one folder through a playlist tree model and hands a chosen playlist
 * to the file lister. The constructor binds the named actions from the table and the event
 * handlers, and routes the base class's selection updates to selection_changed. A press selects a
 * row. A double-click then moves the model to that row, reports its name to the "Update" target
 * and writes the row's full path to "C_PlaylistFileLister" as "Fill".
 */
#include "listers/playlist_lister.h"

#include "core/skin_names.h"
#include "framework/class_registry.h"
#include "framework/control_manager.h"
#include "graphics/list_view_control.h"
#include "models/folder_tree_model.h"

namespace orvix {

namespace {

control_manager& manager() { return control_manager::instance(); }

std::unique_ptr<model> make_playlist_tree_model() { return std::make_unique<playlist_tree_model>(false); }

void fill_playlists(model& m, const std::string& path) { static_cast<playlist_tree_model&>(m).fill_folder(path); }

void refill_playlists(model& m) { static_cast<playlist_tree_model&>(m).refresh(); }

// No timer: the playing song is never one of these rows.
const lister_traits playlist_traits{&make_playlist_tree_model, &fill_playlists, &refill_playlists, "Playlist", "2",
                                    nullptr, lister_keyboard::playlist};

using playlist_lister_action = bool (PlaylistLister::*)(const std::string&, const std::string&);

// Each name is bound by the constructor to its member handler; names missing here, such as "Goto",
// are not bound by this class.
const std::pair<const char*, playlist_lister_action> playlist_actions[] = {
    {"Visible", &PlaylistLister::Visible},
    {"Engine", &PlaylistLister::Engine},
    {"Fill", &PlaylistLister::Fill},
    {"DragDrop", &PlaylistLister::DragDrop},
    {"Selection", &PlaylistLister::Selection},
    {"Model", &PlaylistLister::Model},
    {"SavePosition", &PlaylistLister::SavePosition},
    {"LoadPosition", &PlaylistLister::LoadPosition},
};

}  // namespace

PlaylistLister::PlaylistLister() : lister_control(playlist_traits) {
    for (const auto& [property, handler] : playlist_actions) bind(property, handler);
    set_handler(base::type_of<base::mousedownevent>(), &PlaylistLister::on_mousedown);
    set_handler(base::type_of<base::dragevent>(), &PlaylistLister::on_drag);
    set_handler(base::type_of<base::dropevent>(), &PlaylistLister::on_drop);
    // No key handler of its own: the family's handler runs with the keyboard column chosen in the
    // traits.
    set_handler(base::type_of<base::keydownevent>(), &lister_control::on_keydown);
    set_handler(base::type_of<base::fokusevent>(), &PlaylistLister::on_fokus);
    set_handler(base::type_of<base::mousewheelevent>(), &PlaylistLister::on_mousewheel);
    // Base-class steps that change the selection call this class's version through this pointer.
    selection_update = static_cast<void (lister_control::*)()>(&PlaylistLister::selection_changed);
}

// --- actions --------------------------------------------------------------------------------

bool PlaylistLister::Visible(const std::string&, const std::string& value) {
    // Handled before the ready() check, so the button state is set even before a model and view
    // exist.
    if (value == "enable") {
        set_if_declared("Button", skin::B_MusicFiles, "State", traits.button_state);
        return true;
    }
    if (!ready()) return true;
    if (value == "true") manager().set(view_typ, view_name, "Visible", "true");
    else if (value == "reload.0") reload_in_place();
    return true;
}

bool PlaylistLister::Fill(const std::string&, const std::string& value) {
    // Redraws only when fill_list reports a filled list.
    if (fill_list(value)) redraw();
    return true;
}

bool PlaylistLister::DragDrop(const std::string& property, const std::string& value) {
    // As a drop target the list names the folder chosen in the playlist tree.
    if (value == "FullPath") {
        set(property, call_own_typ(skin::C_Playlist, "DragDrop", "FullPath"));
        return true;
    }
    // Without a model the property is left unchanged.
    if (!list_model) return true;
    set(property, selection_answer(value, false));
    return true;
}

// --- events ---------------------------------------------------------------------------------

bool PlaylistLister::on_mousedown(base::event& e) {
    // No "PlaySong": a playlist is opened, not played.
    if (select_by_press(e)) selection_changed();
    return true;
}

void PlaylistLister::selection_changed() {
    if (!ready()) return;
    const std::string action = view_action();
    if (!action.empty()) {
        // Moves the model's cursor to the double-clicked row, so "Name", attach() and full_path
        // below all refer to that row.
        list_model->go_to_text(action);
        const std::string update = get("Update");
        // "Update" is optional; when it is empty nothing is sent.
        if (!update.empty()) send(update, list_model->get("Name"));
        attach();
        const std::string file = static_cast<playlist_tree_model&>(*list_model).full_path(action);
        manager().set("PlaylistFileLister", skin::C_PlaylistFileLister, "Fill", file);
        redraw();
        return;
    }
    // A single click only shows the new selection.
    show_selected_row();
}

}  // namespace orvix

ORVIX_REGISTER_CONTROL_CLASS("PlaylistLister", orvix::PlaylistLister);

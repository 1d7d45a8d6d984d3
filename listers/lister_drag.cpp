// The listers' drag and drop and their selection queries. A drag that starts on the rows
// carries the selected row; a drop from another control takes the lister's "DropCommand",
// and rows dragged out of the current playlist are removed from it instead. Commands learn
// the dragged or selected entries by asking "DragDrop" or "Selection".
#include "core/skin_names.h"
#include "framework/control_manager.h"
#include "graphics/drag_drop_control.h"
#include "graphics/list_view_control.h"
#include "listers/lister_control.h"

namespace orvix {

namespace {

// The DragDrop control is the only builder of drag and drop records.
drag_request& drag_of(base::event& e) { return static_cast<drag_request&>(base::as<base::dragevent>(e)); }
drop_request& drop_of(base::event& e) { return static_cast<drop_request&>(base::as<base::dropevent>(e)); }

}  // namespace

bool lister_control::offer_drag(base::event& e, bool multi_icon) {
    drag_request& g = drag_of(e);
    // With nothing selected no drag starts here.
    if (!over_view(g.x, g.y)) return false;
    const std::string sel = view_selected();
    if (sel.empty()) return false;
    list_model->go_to_text(sel);
    // Commands ask "DragDrop" for every dragged entry; only the row travels.
    g.source_typ = typ;
    g.source_name = name;
    g.source_what = sel;
    g.icon = multi_icon && list_model->selection.count() > 1 ? std::string(skin::BM_MULTI) : list_model->icon();
    return true;
}

bool lister_control::on_drag(base::event& e) {
    offer_drag(e, true);
    return true;
}

bool lister_control::click_released(base::event& e) {
    const drop_request& d = drop_of(e);
    if (d.name != name || d.dragging || d.moved) return false;
    if (view && view->choose_pressed_row()) show_selected_row();
    return true;
}

bool lister_control::on_drop(base::event& e) {
    if (click_released(e)) return true;
    drop_request& d = drop_of(e);
    // No answer to a moving pointer, nor to our own rows.
    if (!over_view(d.x, d.y)) return true;
    if (d.name == name || d.dragging) return true;
    // Rows dragged out of the current playlist leave it; no drop command runs.
    if (d.typ == "PlaylistFileLister") {
        send_player("Delete", skin::C_PlaylistFileLister);
        return true;
    }
    d.typ = typ;
    d.name = name;
    d.command = get("DropCommand");
    return true;
}

std::string lister_control::selection_answer(const std::string& query, bool with_selection_nr) {
    std::string key, argument;
    split_name_rest(query, key, argument);
    const orvix::selection& chosen = list_model->selection;
    if (key == "Count") return std::to_string(chosen.count());
    // The folder the lister shows does not depend on a chosen row.
    if (key == "Current") return list_model->get(key);
    const auto k = static_cast<std::uint32_t>(decimal_value(argument));
    if (with_selection_nr && key == "SelectionNr") return std::to_string(chosen.nth(k));
    // Past the selection there is no entry: the cursor would answer for whatever it stood on.
    if (k >= static_cast<std::uint32_t>(chosen.count())) return "";
    list_model->go_to(static_cast<std::uint32_t>(chosen.nth(k)));
    return list_model->get(key);
}

bool lister_control::DragDrop(const std::string& property, const std::string& value) {
    if (!list_model) return true;
    // A trigger declared on the answer fires.
    set(property, selection_answer(value));
    return true;
}

bool lister_control::Selection(const std::string& property, const std::string& value) {
    run_action("DragDrop", value);
    set(property, get("DragDrop"));
    return true;
}

}  // namespace orvix

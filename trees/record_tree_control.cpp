/*
 * Implements RecordTree: its property actions, its mouse, key and command handlers, and the steps
 * they share. Each handler works on the owned record model through its cursor. It then hands the
 * model to the ListView again with attach() and asks for a redraw, because the view draws through
 * that pointer. Ticking writes both TreeNodeStatus and TreeNodeIcon of the current row. The
 * selection holds row numbers: Start fills it from the ticked rows, and arrow keys and clicks
 * replace it. Most handlers do nothing until ready(), which holds once "Engine" = "new" has found
 * a ListView.
 */
#include "trees/record_tree_control.h"

#include <algorithm>

#include "core/skin_names.h"
#include "framework/class_registry.h"
#include "framework/control_manager.h"
#include "graphics/list_view_control.h"

namespace orvix {

namespace {

control_manager& manager() { return control_manager::instance(); }

using tree_action = bool (RecordTree::*)(const std::string&, const std::string&);

const std::pair<const char*, tree_action> record_tree_actions[] = {
    {"Visible", &RecordTree::Visible}, {"Engine", &RecordTree::Engine}, {"DragDrop", &RecordTree::DragDrop},
    {"Start", &RecordTree::Start},     {"Model", &RecordTree::Model},   {"Selection", &RecordTree::Selection},
};

}  // namespace

RecordTree::RecordTree() {
    for (const auto& [property, handler] : record_tree_actions) bind(property, handler);
    set_handler(base::type_of<base::mousedownevent>(), &RecordTree::on_mousedown);
    set_handler(base::type_of<base::keydownevent>(), &RecordTree::on_keydown);
    set_handler(base::type_of<base::commandevent>(), &RecordTree::on_command);
    tick_need = &control::no_tick_work;
}

// --- shared steps ---------------------------------------------------------------------------

void RecordTree::attach() {
    if (view) view->model = tree_model.get();
}

void RecordTree::detach() {
    // Only a view that is still drawing this model loses its pointer, so a view already showing
    // another model keeps it.
    if (view && tree_model && view->model == tree_model.get()) view->model = nullptr;
}

void RecordTree::redraw() { manager().set(view_typ, view_name, "Visible", "screenupdate"); }

void RecordTree::tick() {
    tree_model->set("TreeNodeStatus", "Checked");
    tree_model->set("TreeNodeIcon", skin::BM_CHECKED);
}

void RecordTree::untick() {
    tree_model->set("TreeNodeStatus", "Unchecked");
    tree_model->set("TreeNodeIcon", skin::BM_UNCHECKED);
}

void RecordTree::set_all_tracks(bool checked) {
    // go_to(1) fails with fewer than two rows, so a tree holding only the drive row, or nothing at
    // all, is left as it is.
    if (!tree_model->go_to(1)) return;
    for (; !tree_model->at_end(); tree_model->next()) checked ? tick() : untick();
}

void RecordTree::check_all() {
    if (tree_model) set_all_tracks(true);
}

std::int32_t RecordTree::view_number(const char* property) const {
    return view ? decimal_value(view->get(property)) : 0;
}

void RecordTree::send_player(const std::string& property) {
    manager().set("PlayerCommand", skin::PC_PlayerCommand, property, name);
}

// Uses view and tree_model unchecked, so callers make sure of ready() first. The drive row is
// opened before check_all() so that the track rows exist to be ticked.
void RecordTree::rebuild() {
    tree_model->selection.clear();
    tree_model->make_root();
    if (tree_model->go_to(0)) tree_model->expand("TreeNodeStatus");
    check_all();
    view->reset_scroll();
    attach();
    redraw();
}

// --- actions --------------------------------------------------------------------------------

bool RecordTree::Visible(const std::string&, const std::string& value) {
    if ((value == "true" || value == "enable") && ready()) rebuild();
    return true;
}

bool RecordTree::Engine(const std::string&, const std::string& value) {
    if (value == "new") {
        detach();
        // Assigning the new model destroys the old one, which is why detach() runs first.
        tree_model = std::make_unique<record_model>(true);
        if (tree_model->go_to(0)) tree_model->expand("TreeNodeStatus");
        check_all();
        tree_model->focused = true;
        // Anything but a ListView leaves the tree without rows: it then does nothing.
        view = ListView::serve(*this, tree_model.get(), view_typ, view_name);
    } else if (value == "delete") {
        detach();
        tree_model.reset();
    }
    return true;
}

bool RecordTree::Start(const std::string&, const std::string&) {
    if (!ready()) return false;
    tree_model->selection.clear();
    if (!tree_model->go_to(0)) return false;
    // The ticked rows become the selection.
    std::int32_t row = 0;
    // row counts alongside the cursor from first(), so each inserted number is that entry's
    // position, with row 0 being the drive.
    for (tree_model->first(); !tree_model->at_end(); tree_model->next(), ++row)
        if (tree_model->get("TreeNodeStatus") == "Checked") tree_model->selection.insert(row);
    // With no ticked row nothing is sent, and the action answers false.
    if (tree_model->selection.count() == 0) return false;
    send_player("Grab");
    return true;
}

std::string RecordTree::selection_answer(const std::string& query) {
    std::string key = query, index;
    split_name_rest(query, key, index);
    if (key == "Count") return int_to_string(tree_model->selection.count());
    // A k past the selection names no row: the answer is empty.
    const std::int32_t row = tree_model->selection.nth(static_cast<std::uint32_t>(std::max(0, read_decimal(index))));
    if (row < 0 || !tree_model->go_to(static_cast<std::uint32_t>(row))) return {};
    return tree_model->get(key);
}

bool RecordTree::DragDrop(const std::string& property, const std::string& value) {
    if (tree_model) set(property, selection_answer(value));
    return true;
}

bool RecordTree::Selection(const std::string& property, const std::string& value) {
    if (!tree_model) return true;
    // The answer passes through this control's own "DragDrop" property, which keeps that value
    // afterwards, and is then copied to `property`.
    DragDrop("DragDrop", value);
    set(property, get("DragDrop"));
    return true;
}

bool RecordTree::Model(const std::string& property, const std::string& value) {
    if (!tree_model) return true;
    std::string key = value, index;
    split_name_rest(value, key, index);
    if (key == "Count") {
        set(property, int_to_string(tree_model->count()));
        return true;
    }
    // A number that names no row answers empty.
    set(property, tree_model->go_to_text(index) ? tree_model->get(key) : std::string());
    return true;
}

// --- events ---------------------------------------------------------------------------------

bool RecordTree::on_command(base::event& e) {
    if (!ready()) return true;
    const std::string& command = base::as<base::commandevent>(e).command;
    // A removed CD empties the tree without opening the drive row or ticking anything; a changed
    // CD goes through the steps of rebuild().
    if (command == "cdremoved") {
        tree_model->selection.clear();
        tree_model->make_root();
        view->reset_scroll();
        attach();
        redraw();
    } else if (command == "cdchanged") {
        tree_model->selection.clear();
        tree_model->make_root();
        if (tree_model->go_to(0)) tree_model->expand("TreeNodeStatus");
        view->reset_scroll();
        attach();
        check_all();
        redraw();
    }
    return true;
}

bool RecordTree::on_mousedown(base::event& e) {
    auto& click = base::as<base::mousedownevent>(e);
    // Clicks outside the view are ignored. mouse_select runs before "TreeNodeAction" and
    // "Selected" are read back from the view.
    if (!ready() || !view->hit_test(click.x, click.y)) return true;
    view->mouse_select(click);
    // A click on a track's check box flips it; on the drive's own icon it only redraws.
    const std::string node_action = view->get("TreeNodeAction");
    if (!node_action.empty()) {
        tree_model->go_to_text(node_action);
        const std::string status = tree_model->get("TreeNodeStatus");
        // A row without a status, such as a number naming no row (the cursor then sits at the
        // end), falls through to the plain selection handling below.
        if (!status.empty()) {
            if (status == "Checked")
                untick();
            else if (status == "Unchecked")
                tick();
            attach();
            redraw();
            return true;
        }
    }
    const std::string selected = view->get("Selected");
    if (click.double_click) {
        // The player plays the first chosen row: the track under the pointer alone, whatever
        // a grab or the first click left chosen.
        if (!selected.empty() && selected != "0") {
            tree_model->selection.clear();
            tree_model->selection.insert(read_decimal(selected));
        }
        // Play is sent on every double click, even when no track row is selected.
        send_player("Play");
    }
    if (selected.empty()) return true;
    // The drive row: untick all when any track is ticked, else tick all.
    if (selected == "0") {
        bool any_checked = false;
        // The scan stops at the first ticked track. Example: tracks Unchecked, Checked, Unchecked
        // give any_checked true, so all tracks are unticked; if all are Unchecked, all get ticked.
        if (tree_model->go_to(1))
            for (; !tree_model->at_end() && !any_checked; tree_model->next())
                any_checked = tree_model->get("TreeNodeStatus") == "Checked";
        set_all_tracks(!any_checked);
        redraw();
        tree_model->selection.clear();
        return true;
    }
    // A track row only moves the cursor there; a number naming no row changes nothing.
    if (!tree_model->go_to_text(selected)) return true;
    attach();
    redraw();
    return true;
}

void RecordTree::toggle_selected() {
    const std::string selected = view->get("Selected");
    // Only a track row flips; the drive row and rows that do not exist stay as they are.
    if (!selected.empty() && read_decimal(selected) > 0 && tree_model->go_to_text(selected)) {
        if (tree_model->get("TreeNodeStatus") == "Checked")
            untick();
        else
            tick();
    }
    redraw();
}

std::int32_t RecordTree::row_below() {
    // Example with view rows 0 to 9 of 20 (ys 0, ye 9, yt 20): selected 4 gives 5; selected 9
    // scrolls Ystart to 1 and gives 10; selected 12, below the view, jumps back to 0; selected 19,
    // the last row, gives -1.
    const std::int32_t ys = view_number("Ystart"), ye = view_number("Yend"), yt = view_number("Ytotal");
    // With nothing selected: the row at the lower edge, which is the last row when the
    // whole list fits in the view.
    if (tree_model->selection.count() == 0) return yt > 0 ? std::min(ye, yt - 1) : -1;
    const std::int32_t s = tree_model->selection.nth(0);
    if (s > ye) return ys;
    if (s == yt - 1 || s == yt) return -1;
    if (s == ye) {
        view->set_int("Ystart", ys + 1);
        return s + 1;
    }
    return std::max(s + 1, ys);
}

std::int32_t RecordTree::row_above() {
    const std::int32_t ys = view_number("Ystart"), ye = view_number("Yend"), yt = view_number("Ytotal");
    // Example with ys 3 and ye 12: selected 8 gives 7; selected 3 scrolls Ystart to 2 and gives 2;
    // with ys 0 and selected 0, nothing moves. A selection below the view, such as 15, lands on ye
    // - 1, here 11.
    if (tree_model->selection.count() == 0) return yt > 0 ? std::min(ye, yt - 1) : -1;
    // At the top of the view the view first moves up one row, when there is one.
    const std::int32_t s = tree_model->selection.nth(0);
    std::int32_t lo = ys;
    if (s <= ys) {
        if (ys < 1 || !tree_model->go_to(static_cast<std::uint32_t>(ys - 1))) return -1;
        view->set_int("Ystart", ys - 1);
        lo = ys - 1;
    }
    std::int32_t row = std::max(s - 1, lo);
    if (row > ye) row = ye - 1;
    return row;
}

void RecordTree::move_to(std::int32_t row, bool play) {
    tree_model->selection.clear();
    tree_model->selection.insert(row);
    // The view's "Selected" and the model cursor follow the new selection, so the next get reads
    // the new row.
    view->set_int("Selected", row);
    tree_model->go_to(static_cast<std::uint32_t>(row));
    if (play && row != 0) send_player("Play");
    redraw();
}

bool RecordTree::on_keydown(base::event& e) {
    const auto& key = base::as<base::keydownevent>(e);
    if (!enabled || !ready()) return true;
    if (key.character == 1) {  // Ctrl+A
        check_all();
        redraw();
        return true;
    }
    switch (key.key_code) {
        case base::key_space: toggle_selected(); break;
        case base::key_f5: rebuild(); break;
        // Page Up and Page Down scroll the view by one row and leave the selection alone; Page
        // Down acts only while Yend is below Ytotal.
        case base::key_page_up: {
            const std::int32_t ys = view_number("Ystart");
            if (ys > 0) {
                view->set_int("Ystart", ys - 1);
                redraw();
            }
            break;
        }
        case base::key_page_down:
            if (view_number("Yend") < view_number("Ytotal")) {
                view->set_int("Ystart", view_number("Ystart") + 1);
                redraw();
            }
            break;
        // Down and Up also play the row they reach; Right and Left only select it.
        case base::key_down:
        case base::key_right: {
            const std::int32_t row = row_below();
            if (row >= 0) move_to(row, key.key_code == base::key_down);
            break;
        }
        case base::key_up:
        case base::key_left: {
            const std::int32_t row = row_above();
            if (row >= 0) move_to(row, key.key_code == base::key_up);
            break;
        }
        default: break;
    }
    return true;
}

}  // namespace orvix

// Makes the class creatable under the name "RecordTree".
ORVIX_REGISTER_CONTROL_CLASS("RecordTree", orvix::RecordTree);

// The list view's mouse selection and row hit test: both work on the row geometry of the
// last draw ("Ystart", row_height, row_gap) and on the current model.
#include "graphics/bitmap_control.h"
#include "graphics/list_view_control.h"

namespace orvix {

std::int32_t ListView::row_at(std::int32_t, std::int32_t py, std::int32_t boundary) {
    const std::int32_t ys = get_decimal("Ystart");
    const std::int32_t dy = py - y;
    if (row_height == 0) return ys + dy;
    return ys + ((row_height / 2) * boundary + dy) / (row_height + row_gap);
}

bool ListView::mouse_select(base::event& e) {
    const auto& click = base::as<base::mousedownevent>(e);
    const std::int32_t ys = get_decimal("Ystart");
    const std::int32_t dx = click.x - x, dy = click.y - y;
    set("Action", "");
    set("TreeNodeAction", "");
    pressed_in_selection = -1;
    // The owners set a model before they forward clicks; without one a click changes nothing.
    if (!model) return row_height != 0;
    if (row_height == 0) {
        model->selection.clear();
        set("Selected", "");
        return false;
    }
    // A start the model cannot go to counts as a click below the entries, a point above
    // the view as one beside them.
    const std::int32_t k = dy / (row_height + row_gap);
    if (k < 0 || !model->go_to(static_cast<std::uint32_t>(ys))) return true;
    for (std::int32_t step = 0; step < k && !model->at_end(); ++step) model->next();
    if (model->at_end()) return true;
    const std::int32_t index = ys + k;
    // The tree-node icon.
    if (!model->get("TreeNodeIcon").empty()) {
        const int t = decimal_value(model->get("X")) - 3 - x;
        const Bitmap* icon = icon_control(model->icon());
        const int icon_width = icon ? icon->width : 0;
        const int left = t - 2 * icon_width;
        if (dx < left) return true;
        if (left < dx && dx <= t - icon_width) {
            set_int("TreeNodeAction", index);
            Visible("Visible", "screenupdate");
            return true;
        }
    }
    // The first click of a double click has already selected the entry.
    if (click.double_click == 1) {
        set_int("Selected", index);
        set_int("Action", index);
        return true;
    }
    const bool multiple = get("Selection") == "MultiSelection";
    if (multiple && click.modifier == base::mouse_shift) {
        model->selection.extend_to(index);
        set("MultiSelected", "true");
        Visible("Visible", "screenupdate");
        return true;
    }
    if (multiple && click.modifier == base::mouse_ctrl) {
        model->selection.toggle(index);
        set("MultiSelected", "true");
        Visible("Visible", "screenupdate");
        return true;
    }
    // A plain press on one of several chosen rows keeps them for a drag; released without
    // one, it chooses that row alone.
    if (model->selection.contains(index)) {
        if (multiple && model->selection.count() > 1) pressed_in_selection = index;
        return true;
    }
    model->selection.clear();
    model->selection.insert(index);
    set_int("Selected", index);
    Visible("Visible", "screenupdate");
    return true;
}

bool ListView::choose_pressed_row() {
    const std::int32_t row = pressed_in_selection;
    pressed_in_selection = -1;
    if (row < 0 || !model) return false;
    model->selection.clear();
    model->selection.insert(row);
    set_int("Selected", row);
    Visible("Visible", "screenupdate");
    return true;
}

}  // namespace orvix

// The tree controls' pointer, focus and wheel events: a click opens or closes a folder or
// selects an entry and fills the lister; the focus decides whether the selected rows shine;
// the wheel scrolls the list view.
#include "trees/tree_control.h"

#include <algorithm>
#include <cstdlib>

#include "framework/control_manager.h"
#include "graphics/list_view_control.h"
#include "models/folder_tree_model.h"

namespace orvix {

bool tree_control::on_mousedown(base::event& e) {
    if (!ready()) return true;
    auto& click = base::as<base::mousedownevent>(e);
    if (!view->hit_test(click.x, click.y)) return true;
    view->mouse_select(click);
    // A click on a tree-node icon, or a double click on a row, opens or closes.
    std::string action = get_property(view_typ, view_name, "TreeNodeAction");
    const bool opening = !action.empty() || click.double_click == 1;
    if (opening && action.empty()) action = view_selected();
    // A double click with no row named anywhere (below the rows, nothing selected yet)
    // does nothing rather than open the first entry.
    if (opening && action.empty()) return true;
    if (opening) {
        model->go_to_text(action);
        const std::int32_t before = model->count();
        const std::string status = model->get("TreeNodeStatus");
        if (!status.empty()) {
            if (status == "Plus")
                expand("TreeNodeStatus");
            else if (status == "Minus")
                collapse("TreeNodeStatus");
            expand("ShowStatus");
            if (traits.opening_fills_lister && model->selection.count() > 0) {
                fill_lister(entry_path(model->selection.nth(0)));
                if (traits.keeps_lister_index) lister_index = action;
            }
            // Bring the opened children into view, never moving the clicked row above the top.
            reattach();
            const std::int32_t added = model->count() - before;
            const std::int32_t s = view_number("Ystart"), n = view_number("Yend");
            if (added > 0) {
                const std::int32_t r = view->row_at(click.x, click.y, 0);
                if (r + added > n) view->set_int("Ystart", s + std::min(added, r - s));
            }
            redraw();
            return true;
        }
    }
    // A plain click (also below the last row: the previous selection again).
    const std::string sel = view_selected();
    if (sel.empty()) return true;
    if (!model->go_to_text(sel)) return false;
    if (archive) archive->prune_selection();
    expand("ShowStatus");
    const std::string update = get("Update");
    if (!update.empty()) send(update, model->get("Name"));
    fill_lister(entry_path(sel));
    reattach();
    if (traits.keeps_lister_index) lister_index = sel;
    redraw();
    return true;
}

bool tree_control::on_fokus(base::event& e) {
    if (!model) return true;
    const auto& f = base::as<base::fokusevent>(e);
    // A click or "SetFokus" redraws by itself.
    model->focused = f.gained == 1;
    if (!enabled) return true;
    if (f.gained == 1 && (f.cause == base::fokus_set || f.cause == base::fokus_mouse)) return true;
    if (!view) return true;
    if (model->selection.count() == 0 && view_number("Ytotal") > 0) model->selection.insert(0);
    redraw();
    return true;
}

bool tree_control::on_mousewheel(base::event& e) {
    if (!ready()) return false;
    const auto& w = base::as<base::mousewheelevent>(e);
    // More than two notches in one message scroll faster.
    if (!view->hit_test(w.x, w.y)) return false;
    const std::int32_t step = std::abs(w.delta) > 240 ? 4 : 1;
    const std::int32_t s = view_number("Ystart");
    // The list view clamps a start past its last page when it draws.
    if (w.delta > 0) {
        view->set_int("Ystart", s > step ? s - step : 0);
        redraw();
    } else if (w.delta < 0) {
        const std::int32_t n = view_number("Yend"), t = view_number("Ytotal");
        view->set_int("Ystart", n < t - step ? s + step : t);
        redraw();
    }
    return true;
}

}  // namespace orvix

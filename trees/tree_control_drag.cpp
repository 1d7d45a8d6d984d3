// The tree controls' drag and drop. A tree answers the drag request of the DragDrop control
// with its selected row; as a target the archive tree highlights the row under the pointer,
// the explorer tree shows its drop marker, and both accept drops of other controls with
// their "DropCommand". The playlist tree takes only its own folders and moves them into the
// folder they are dropped on.
#include <set>
#include <vector>

#include "core/skin_names.h"
#include "framework/control_manager.h"
#include "gfx/gc.h"
#include "graphics/drag_drop_control.h"
#include "graphics/list_view_control.h"
#include "platform/window.h"
#include "trees/tree_control.h"

namespace orvix {

namespace {

// The DragDrop control is the only builder of drag and drop records.
drag_request& drag_of(base::event& e) { return static_cast<drag_request&>(base::as<base::dragevent>(e)); }
drop_request& drop_of(base::event& e) { return static_cast<drop_request&>(base::as<base::dropevent>(e)); }

void to_drag_drop(const char* action) {
    control_manager::instance().set("DragDrop", skin::DND_MP3Player, action, "true");
}

// Copies a row's rectangle of the back buffer to the screen; nothing for a row not drawn.
void blit_rect(gc* window, const std::int32_t rect[4]) {
    if (window && rect[2] > 0 && rect[3] > 0) window->blit(rect[0], rect[1], rect[2], rect[3]);
}

// True when the address names the entry `folder` or one below it.
bool inside_folder(const std::string& address, const std::string& folder) {
    if (folder.empty() || address.compare(0, folder.size(), folder) != 0) return false;
    return address.size() == folder.size() || address[folder.size()] == '.';
}

}  // namespace

// --- the drag request (all three) ------------------------------------------------------------

// Only the selected row's index travels; a command asks "DragDrop" for every dragged entry.
bool tree_control::on_drag(base::event& e) {
    if (!ready()) return true;
    drag_request& g = drag_of(e);
    if (!view->hit_test(g.x, g.y)) return true;
    const std::string sel = view_selected();
    if (sel.empty()) return true;
    model->go_to_text(sel);
    g.source_typ = typ;
    g.source_name = name;
    g.source_what = sel;
    g.icon = model->open_closed_icon();
    return true;
}

// --- ArchivTree -----------------------------------------------------------------------------

void ArchivTree::draw_hover_row(std::int32_t row, bool highlight, std::int32_t rect[4]) {
    view->draw_row(row, highlight, rect[0], rect[1], rect[2], rect[3]);
}

bool ArchivTree::on_drop(base::event& e) {
    if (!enabled || !ready()) return true;
    drop_request& d = drop_of(e);
    gc* window = get_window();
    track_hover(d.x, d.y);
    const bool entered = hover_entered;
    if (d.first_over || entered) hover_row = -1;
    std::int32_t off[4] = {0, 0, 0, 0};
    if (d.dropped && hover_row != -1) {
        draw_hover_row(hover_row, false, off);
        blit_rect(window, off);
    }
    if (!view->hit_test(d.x, d.y)) {
        if (hover_row != -1) {
            draw_hover_row(hover_row, false, off);
            blit_rect(window, off);
        }
        return true;
    }
    // A tree's own entries are never dropped on itself.
    if (entered && d.name != name) model->selection.clear();
    if (d.name == name) return true;
    // While dragging over the first or last row shown, the tree scrolls.
    if (d.dragging) {
        const std::int32_t r = view->row_at(d.x, d.y, 0);
        const std::int32_t s = view_number("Ystart"), n = view_number("Yend");
        if (r == s || r == n) drag_scroll = true;
        to_drag_drop("HideIcon");
        std::int32_t a[4] = {0, 0, 0, 0}, b[4] = {0, 0, 0, 0};
        if (r != hover_row) {
            if (hover_row != -1) draw_hover_row(hover_row, false, a);
            // A row at "Yend" or beyond is not highlighted; the old one is no longer either.
            if (r < n) {
                draw_hover_row(r, true, b);
                hover_row = r;
            } else {
                hover_row = -1;
            }
        }
        to_drag_drop("RefreshIcon");
        to_drag_drop("UpdateIcon");
        blit_rect(window, a);
        blit_rect(window, b);
        to_drag_drop("ShowIcon");
        return true;
    }
    // The release selects the row under the pointer; no row, no drop.
    model->selection.clear();
    view->set("Selected", "");
    synthetic_click(d.x, d.y);
    if (!view_selected().empty()) {
        d.name = name;
        d.typ = typ;
        d.command = get("DropCommand");
    }
    return true;
}

// --- ExplorerTree ---------------------------------------------------------------------------

void ExplorerTree::invalidate_view() {
    if (gc* window = get_window()) drop_marker.invalidate(*window, view->x, view->y, view->width, view->height);
}

bool ExplorerTree::on_drop(base::event& e) {
    if (!ready()) return true;
    drop_request& d = drop_of(e);
    if (!view->hit_test(d.x, d.y)) {
        if (drop_marker.hide()) invalidate_view();
        return true;
    }
    if (d.name == name) return true;
    // The controls after the tree see no move.
    if (d.dragging) {
        if (gc* window = get_window())
            drop_marker.show(*window, view->x, d.y, view->width, 15, view->y + 4, view->y + view->height - 8, 5, 255,
                             30);
        invalidate_view();
        d.dragging = false;
        return true;
    }
    // Over no row the row selected before is the target.
    drop_marker.hide();
    invalidate_view();
    synthetic_click(d.x, d.y);
    if (!view_selected().empty()) {
        d.name = name;
        d.typ = typ;
        d.command = get("DropCommand");
    }
    return true;
}

// --- PlaylistTree ---------------------------------------------------------------------------

bool PlaylistTree::on_drop(base::event& e) {
    if (!ready()) return true;
    drop_request& d = drop_of(e);
    // While its own folders are dragged the tree scrolls whenever the pointer waits
    // above or below it; the release ends that.
    drag_x = d.x;
    drag_y = d.y;
    if (d.dropped)
        drag_scroll = false;
    else if (d.dragging && d.name == name)
        drag_scroll = true;
    if (!view->hit_test(d.x, d.y)) return true;
    if (d.dragging || d.name != name) return true;
    // The row under the pointer names the target; the dragged selection stays.
    const std::set<std::int32_t> saved = model->selection.indices;
    synthetic_click(d.x, d.y);
    const std::string sel = view_selected();
    model->go_to_text(sel);
    set("CommandTarget", model->get("FullPath"));
    set("CommandTargetAddress", model->get("Address"));
    model->selection.clear();
    for (std::int32_t index : saved) model->selection.insert(index);
    if (sel.empty() || sel == d.what) return true;
    // A folder is never moved into itself or below itself. The dragged folders are found
    // by address, since closing one moves the entries after it.
    std::vector<std::string> dragged;
    for (std::int32_t index : saved)
        if (model->go_to(static_cast<std::uint32_t>(index))) dragged.push_back(model->get("Address"));
    const std::string target = get("CommandTargetAddress");
    for (const std::string& address : dragged) {
        if (inside_folder(target, address)) return true;
        if (model->go_to_address(address)) collapse("TreeNodeStatus");
    }
    // The DragDrop control names this tree as both ends; the move reads them there.
    if (control* drag_drop = control_manager::instance().find_control(d.dragdrop_name)) {
        drag_drop->set("Session", "true");
        drag_drop->set("Target", d.typ + "." + d.name);
        drag_drop->set_path("Target.Typ", d.typ);
        drag_drop->set_path("Target.Name", d.name);
        drag_drop->set_path("Target.What", d.what);
        send("PlayerCommand.PC_PlayerCommand.Move", d.dragdrop_name);
    }
    synthetic_click(d.x, d.y);
    return true;
}

// While the last drag position lies above or below the tree, each tick scrolls the rows by
// one, as the page keys do. The arrow keys would move the selection, and the drop would then
// move whatever folder the scroll passed instead of the dragged one.
bool PlaylistTree::on_command(base::event& e) {
    const auto& c = base::as<base::commandevent>(e);
    if (c.command != "timer" || !drag_scroll) return true;
    layout();
    // A drag whose release never reached us is over as well.
    if (!platform::key_down(platform::vk::left_button)) {
        drag_scroll = false;
        return true;
    }
    if (drag_x < x || drag_x > x + width) return true;
    std::int32_t key = 0;
    if (drag_y < y)
        key = base::key_page_up;
    else if (drag_y > y + height)
        key = base::key_page_down;
    if (key == 0) return true;
    if (control* self = control_manager::instance().find_control(name)) {
        auto k = base::make<base::keydownevent>();
        k.key_code = key;
        self->dispatch(k);
    }
    return true;
}

}  // namespace orvix

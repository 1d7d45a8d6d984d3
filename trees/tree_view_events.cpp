// TreeView: the answers to the user. A press opens or closes a node on its open/close sign
// and otherwise selects the row; keys open, close, delete and move through nodes and scroll;
// a drag offers the node under the pointer; a drop copies a node into the tree or, in
// collecting mode, has the builders add nodes for a dropped file or playlist; the quick tip
// shows a row's full text when the row cuts it.
#include <algorithm>
#include <iostream>

#include "core/path_utils.h"
#include "core/skin_names.h"
#include "framework/control_manager.h"
#include "graphics/drag_drop_control.h"
#include "models/node_builder_link.h"
#include "models/node_tree.h"
#include "platform/wait_cursor.h"
#include "platform/window.h"
#include "trees/tree_view_control.h"

namespace orvix {

namespace {

bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

// --- mouse ----------------------------------------------------------------------------------

bool TreeView::on_mousedown(base::event& e) {
    const auto& m = base::as<base::mousedownevent>(e);
    if (!hit_test(m.x, m.y) || !model_control) return true;
    // A row without a node (below the drawn ones) is no target.
    if (row_at(m.y) >= rows_walked) return true;
    const std::string address = address_at(m.y);
    if (address.empty()) return true;
    const int xr = m.x - x;
    // Both edges of the sign belong to the row, not to the sign.
    if (node_property(address, "NodeTyp") == "node") {
        const std::string x0_text = node_property(address, "NodeActionX0");
        const std::string x1_text = node_property(address, "NodeActionX1");
        const int x0 = x0_text.empty() ? -1 : decimal_value(x0_text);
        const int x1 = x1_text.empty() ? -1 : decimal_value(x1_text);
        if (x0 >= 0 && x0 < xr && xr < x1) {
            if (node_property(address, "NodeState") != "open") {
                open_by_press(address);
            } else {
                set_node_property(address, "NodeState", "closed");
                select_only(address);
            }
            redraw();
            return true;
        }
    }
    // Ctrl only takes a selected row away; the mouse never adds a second one.
    if (!contains(selected_addresses, address))
        select_only(address);
    else if (m.modifier == base::mouse_ctrl)
        selected_addresses.erase(std::find(selected_addresses.begin(), selected_addresses.end(), address));
    redraw();
    return true;
}

void TreeView::open_by_press(const std::string& address) {
    {
        platform::wait_cursor busy;
        model_control->activate("Open", address);
        set_node_property(address, "NodeState", "open");
    }
    // The opened node goes to the top row when its rows would not fit below it.
    int count = 0;
    if (const data_node* node = node_at(address)) count_shown_nodes(*node, count);
    for (const auto& [k, row_address] : row_addresses) {
        if (row_address != address) continue;
        const int ystart = get_decimal("Ystart"), yend = get_decimal("Yend");
        if (count + k + ystart > yend) set_int("Ystart", k + ystart);
        break;
    }
}

// --- keys -----------------------------------------------------------------------------------

bool TreeView::on_keydown(base::event& e) {
    const auto& k = base::as<base::keydownevent>(e);
    if (!enabled || !model_control) return true;
    if (k.character == '+' && !selected_addresses.empty()) {
        const std::string first = selected_addresses.front();
        if (node_property(first, "NodeState") == "closed") {
            model_control->activate("Open", first);
            set_node_property(first, "NodeState", "open");
        }
        redraw();
    }
    if (k.character == '-' && !selected_addresses.empty()) {
        const std::string first = selected_addresses.front();
        if (node_property(first, "NodeState") == "open") set_node_property(first, "NodeState", "closed");
        redraw();
    }
    switch (k.key_code) {
    case base::key_delete: {
        if (selected_addresses.empty() || !model_control->entry) break;
        const std::string next = remove_tree_node(*model_control->entry, selected_addresses.front());
        select_only(next);
        model_control->activate("Status", "del");
        redraw();
        break;
    }
    case base::key_page_up: {
        const int ystart = get_decimal("Ystart");
        if (ystart < 1) break;
        set_int("Ystart", ystart - 1);
        redraw();
        break;
    }
    case base::key_page_down:
        if (get_decimal("Yend") >= get_decimal("Ytotal")) break;
        set_int("Ystart", get_decimal("Ystart") + 1);
        redraw();
        break;
    case base::key_down:
        key_down_row();
        redraw();
        break;
    case base::key_up:
        key_up_row();
        redraw();
        break;
    default:
        break;
    }
    return true;
}

void TreeView::key_down_row() {
    if (selected_addresses.empty() || row_addresses.empty()) return;
    const std::string first = selected_addresses.front();
    auto it = std::find_if(row_addresses.begin(), row_addresses.end(),
                           [&](const auto& row) { return row.second == first; });
    // Not among the shown rows: the top row.
    if (it == row_addresses.end()) {
        select_only(row_addresses.begin()->second);
        return;
    }
    if (std::next(it) != row_addresses.end()) {
        select_only(std::next(it)->second);
        return;
    }
    if (get_decimal("Yend") >= get_decimal("Ytotal")) return;
    set_int("Ystart", get_decimal("Ystart") + 1);
    activate("Visible", "true");
    if (!row_addresses.empty()) select_only(row_addresses.rbegin()->second);
}

void TreeView::key_up_row() {
    if (selected_addresses.empty() || row_addresses.empty()) return;
    const std::string first = selected_addresses.front();
    auto it = std::find_if(row_addresses.begin(), row_addresses.end(),
                           [&](const auto& row) { return row.second == first; });
    if (it == row_addresses.end()) {
        select_only(row_addresses.rbegin()->second);
        return;
    }
    if (it != row_addresses.begin()) {
        select_only(std::prev(it)->second);
        return;
    }
    const int ystart = get_decimal("Ystart");
    if (ystart <= 0) return;
    set_int("Ystart", ystart - 1);
    activate("Visible", "true");
    if (!row_addresses.empty()) select_only(row_addresses.begin()->second);
}

// --- drag and drop --------------------------------------------------------------------------

bool TreeView::on_drag(base::event& e) {
    // The DragDrop control is the only builder of drag records.
    auto& g = static_cast<drag_request&>(base::as<base::dragevent>(e));
    if (!hit_test(g.x, g.y) || !model_control) return true;
    std::string address = address_at(g.y);
    std::string icon = node_property(address, "Icon");
    const std::string kind = node_property(address, "Typ");
    std::cout << "tree drag typ" << kind << std::endl;
    // A refused node still starts a drag, with the "no" icon and nothing in it.
    const bool refused = (kind != "Folder" && kind != "File" && kind != "Playlist") ||
                         node_property(address, "PlaylistFolder") == "true" ||
                         (get_property("Script", skin::PY_BurnSzene, "Mode") == "iso" && kind == "Playlist");
    if (refused) {
        address.clear();
        icon = skin::BM_NOP;
    }
    if (icon.empty()) return true;
    g.source_typ = kind;
    g.source_name = get("Model");
    g.source_what = address;
    g.icon = icon;
    return true;
}

namespace {

// A copied node's addresses point into the tree it came from: the walk would report them to
// this model. Without them, the drawing and the walk give the copy its own.
void forget_addresses(data_node& node) {
    for (const char* property : {"Address", "Parent"})
        if (const data_node* stale = node.child(property)) node.remove_child(stale);
    for (const auto& child : node.children()) forget_addresses(*child);
}

}  // namespace

bool TreeView::on_drop(base::event& e) {
    auto& d = static_cast<drop_request&>(base::as<base::dropevent>(e));
    // A drag out of this same model is refused.
    if (!hit_test(d.x, d.y) || !model_control) return true;
    if (d.name == model_control->name || !d.dropped || d.what.empty()) return true;
    if (drop_into_model(d.name, d.what, address_at(d.y))) redraw();
    return true;
}

bool TreeView::drop_into_model(const std::string& source_name, const std::string& source_item,
                               const std::string& target_address) {
    control* source = control_manager::instance().find_control(source_name);
    const data_node* source_node =
        source && source->entry ? find_node_at_address(*source->entry, source_item) : nullptr;
    if (!source_node || !model_control->entry) return false;
    // A row without a node drops into the root.
    data_node* target = node_at(target_address);
    if (!target) target = model_control->entry->child("Model");
    if (!target) return false;
    {
        platform::wait_cursor busy;
        auto value = [&](const char* property) {
            const data_node* child = source_node->child(property);
            return child ? child->value : std::string();
        };
        const bool collect = get("DropMode") == "collect";
        if (collect && value("PlaylistFile") != "true") {
            const node_builder_link& builders = node_builder_links();
            const node_builder& build =
                is_playlist_extension(value("Extension")) ? builders.build_playlist_file_nodes : builders.build_nodes_for_path;
            if (build) build(value("FullPath"), model_control->name, "Model", "AudioCD");
        } else if (!target->child(source_node->name)) {
            append_node_copy(*target, *source_node);
            forget_addresses(*target->children().back());
        }
    }
    model_control->activate("Status", "add");
    return true;
}

// --- quick tip ------------------------------------------------------------------------------

bool TreeView::QuickTipFunction(const std::string&, const std::string& value) {
    if (value != "true") return true;
    const int py = decimal_value(get_path("QuickTip.Y"));
    const std::string address = model_control && row_at(py) < rows_walked ? address_at(py) : std::string();
    if (!node_at(address) || node_property(address, "Xinrange") == "true") {
        set("DynamicQuickTip", "false");
        return false;
    }
    set_path("QuickTip.WX", node_property(address, "Xquick"));
    set_path("QuickTip.WY", node_property(address, "Yquick"));
    const std::string text = node_property(address, "Name");
    set("DynamicQuickTip", text.empty() ? "false" : text);
    return true;
}

}  // namespace orvix

// TreeView: the subtree walk with the destination paths, and the actions that work on the
// whole namespace: "Walker", "FillPlaylist" and "ClearAll".
#include "framework/control_manager.h"
#include "platform/window.h"
#include "models/node_builder_link.h"
#include "models/node_tree.h"
#include "trees/tree_view_control.h"

namespace orvix {

namespace {

std::string value_of(const data_node& node, const char* property) {
    const data_node* child = node.child(property);
    return child ? child->value : std::string();
}

}  // namespace

// --- the walk -------------------------------------------------------------------------------

void TreeView::walk_subtree(data_node& node) {
    control* model = model_control;
    if (!model) return;
    // The model may fill the node's children in answer to "Open".
    const std::string address = value_of(node, "Address");
    if (value_of(node, "NodeTyp") == "node" && value_of(node, "NodeState") != "open") model->activate("Open", address);
    // By index: the script may add children while we walk them.
    for (std::size_t i = 0; i < node.children().size(); ++i) {
        data_node& child = *node.children()[i];
        if (value_of(child, "Name").empty()) continue;
        const std::string child_address = value_of(child, "Address");
        if (child_address.empty()) {
            // Never drawn: it gets its Address here and is reported as "Walker".
            const std::string made = address + "." + child.name;
            child.set_child("Address", made);
            child.set_child("Parent", address);
            child.set_child("Destination", destination_path(node));
            model->activate("Walker", made);
        } else {
            child.set_child("Destination", destination_path(node));
            model->activate(walker_function, child_address);
        }
        // The report may have emptied the child list.
        if (i < node.children().size() && node.children()[i].get() == &child) walk_subtree(child);
    }
}

std::string TreeView::destination_path(const data_node& node) {
    const std::string own_name = value_of(node, "Name");
    const std::string address = value_of(node, "Address");
    if (own_name.empty() || address.empty() || own_name == "Model") return "\\";
    // Ancestors that cannot be found or have no Name add nothing.
    std::string path = own_name;
    std::string prefix = address;
    for (std::size_t dot = prefix.rfind('.'); dot != std::string::npos; dot = prefix.rfind('.')) {
        prefix.resize(dot);
        const data_node* ancestor = node_at(prefix);
        if (!ancestor) continue;
        const std::string ancestor_name = value_of(*ancestor, "Name");
        if (ancestor_name.empty()) continue;
        if (ancestor_name == "Model") break;
        path = ancestor_name + "\\" + path;
    }
    return "\\" + path;
}

// --- actions --------------------------------------------------------------------------------

bool TreeView::Walker(const std::string&, const std::string& value) {
    control* model = model_control;
    data_node* start = node_at(value);
    if (!model || !start) return true;
    walker_function = model->get("WalkerFunction");
    if (walker_function.empty()) walker_function = "Walker";
    const bool busy = model->get("WaitCursor") == "true";
    platform::cursor_handle previous = 0;
    if (busy) previous = platform::set_cursor(platform::load_cursor(platform::cursor_shape::wait));
    model->activate(walker_function + "Begin", value);
    // Found again: the begin report may have changed the namespace.
    if ((start = node_at(value))) walk_subtree(*start);
    model->activate(walker_function + "End", value);
    // A script that took the cursor over during the walk keeps it.
    if (busy && model->get("WaitCursor") == "true") platform::set_cursor(previous);
    if (enabled) redraw();
    return true;
}

bool TreeView::FillPlaylist(const std::string&, const std::string&) {
    if (!model_control) return true;
    const node_builder& build = node_builder_links().build_playlist_file_nodes;
    if (build) build("temp.m3u", model_control->name, "Model", "AudioCD");
    model_control->activate("Status", "add");
    return true;
}

bool TreeView::ClearAll(const std::string&, const std::string&) {
    if (!model_control || !model_control->entry) return true;
    // The root's own properties go too; the next refresh writes them again.
    if (data_node* root = model_control->entry->child("Model")) root->clear();
    return true;
}

}  // namespace orvix

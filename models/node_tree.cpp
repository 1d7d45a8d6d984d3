/*
 * Finds, counts, walks and copies the data_nodes a TreeView shows, reading each node's properties
 * from its named child nodes. Addresses are dotted paths whose first piece names a direct child of
 * the root. Whether a row is shown depends on its "Name", and whether its children are shown
 * depends on "NodeTyp" and "NodeState". Removal uses the sibling lookups to choose the next
 * selection.
 */
#include "models/node_tree.h"

namespace orvix {
namespace {

// A missing property reads as the empty text.
const std::string& property(const data_node& node, const char* name) {
    // A static empty text, so a missing property can still be returned by reference.
    static const std::string none;
    const data_node* child = node.child(name);
    return child ? child->value : none;
}

bool shown(const data_node& node) { return !property(node, "Name").empty(); }

void copy_below(data_node& copy, const data_node& source) {
    copy.value = source.value;
    copy.has_trigger = source.has_trigger;
    copy.trigger = source.trigger;
    // Recursion copies the whole subtree, keeping the children's order.
    for (const auto& child : source.children()) copy_below(*copy.append_child(child->name), *child);
}

}  // namespace

data_node* find_node_at_address(const data_node& root, const std::string& address) {
    path_tokenizer pieces(address, '.', 0, true);
    const std::string first = pieces.next();
    data_node* top = root.child(first);
    // A one-piece address yields the top child itself, with no further search.
    if (!top || pieces.rest.empty()) return top;
    return top->find(pieces.rest);
}

void count_shown_nodes(const data_node& node, int& counter) {
    if (!shown(node)) return;
    ++counter;
    // Only an open "node" adds its children's rows: an open node with two named children and one
    // unnamed child counts 3.
    if (property(node, "NodeTyp") != "node" || property(node, "NodeState") != "open") return;
    for (const auto& child : node.children()) count_shown_nodes(*child, counter);
}

std::string next_sibling_address(const data_node& parent, const std::string& address) {
    bool found = false;
    for (const auto& child : parent.children()) {
        if (!shown(*child)) continue;
        const std::string& own = property(*child, "Address");
        if (found) return own;
        // The flag is set after the return check, so the shown child following the match is
        // returned.
        found = own == address;
    }
    return {};
}

std::string previous_sibling_address(const data_node& parent, const std::string& address) {
    std::string last, before_last;
    bool found = false;
    for (const auto& child : parent.children()) {
        if (!shown(*child)) continue;
        if (found) return before_last;
        before_last = last;
        last = property(*child, "Address");
        found = last == address;
    }
    return found ? before_last : std::string();
}

std::string remove_tree_node(data_node& root, const std::string& address) {
    data_node* node = find_node_at_address(root, address);
    if (!node) return {};
    std::string select;
    const auto dot = address.rfind('.');
    // A top-level address gets no selection.
    if (dot != std::string::npos) {
        const std::string parent_address = address.substr(0, dot);
        if (const data_node* parent = find_node_at_address(root, parent_address)) {
            select = next_sibling_address(*parent, address);
            if (select.empty()) select = previous_sibling_address(*parent, address);
        }
        if (select.empty()) select = parent_address;
    }
    // The node keeps its place and name.
    node->clear();
    return select;
}

std::unique_ptr<data_node> clone_data_node(const data_node& node) {
    auto copy = std::make_unique<data_node>(node.name);
    copy_below(*copy, node);
    return copy;
}

void append_node_copy(data_node& target, const data_node& source) {
    copy_below(*target.append_child(source.name), source);
}

}  // namespace orvix

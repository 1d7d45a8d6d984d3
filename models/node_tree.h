#pragma once
// Free functions over a branch of data_nodes shown as a tree (the TreeView's nodes below its
// model control's entry). A tree node's properties are child nodes too: "Name" (a node with
// an empty "Name" is not shown), "Address" (its own dotted address), "NodeTyp" ("node" can
// hold nodes) and "NodeState" ("open" or "closed"). Reading never creates a node.
#include <memory>
#include <string>

#include "core/data_node.h"

namespace orvix {

// The node of a dotted address whose first piece names a direct child of root; null when
// any piece is missing.
data_node* find_node_at_address(const data_node& root, const std::string& address);
// Adds the rows the subtree shows: the node itself when it has a "Name", and below an open
// "node" its children likewise.
void count_shown_nodes(const data_node& node, int& counter);
// The "Address" of the shown sibling after / before the one with this address; "" when none.
std::string next_sibling_address(const data_node& parent, const std::string& address);
std::string previous_sibling_address(const data_node& parent, const std::string& address);
// Empties the node at the address (it keeps its place and name, with nothing below it) and
// returns the address to select next: the next shown sibling, else the previous one, else
// the parent; "" for an address without a "." or one that names no node.
std::string remove_tree_node(data_node& root, const std::string& address);
// A deep copy: name, value, trigger flag and text, then the children in order.
std::unique_ptr<data_node> clone_data_node(const data_node& node);
// Appends a deep copy of source at the end of target's children.
void append_node_copy(data_node& target, const data_node& source);

}  // namespace orvix

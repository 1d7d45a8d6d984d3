// The node-tree helpers over a small TreeView-style branch.
#include "models/node_tree.h"

#include <gmock/gmock.h>

namespace orvix {
namespace {

// Below the root "Entry": Model (open node) with a (open node: a.x, a.y), hidden (no Name),
// b (closed node with b.z) and c (leaf).
class node_tree_test : public ::testing::Test {
protected:
    // Each node gets four property children (Name, Address, NodeTyp, NodeState) before its
    // subnodes, because a parent is added before its children. The removal test counts on Model's
    // subnodes starting at index 4.
    void SetUp() override {
        add("Model", "Root", "node", "open");
        add("Model.a", "A", "node", "open");
        add("Model.a.x", "X", "leaf", "");
        add("Model.a.y", "Y", "leaf", "");
        add("Model.hidden", "", "node", "open");
        add("Model.hidden.h", "H", "leaf", "");
        add("Model.b", "B", "node", "closed");
        add("Model.b.z", "Z", "leaf", "");
        add("Model.c", "C", "leaf", "");
    }
    // The node is created at the dotted address below the root and then given its four properties.
    // An empty name is what hides a node from the helpers.
    void add(const std::string& address, const std::string& name, const std::string& typ, const std::string& state) {
        data_node* node = root.set_value(address, "");
        node->set_child("Name", name);
        node->set_child("Address", address);
        node->set_child("NodeTyp", typ);
        node->set_child("NodeState", state);
    }
    // Lookups start at the root's children, so an address begins at "Model" and leaves out the
    // root's own name.
    data_node* at(const std::string& address) { return find_node_at_address(root, address); }

    data_node root{"Entry"};
};

TEST_F(node_tree_test, addresses_resolve_from_a_child_of_the_root) {
    EXPECT_EQ(at("Model"), root.child("Model"));
    EXPECT_EQ(at("Model.a.y")->child("Name")->value, "Y");
    EXPECT_EQ(at("Model.a.q"), nullptr);
    EXPECT_EQ(at("Other.a"), nullptr);
    // An empty address, or one whose first part is not a child of the root, gives null rather than
    // the root.
    EXPECT_EQ(at(""), nullptr);
}

TEST_F(node_tree_test, counting_stops_at_closed_leaf_and_unnamed_nodes) {
    struct row {
        const char* address;
        int rows;
    };
    for (const row& r : {row{"Model", 6}, row{"Model.a", 3}, row{"Model.b", 1}, row{"Model.c", 1},
                         row{"Model.hidden", 0}}) {
        SCOPED_TRACE(r.address);
        // The counter starts at 10, so the check shows that count_shown_nodes adds to it rather
        // than resetting it. For Model, 6 is Model, a, a.x, a.y, b and c; b.z is under a closed
        // node, and hidden and its child h are left out.
        int counter = 10;
        count_shown_nodes(*at(r.address), counter);
        EXPECT_EQ(counter, 10 + r.rows);
    }
}

TEST_F(node_tree_test, siblings_skip_unnamed_nodes) {
    const data_node& model = *at("Model");
    struct row {
        const char* address;
        const char* next;
        const char* previous;
    };
    // The next sibling of Model.a passes over the unnamed hidden node to reach Model.b. An unnamed
    // or unknown address gives empty strings both ways.
    for (const row& r : {row{"Model.a", "Model.b", ""}, row{"Model.b", "Model.c", "Model.a"},
                         row{"Model.c", "", "Model.b"}, row{"Model.hidden", "", ""}, row{"Model.q", "", ""}}) {
        SCOPED_TRACE(r.address);
        EXPECT_EQ(next_sibling_address(model, r.address), r.next);
        EXPECT_EQ(previous_sibling_address(model, r.address), r.previous);
    }
}

TEST_F(node_tree_test, removing_a_node_empties_it_in_place_and_names_the_next_selection) {
    EXPECT_EQ(remove_tree_node(root, "Model.a"), "Model.b");
    data_node* removed = at("Model.a");
    ASSERT_NE(removed, nullptr);  // still listed under its name, with nothing below
    EXPECT_TRUE(removed->children().empty());
    EXPECT_EQ(at("Model")->children()[4].get(), removed);  // after Model's four properties

    EXPECT_EQ(remove_tree_node(root, "Model.c"), "Model.b");  // the last one: the previous
    EXPECT_EQ(remove_tree_node(root, "Model.b.z"), "Model.b");  // the only one: the parent
    EXPECT_EQ(remove_tree_node(root, "Model.q"), "");
    // Model has no named sibling under the root, so removing it names no selection. It is emptied
    // like the others, so counting it afterwards adds nothing.
    EXPECT_EQ(remove_tree_node(root, "Model"), "");
    EXPECT_TRUE(at("Model")->children().empty());
    int counter = 0;
    count_shown_nodes(*at("Model"), counter);
    EXPECT_EQ(counter, 0);
}

TEST_F(node_tree_test, a_copy_is_whole_and_independent) {
    data_node* a = at("Model.a");
    // The value and trigger fields are set on the source, so the checks show that append_node_copy
    // carries more than the child nodes.
    a->has_trigger = 1;
    a->trigger = "T";
    a->value = "v";
    data_node target("Target");
    target.set_child("Existing", "1");
    append_node_copy(target, *a);
    // Emptying the source after copying shows that the copy keeps its own subtree.
    remove_tree_node(root, "Model.a");

    ASSERT_EQ(target.children().size(), 2u);
    const data_node& copy = *target.children()[1];
    EXPECT_EQ(copy.name, "a");
    EXPECT_EQ(copy.value, "v");
    EXPECT_EQ(copy.has_trigger, 1);
    EXPECT_EQ(copy.trigger, "T");
    EXPECT_EQ(copy.find("y.Name")->value, "Y");
    int counter = 0;
    count_shown_nodes(copy, counter);
    // 3 is a, x and y, the same count the original had.
    EXPECT_EQ(counter, 3);

    const auto clone = clone_data_node(copy);
    EXPECT_EQ(clone->children().size(), copy.children().size());
    // The same child at different addresses shows that clone_data_node builds new nodes.
    EXPECT_NE(clone->child("x"), copy.child("x"));
}

}  // namespace
}  // namespace orvix

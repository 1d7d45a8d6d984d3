/*
 * Tests data_node, a tree of named nodes with string values. set_value splits a dotted path and
 * creates any missing nodes in order of insertion, while find walks the same kind of path without
 * creating anything. set_child and append_child work on a single level and take the name
 * literally, and child returns the first child of a given name even in long lists and after
 * removals. The same file checks path_tokenizer and two small helpers.
 */
#include "core/data_node.h"

#include <gtest/gtest.h>

namespace orvix {
namespace {

std::vector<std::string> child_names(const data_node& n) {
    std::vector<std::string> names;
    for (const auto& c : n.children()) names.push_back(c->name);
    return names;
}

TEST(DataNode, SetValueCreatesPathsInOrder) {
    data_node root("r");
    root.set_value("a.b", "1");
    root.set_value("a.c", "2");
    ASSERT_EQ(child_names(root), std::vector<std::string>{"a"});
    EXPECT_EQ(child_names(*root.find("a")), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(root.find("a.c")->value, "2");
}

TEST(DataNode, EmptyAndTrailingComponents) {
    data_node root;
    // A trailing empty component is dropped, so "a." stores on node a and returns it.
    data_node* a = root.set_value("a.", "x");
    EXPECT_EQ(a, root.find("a"));
    EXPECT_EQ(root.find("a")->value, "x");
    EXPECT_EQ(root.find("a."), root.find("a"));
    root.set_value("", "empty");
    EXPECT_EQ(root.find("")->value, "empty");
    // An empty component in the middle is kept, giving a child named "" between a and b.
    root.set_value("a..b", "deep");
    ASSERT_NE(root.find("a."), nullptr);
    EXPECT_EQ(root.find("a")->child("")->child("b")->value, "deep");
}

TEST(DataNode, FindNeverCreates) {
    data_node root;
    EXPECT_EQ(root.find("a.b"), nullptr);
    EXPECT_TRUE(root.children().empty());
}

TEST(DataNode, SetChildKeepsDotsInName) {
    data_node root;
    // set_child treats "x.y" as one name, so find, which splits at dots, misses it. The second
    // call replaces the value instead of adding a twin.
    root.set_child("x.y", "1");
    EXPECT_EQ(root.find("x.y"), nullptr);
    root.set_child("x.y", "2");
    ASSERT_EQ(root.children().size(), 1u);
    EXPECT_EQ(root.children()[0]->value, "2");
}

TEST(DataNode, NamesAreCaseSensitive) {
    data_node root;
    root.set_value("Width", "1");
    root.set_value("width", "2");
    EXPECT_EQ(root.children().size(), 2u);
}

TEST(DataNode, ClearKeepsNameAndValueAndSurvivesDeepChains) {
    data_node root("r");
    root.value = "v";
    std::string path = "n";
    // A chain 100001 nodes deep, so clear has to release it without exhausting the call stack.
    for (int i = 0; i < 100000; ++i) path += ".n";
    root.set_value(path, "leaf");
    root.clear();
    EXPECT_TRUE(root.children().empty());
    EXPECT_EQ(root.name, "r");
    EXPECT_EQ(root.value, "v");
}

// The first child of a name, by a plain scan: what child() must answer however many
// children a node has.
const data_node* first_named(const data_node& n, const std::string& name) {
    for (const auto& c : n.children())
        if (c->name == name) return c.get();
    return nullptr;
}

TEST(DataNode, LookupsInLongListsKeepOrderAndFirstOfAName) {
    data_node list;
    // Twins before the list grows long, and 0..49 twice after.
    list.set_child("twin", "first");
    list.append_child("twin")->value = "second";
    // Indexes: the twins sit at 0 and 1, and append number i lands at 2 + i with the name i % 150.
    // So index 152 is i = 150, named "0", and index 155 is i = 153, named "3". The names 0 to 49
    // occur twice.
    for (int i = 0; i < 200; ++i) list.append_child(std::to_string(i % 150));
    // This reuses the first "7" and adds a Name child under it; it does not add a new top-level
    // child.
    list.set_value("7.Name", "seven");
    list.set_child("200", "new");
    ASSERT_EQ(list.children().size(), 203u);
    EXPECT_EQ(list.children()[152]->name, "0");
    EXPECT_EQ(list.children().back()->name, "200");
    EXPECT_EQ(list.find("7.Name")->value, "seven");
    EXPECT_EQ(list.child("twin")->value, "first");
    // "201" and "" are absent, so both the lookup and the plain scan must give null.
    for (const std::string name : {"0", "49", "50", "149", "200", "201", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(list.child(name), first_named(list, name));
    }

    // Removing the first of a name finds the later one; removing the only one finds none.
    const data_node* later_3 = list.children()[155].get();
    ASSERT_TRUE(list.remove_child(list.child("3")));
    EXPECT_EQ(list.child("3"), later_3);
    // "100" occurs only once, since only 0 to 49 repeat.
    ASSERT_TRUE(list.remove_child(list.child("100")));
    EXPECT_EQ(list.child("100"), nullptr);
    // Removing a later duplicate keeps the first.
    const data_node* first_4 = list.child("4");
    const data_node* second_4 = nullptr;
    for (const auto& c : list.children())
        if (c->name == "4" && c.get() != first_4) second_4 = c.get();
    ASSERT_TRUE(list.remove_child(second_4));
    EXPECT_EQ(list.child("4"), first_4);
    // Every remaining child is checked against the scan, so lookup still returns the first of each
    // name after the removals.
    for (const auto& c : list.children()) EXPECT_EQ(list.child(c->name), first_named(list, c->name));

    // A cleared list fills again from nothing, in order.
    list.clear();
    EXPECT_EQ(list.child("0"), nullptr);
    // Each set_value creates a new top-level node, so the children end up in numeric order from 0.
    for (int i = 0; i < 100; ++i) list.set_value(std::to_string(i) + ".File", "f" + std::to_string(i));
    ASSERT_EQ(list.children().size(), 100u);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(list.children()[i]->name, std::to_string(i));
        EXPECT_EQ(list.find(std::to_string(i) + ".File")->value, "f" + std::to_string(i));
    }
}

TEST(PathTokenizer, PiecesAtEndAndRest) {
    path_tokenizer t("abc");
    EXPECT_EQ(t.next(), "abc");
    EXPECT_EQ(t.at_end, 1);
    EXPECT_EQ(t.next(), "");

    path_tokenizer u("a.b");
    EXPECT_EQ(u.next(), "a");
    EXPECT_EQ(u.at_end, 0);
    EXPECT_EQ(u.rest, "b");
    // In the default mode, the call after the first piece returns the whole path with at_end set
    // and rest unchanged; a further call returns "".
    EXPECT_EQ(u.next(), "a.b");
    EXPECT_EQ(u.at_end, 1);
    EXPECT_EQ(u.rest, "b");
    EXPECT_EQ(u.next(), "");

    path_tokenizer e("");
    EXPECT_EQ(e.next(), "");
    EXPECT_EQ(e.at_end, 1);
}

TEST(PathTokenizer, PrefixMode) {
    // With the third argument 1, each call returns a longer prefix of the path.
    path_tokenizer t("a.b.c", '.', 1);
    EXPECT_EQ(t.next(), "a");
    EXPECT_EQ(t.next(), "a.b");
}

TEST(Helpers, IntToStringAndMimeType) {
    EXPECT_EQ(int_to_string(0), "0");
    EXPECT_EQ(int_to_string(-12), "-12");
    EXPECT_EQ(mime_type("audio", "mp3").text, "audio/mp3");
}

}  // namespace
}  // namespace orvix

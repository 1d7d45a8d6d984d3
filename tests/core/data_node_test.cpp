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
    data_node* a = root.set_value("a.", "x");
    EXPECT_EQ(a, root.find("a"));
    EXPECT_EQ(root.find("a")->value, "x");
    EXPECT_EQ(root.find("a."), root.find("a"));
    root.set_value("", "empty");
    EXPECT_EQ(root.find("")->value, "empty");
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
    for (int i = 0; i < 100000; ++i) path += ".n";
    root.set_value(path, "leaf");
    root.clear();
    EXPECT_TRUE(root.children().empty());
    EXPECT_EQ(root.name, "r");
    EXPECT_EQ(root.value, "v");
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
    EXPECT_EQ(u.next(), "a.b");
    EXPECT_EQ(u.at_end, 1);
    EXPECT_EQ(u.rest, "b");
    EXPECT_EQ(u.next(), "");

    path_tokenizer e("");
    EXPECT_EQ(e.next(), "");
    EXPECT_EQ(e.at_end, 1);
}

TEST(PathTokenizer, PrefixMode) {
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

/*
 * Tests control_database, the tree that control values are kept in, whose root is named
 * "mp3player.db". The tests go through the free lookups get_database_value and find_database_node,
 * the scope that is put in front of relative names, and entry_cursor, which walks the children of
 * one node. The fixture builds a small Window.W_Main subtree before each test.
 */
#include "core/control_database.h"

#include <gtest/gtest.h>

namespace orvix {
namespace {

class ControlDatabase : public ::testing::Test {
protected:
    // The Events children carry the eight-digit names that the list counter produces. Empty has an
    // empty value and no children, which the cursor test relies on.
    ControlDatabase() {
        db.set_value("Window.W_Main", "main");
        db.set_value("Window.W_Main.Width", "640");
        db.set_value("Window.W_Main.Events.00000001", "MouseDown");
        db.set_value("Window.W_Main.Events.00000002", "Timer");
        db.set_value("Window.W_Main.Empty", "");
    }
    control_database db;
};

TEST_F(ControlDatabase, RootCarriesTheName) {
    EXPECT_EQ(db.name(), "mp3player.db");
    EXPECT_EQ(db.root()->name, "mp3player.db");
    EXPECT_EQ(&db.self(), &db);
    EXPECT_EQ(db.qualified_key("a.b"), "a.b");
    EXPECT_EQ(db.qualified_key(""), "");
}

TEST_F(ControlDatabase, LookupsByKey) {
    EXPECT_EQ(get_database_value(db, "Window.W_Main"), "main");
    EXPECT_EQ(get_database_value(db, "Window.W_Main.Width"), "640");
    // A missing key yields an empty string, not an error.
    EXPECT_EQ(get_database_value(db, "Window.W_Other.Width"), "");
    EXPECT_EQ(find_database_node(db, "Window.W_Main.Width")->value, "640");
    EXPECT_EQ(find_database_node(db, "Window.Nope"), nullptr);

    // The empty key: no node, but the value of a root child with an empty name.
    EXPECT_EQ(find_database_node(db, ""), nullptr);
    EXPECT_EQ(get_database_value(db, ""), "");
    // set_value("") stores a root child with an empty name. find_database_node still answers null
    // for "", while get_database_value reads that child's value.
    db.set_value("", "blank");
    EXPECT_EQ(find_database_node(db, ""), nullptr);
    EXPECT_EQ(get_database_value(db, ""), "blank");
}

TEST_F(ControlDatabase, ScopeIsPutInFrontOfNames) {
    db.set_scope("Window.W_Main");
    // set_scope adds a trailing dot, so lookup("Width") becomes "Window.W_Main.Width". An empty
    // scope stays empty and names are then read from the root.
    EXPECT_EQ(db.scope(), "Window.W_Main.");
    EXPECT_EQ(db.lookup("Width"), "640");
    db.set_scope("");
    EXPECT_EQ(db.scope(), "");
    EXPECT_EQ(db.lookup("Width"), "");
    EXPECT_EQ(db.lookup("Window.W_Main.Width"), "640");
}

TEST_F(ControlDatabase, CursorWalksTheChildren) {
    db.set_scope("Window.W_Main");
    // The cursor starts at the first child of scope + "Events". key() gives the full key and
    // name() gives only the last component.
    entry_cursor c = db.find_entry("Events");
    std::vector<std::string> seen;
    for (; !c.at_end(); c.next()) seen.push_back(c.key() + "|" + c.name() + "|" + c.value());
    EXPECT_EQ(seen, (std::vector<std::string>{"Window.W_Main.Events.00000001|00000001|MouseDown",
                                              "Window.W_Main.Events.00000002|00000002|Timer"}));
    // Once the cursor is at its end, every accessor returns an empty string.
    EXPECT_EQ(c.key(), "");
    EXPECT_EQ(c.name(), "");
    EXPECT_EQ(c.value(), "");
    c.next();  // past the end stays at the end
    EXPECT_TRUE(c.at_end());
}

TEST_F(ControlDatabase, CursorOverNothingIsAtItsEnd) {
    struct row {
        const char* scope;
        const char* name;
    };
    // The three rows are a node that does not exist, a node without children, and the empty name
    // in the empty scope; each one yields a cursor already at its end.
    const row rows[] = {{"Window.W_Main", "Missing"}, {"Window.W_Main", "Empty"}, {"", ""}};
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.scope) + "|" + r.name);
        db.set_scope(r.scope);
        entry_cursor c = db.find_entry(r.name);
        EXPECT_TRUE(c.at_end());
        EXPECT_EQ(c.name(), "");
    }
    EXPECT_TRUE(entry_cursor().at_end());
}

}  // namespace
}  // namespace orvix

// The shared operations of the tree-style models, over a small hand-built tree.
#include <gmock/gmock.h>

#include "models/model.h"

namespace orvix {
namespace {

// Entries 0, 1, 1.0, 1.1, 2 with "Name" and "Level"; 1.1 has a node below 1, 1.2 has none.
class hand_model : public model {
public:
    // The tree is built directly from dotted addresses, so no file system is involved.
    explicit hand_model(bool filled) : model("Hand") {
        if (filled) fill();
    }
    void fill() {
        for (const char* address : {"0", "1", "1.0", "1.1", "2"}) {
            // Setting "1.1" through the root adds it below the node made for "1".
            data_node* node = root->set_value(address, std::string("entry ") + address);
            node->set_child("Name", std::string("N") + address);
            node->set_child("Level", std::string(address).find('.') == std::string::npos ? "0" : "1");
            addresses.push_back(address);
        }
    }
    std::string text() override { return get("Name"); }
    std::string icon() override { return get("Icon"); }
    // Counts its calls so a test can see whether go_to moved through first(). With build_on_first
    // it builds the entries lazily when there are none yet.
    void first() override {
        ++firsts;
        if (addresses.empty() && build_on_first) fill();
        cursor = 0;
    }
    int firsts = 0;
    bool build_on_first = false;
};

TEST(model, an_empty_model_answers_blanks) {
    hand_model m(false);
    EXPECT_EQ(m.count(), 0);
    m.first();
    EXPECT_TRUE(m.at_end());
    EXPECT_EQ(m.text(), "");
    EXPECT_EQ(m.get("Name"), "");
    EXPECT_EQ(m.level(), 0);
    m.firsts = 0;
    // Index 1 on an empty model is refused without calling first(). Index 0 does call first(),
    // which builds the five entries here.
    EXPECT_FALSE(m.go_to(1));
    EXPECT_EQ(m.firsts, 0);  // refused before anything moves
    m.build_on_first = true;
    EXPECT_TRUE(m.go_to(0));  // first() builds the top level
    EXPECT_EQ(m.text(), "N0");
}

TEST(model, walking_and_going_to) {
    hand_model m(true);
    std::vector<std::string> walked;
    for (m.first(); !m.at_end(); m.next()) walked.push_back(m.text() + "/" + std::to_string(m.level()));
    EXPECT_THAT(walked, ::testing::ElementsAre("N0/0", "N1/0", "N1.0/1", "N1.1/1", "N2/0"));
    m.next();  // stays at the end
    EXPECT_TRUE(m.at_end());
    // Past the end, current_index() equals count(), which is 5 here.
    EXPECT_EQ(m.current_index(), m.count());

    EXPECT_FALSE(m.go_to(5));
    EXPECT_TRUE(m.at_end());
    EXPECT_TRUE(m.go_to(4));
    EXPECT_EQ(m.text(), "N2");
    EXPECT_EQ(m.current_index(), 4);
    // The text is read as an index: "3" reaches N1.1, "junk" reads as 0, and "-1" is refused.
    EXPECT_TRUE(m.go_to_text("3"));
    EXPECT_EQ(m.get("Name"), "N1.1");
    EXPECT_TRUE(m.go_to_text("junk"));
    EXPECT_EQ(m.current_index(), 0);
    EXPECT_FALSE(m.go_to_text("-1"));

    EXPECT_TRUE(m.go_to_address("1.0"));
    EXPECT_EQ(m.text(), "N1.0");
    // "1.2" is listed nowhere and has no node, so the cursor ends up past the end.
    EXPECT_FALSE(m.go_to_address("1.2"));
    EXPECT_TRUE(m.at_end());
}

TEST(model, get_and_set_work_on_the_current_entry_only) {
    hand_model m(true);
    m.current = "Drives";
    m.go_to(5);
    // "Current" answers from the model's current field even when no entry is under the cursor.
    EXPECT_EQ(m.get("Current"), "Drives");
    m.set("X", "12");  // at the end: nothing
    m.go_to(2);
    m.set("X", "12");
    m.set("X", "13");
    EXPECT_EQ(m.get("X"), "13");
    // Setting X twice adds a single child, giving Name, Level and X.
    EXPECT_EQ(m.resolve("1.0")->children().size(), 3u);  // Name, Level, X: created once
    EXPECT_EQ(m.get("Name.Sub"), "");  // one name, not a path
    // Listed without a node: text() is empty, and set() creates nothing, not even a node "7".
    m.addresses.push_back("7.1");  // listed, but no node
    m.go_to(5);
    EXPECT_EQ(m.text(), "");
    m.set("X", "1");
    EXPECT_EQ(m.resolve("7"), nullptr);
}

TEST(model, read_decimal_is_atoi_like) {
    struct row {
        const char* text;
        std::int32_t value;
    };
    // Leading spaces are skipped, reading stops at the first non-digit, and values out of range
    // clamp to the int32 limits.
    const row rows[] = {{"", 0}, {"x", 0}, {"  42z", 42}, {"-7", -7}, {"+3", 3}, {"99999999999", INT32_MAX},
                        {"-99999999999", INT32_MIN}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(read_decimal(r.text), r.value);
    }
}

}  // namespace
}  // namespace orvix

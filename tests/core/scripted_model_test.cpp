// The scripted model over a script control whose script supplies the rows.
#include <gmock/gmock.h>

#include "framework/control.h"
#include "models/scripted_model.h"
#include "tests/core/python_fixture.h"

namespace orvix::test {
namespace {

class scripted_model_test : public python_test {
protected:
    void SetUp() override {
        python_test::SetUp();
        ASSERT_EQ(exec("probe.Lister.rows = 3"), "");
        load("(ScriptedLister\n(SL_Rows\n.SubTyp = ScriptControl\n.Class = probe.Lister\n)\n)\n");
        lister = manager().get_control("ScriptedLister", "SL_Rows");
        ASSERT_NE(lister, nullptr);
        ASSERT_TRUE(lister->has_script);
        ASSERT_EQ(exec("probe.calls.clear()"), "");
    }
    control* lister = nullptr;
};

TEST_F(scripted_model_test, rows_come_from_the_script) {
    scripted_model m(lister);
    // One "Count", then one "Get" per entry with the address stored beforehand.
    EXPECT_EQ(eval("probe.calls"), "[('Count', '0'), ('Get', '0', '0'), ('Get', '1', '1'), ('Get', '2', '2')]");
    EXPECT_EQ(lister->get("Count"), "3");  // the script's answer, not the "0" written
    EXPECT_EQ(lister->get("Get"), "");
    ASSERT_EQ(m.count(), 3);

    std::vector<std::string> rows;
    for (m.first(); !m.at_end(); m.next())
        rows.push_back(m.text() + "|" + m.get("Address") + "|" + std::to_string(m.level()) + "|" + m.icon());
    // The Icon that only entry 0's "Get" set is still in "Model" for the later entries.
    EXPECT_THAT(rows, ::testing::ElementsAre("Song 0|0|0|BM_First", "Song 1|1|0|BM_First", "Song 2|2|0|BM_First"));
    EXPECT_EQ(m.get("Current"), "");
}

TEST_F(scripted_model_test, go_to_text_reads_the_index_like_atoi) {
    scripted_model m(lister);
    struct row {
        const char* index;
        bool found;
        const char* text;
    };
    const row rows[] = {
        {"2", true, "Song 2"}, {" 1", true, "Song 1"}, {"3", false, ""},
        // Beyond the count: refused without moving from the first entry.
        {"4", false, "Song 0"}, {"-1", false, "Song 0"}, {"x", true, "Song 0"}, {"", true, "Song 0"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.index);
        m.first();
        EXPECT_EQ(m.go_to_text(r.index), r.found);
        EXPECT_EQ(m.text(), r.text);
    }
}

TEST_F(scripted_model_test, set_refresh_and_no_control) {
    scripted_model m(lister);
    m.go_to(1);
    m.set("X", "12");
    EXPECT_EQ(m.get("X"), "12");
    m.go_to(3);
    m.set("X", "99");  // at the end: nothing
    EXPECT_EQ(m.get("X"), "");

    ASSERT_EQ(exec("probe.Lister.rows = 0"), "");
    m.refresh();
    m.first();
    EXPECT_TRUE(m.at_end());
    EXPECT_EQ(m.text(), "");
    EXPECT_EQ(m.count(), 0);

    scripted_model none(nullptr);
    none.first();
    EXPECT_TRUE(none.at_end());
    EXPECT_EQ(none.text(), "");
    EXPECT_FALSE(none.go_to(0));
}

}  // namespace
}  // namespace orvix::test

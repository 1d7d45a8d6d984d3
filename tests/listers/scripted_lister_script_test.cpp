// The scripted lister over a real script control: the rows come from a Python script object
// and the rows the user picks go back to it.
#include <gmock/gmock.h>

#include "graphics/list_view_control.h"
#include "listers/scripted_lister.h"
#include "tests/core/python_fixture.h"

namespace orvix::test {
namespace {

class scripted_lister_script_test : public python_test {
protected:
    void SetUp() override {
        python_test::SetUp();
        ASSERT_EQ(exec("probe.Lister.rows = 3"), "");
        load("(Script\n(PY_Rows\n.SubTyp = ScriptControl\n.Class = probe.Lister\n)\n)\n"
             "(ListView\n(LV_Rows\n.X = 0\n.Y = 0\n.Width = 100\n.Height = 200\n.Font.Size = 12\n)\n)\n"
             "(ScriptedLister\n(C_Rows\n.View = ListView.LV_Rows\n.Script = Script.PY_Rows\n)\n)\n");
    }
    static bool key(control& c, int code) {
        auto e = base::make<base::keydownevent>();
        e.key_code = code;
        return c.dispatch(e);
    }
};

TEST_F(scripted_lister_script_test, the_script_supplies_the_rows_and_hears_the_choice) {
    auto* lister = dynamic_cast<ScriptedLister*>(manager().get_control("ScriptedLister", "C_Rows"));
    ASSERT_NE(lister, nullptr);
    ASSERT_NE(lister->view, nullptr);
    control* script = manager().find_control("PY_Rows");
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->get("Visible"), "true");
    EXPECT_EQ(eval("probe.calls"), "[('Count', '0'), ('Get', '0', '0'), ('Get', '1', '1'), ('Get', '2', '2')]");
    EXPECT_EQ(lister->view->get("Ytotal"), "3");

    // Down with nothing selected chooses the first row and tells the script.
    EXPECT_TRUE(key(*lister, base::key_down));
    EXPECT_EQ(script->get("Selection"), "0");
    EXPECT_TRUE(key(*lister, base::key_down));
    EXPECT_EQ(script->get("Selection"), "1");
    lister->activate("Model", "Name.1");
    EXPECT_EQ(lister->get("Model"), "Song 1");

    // F5 asks the script again.
    ASSERT_EQ(exec("probe.calls.clear()\nprobe.Lister.rows = 2"), "");
    EXPECT_TRUE(key(*lister, base::key_f5));
    EXPECT_EQ(eval("probe.calls[0]"), "('Count', '0')");
    EXPECT_EQ(lister->list_model->count(), 2);
    EXPECT_EQ(lister->view->get("Ytotal"), "2");
}

}  // namespace
}  // namespace orvix::test

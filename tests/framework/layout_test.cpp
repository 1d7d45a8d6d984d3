// Layout expressions over live controls.
#include "framework/layout.h"

#include "tests/framework/framework_fixture.h"

namespace orvix::test {
namespace {

class layout_test : public framework_test {
protected:
    // A live control A at (10, 20) sized 30 x 40, B only in the database, and L to lay out
    // (at 5, 6 sized 7 x 8) with the given "UseLayout" and "Layout." lines.
    control& laid_out(const std::string& use, const std::string& layout_lines) {
        load("(Probe\n(A\n.X = 10\n.Y = 20\n.Width = 30\n.Height = 40\n)\n(B\n.X = 99\n)\n"
             "(L\n.X = 5\n.Y = 6\n.Width = 7\n.Height = 8\n" +
             (use.empty() ? std::string() : ".UseLayout = " + use + "\n") + "(Layout\n" + layout_lines +
             ")\n)\n)\n");
        manager().get_control("Probe", "A");
        return *manager().get_control("Probe", "L");
    }
    class_override probes{"Probe", &make_control<probe>};
};

TEST_F(layout_test, expressions_assign_their_last_value) {
    struct row {
        const char* expression;
        int x;
    } rows[] = {
        {"A.wx", 30},     // fixed letter order: x, then w
        {"A.x", 10},
        {"A.X", 40},      // right edge
        {"left:A.X", 40}, // a label changes nothing
        {"a:b:A.X", 0},   // the term after the first ":" names no control
        {"10,A.X", 40},
        {"A.X,,10", 40},  // an empty item ends the expression
        {"A.X,", 40},
        {"12.5", 12},
        {"-8", -8},
        {" 7", 7},
        {"B.X", 0},       // in the database only: read as a number
        {"A.q", 5},       // none of the six letters: nothing assigned
        {"A.hy", 40},
        {"A.Yy", 60},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.expression);
        manager().reset();
        control& l = laid_out("on", std::string(".X = ") + r.expression + "\n");
        layout(l).apply();
        EXPECT_EQ(l.x, r.x);
        EXPECT_EQ(l.get("X"), std::to_string(r.x));
    }
}

TEST_F(layout_test, edges_give_sizes_from_the_fields_before_them) {
    control& l = laid_out("false", ".X = 50\n.Y = A.y\n.X1 = A.x\n.Y1 = A.Y\n");
    layout(l).apply();
    EXPECT_EQ(l.x, 50);
    EXPECT_EQ(l.width, -40);  // a right edge left of X is kept as it is
    EXPECT_EQ(l.get("Width"), "-40");
    EXPECT_EQ(l.y, 20);
    EXPECT_EQ(l.height, 40);
}

TEST_F(layout_test, without_use_layout_nothing_changes) {
    control& l = laid_out("", ".X = A.X\n.Width = 100\n");
    layout(l).apply();
    EXPECT_EQ(l.x, 5);
    EXPECT_EQ(l.get("X"), "5");
    EXPECT_EQ(l.get("Width"), "7");
}

TEST_F(layout_test, a_control_not_yet_live_writes_zero) {
    control& l = laid_out("on", ".Height = Later.h\n");
    layout(l).apply();
    EXPECT_EQ(l.get("Height"), "0");
    EXPECT_EQ(l.height, 0);
}

}  // namespace
}  // namespace orvix::test

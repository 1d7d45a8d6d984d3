// The window scaler on small rows of controls.
#include "framework/window_scaler.h"

#include "tests/framework/framework_fixture.h"

namespace orvix::test {
namespace {

using ::testing::ElementsAre;

// A log shared by all scaled controls and kept across tests; controls() clears it after making
// them.
std::vector<std::string>& notes() {
    static std::vector<std::string> lines;
    return lines;
}

class scaled : public control {
public:
    scaled() {
        // Each scaled control logs resize events with their width and flag_b, and logs Move calls
        // with their value.
        set_handler(base::type_of<base::resizeevent>(), &scaled::on_resize);
        bind("Move", &scaled::on_move);
    }
    bool on_resize(base::event& e) {
        auto& r = base::as<base::resizeevent>(e);
        notes().push_back(name + " " + std::to_string(r.width) + " kind " + std::to_string(r.flag_b));
        return true;
    }
    bool on_move(const std::string&, const std::string& value) {
        notes().push_back(name + " Move " + value);
        return true;
    }
};
ORVIX_REGISTER_CONTROL_CLASS("Scaled", scaled);

class window_scaler_test : public framework_test {
protected:
    // Controls as "Name X Y Width Height Scale [more lines]".
    void controls(const std::vector<std::string>& lines) {
        std::string db = "(Scaled\n";
        for (const auto& line : lines) {
            std::istringstream in(line);
            std::string name, x, y, w, h, scale, extra;
            in >> name >> x >> y >> w >> h >> scale;
            std::getline(in, extra);
            db += "(" + name + "\n.Window = W\n.X = " + x + "\n.Y = " + y + "\n.Width = " + w +
                  "\n.Height = " + h + "\n";
            if (scale != "-") db += ".Scale = " + scale + "\n";
            std::istringstream more(extra);
            std::string item;
            while (more >> item) db += "." + item.replace(item.find('='), 1, " = ") + "\n";
            db += ")\n";
        }
        load(db + ")\n");
        // Controls are made live by the first word of each line before the notes are cleared.
        for (const auto& line : lines) manager().get_control("Scaled", line.substr(0, line.find(' ')));
        notes().clear();
    }
    void scale(int dx, int dy) {
        window_scaler s(dx, dy);
        s.set_source("W");
        s.scale();
    }
    std::string geometry(const std::string& name) {
        control* c = manager().find_control(name);
        return std::to_string(c->x) + "," + std::to_string(c->y) + " " + std::to_string(c->width) + "x" +
               std::to_string(c->height);
    }
};

TEST_F(window_scaler_test, shares_of_a_row_and_the_controls_that_move) {
    struct row {
        int delta;
        std::vector<std::string> expected;
    };
    // A delta of 7 split over the three x controls gives 2, 2 and 3, with the remainder going to
    // the last, C. Each later control moves by the growth before it, so B goes to 22, C to 44 and
    // D to 67. A delta of -7 gives -2, -2 and -3, with positions 18, 36 and 53.
    for (const row& r : {row{7, {"0,0 12x10", "22,0 12x10", "44,0 13x10", "67,0 5x10"}},
                         row{-7, {"0,0 8x10", "18,0 8x10", "36,0 7x10", "53,0 5x10"}}}) {
        SCOPED_TRACE(r.delta);
        manager().reset();
        controls({"A 0 0 10 10 x", "B 20 0 10 10 x", "C 40 0 10 10 x", "D 60 0 5 10 -"});
        scale(r.delta, 0);
        EXPECT_EQ((std::vector<std::string>{geometry("A"), geometry("B"), geometry("C"), geometry("D")}),
                  r.expected);
        EXPECT_EQ(manager().find_control("C")->get("X"), r.expected[2].substr(0, 2));
    }
}

TEST_F(window_scaler_test, a_row_without_growing_controls_only_moves_by_earlier_rows) {
    // G spans y 0 to 30, so M at y 10 moves by G's growth of 6, but Far at y 40 does not.
    controls({"G 0 0 10 30 x", "M 20 10 5 5 -", "Far 20 40 5 5 -"});
    scale(6, 0);
    EXPECT_EQ(geometry("G"), "0,0 16x30");
    EXPECT_EQ(geometry("M"), "26,10 5x5");    // G still overlaps its row
    EXPECT_EQ(geometry("Far"), "20,40 5x5");  // G ended before it
}

TEST_F(window_scaler_test, of_two_growing_controls_at_one_position_only_the_first_grows) {
    // G1 grows although it is listed second; G2 at the same x keeps its size.
    controls({"G2 0 5 10 10 x", "G1 0 0 10 20 x"});
    scale(4, 0);
    EXPECT_EQ(geometry("G1"), "0,0 14x20");
    EXPECT_EQ(geometry("G2"), "0,5 10x10");
}

TEST_F(window_scaler_test, a_control_that_would_shrink_below_zero_pushes_the_splitters) {
    controls({"Small 0 0 5 10 x", "SPV_LEFT 100 100 1 1 off", "SPV_RIGHT 200 100 1 1 off"});
    // Small would go from 5 to -5, so its size is kept and the splitters get Move -25. Small still
    // gets a resize note with -10.
    scale(-10, 0);
    EXPECT_EQ(geometry("Small"), "0,0 5x10");
    // Once in the trial run, once in the real one.
    EXPECT_THAT(notes(), ElementsAre("SPV_LEFT Move -25", "SPV_RIGHT Move -25", "SPV_LEFT Move -25",
                                     "SPV_RIGHT Move -25", "Small -10 kind 1"));
}

TEST_F(window_scaler_test, off_child_and_driven_controls_are_left_alone) {
    controls({"G 0 0 10 10 xy", "Off 20 0 10 10 off", "Kid 20 0 10 10 - Child=true",
              "Driven 20 0 10 10 - ScaleControl=Bar"});
    // These three share G's row, yet Scale off, Child=true and ScaleControl leave them unmoved and
    // unnotified.
    scale(5, 0);
    EXPECT_EQ(geometry("Off"), "20,0 10x10");
    EXPECT_EQ(geometry("Kid"), "20,0 10x10");
    EXPECT_EQ(geometry("Driven"), "20,0 10x10");
    EXPECT_THAT(notes(), ElementsAre("G 5 kind 1"));
}

TEST_F(window_scaler_test, both_directions_notify_twice_first_intermediate_then_final) {
    controls({"G 0 0 10 10 xy", "M 20 20 5 5 - ScaleFlag=nm"});
    // With xy, G grows by 3 and 4. M, with ScaleFlag nm, does not move but is still notified. The
    // two passes give kind 0 and then kind 1, each carrying 3.
    scale(3, 4);
    EXPECT_EQ(geometry("G"), "0,0 13x14");
    EXPECT_EQ(geometry("M"), "20,20 5x5");  // no-move
    EXPECT_THAT(notes(), ElementsAre("G 3 kind 0", "M 3 kind 0", "G 3 kind 1", "M 3 kind 1"));
}

TEST_F(window_scaler_test, scale_text_items) {
    controls({"A 30 0 10 10 off", "T 0 50 10 10 x:A.xW", "U 0 70 10 10 A.xW"});
    // A's x of 30 is the source for T and U. T takes X 30 and widens by 5 in the x pass. U,
    // without the x: prefix, widens in both passes: 10 + 5 + 5 = 20.
    scale(5, 2);
    EXPECT_EQ(geometry("T"), "30,50 15x10");
    EXPECT_EQ(geometry("U"), "30,70 20x10");  // also in the y pass: dx once more
}

TEST_F(window_scaler_test, area_and_split_select_one_side) {
    controls({"In 0 0 10 10 x", "Out 100 0 10 10 x"});
    window_scaler s(4, 0);
    s.set_source("W");
    // Window scope with the 50 x 50 area scales only In, which grows by 4 and ends at 1, 2, the
    // values given to set_split. Out, at x 100, lies outside the area and stays.
    s.window_scope = true;
    s.set_area(0, 0, 50, 50);
    s.set_split(1, 2);
    s.scale();
    EXPECT_EQ(geometry("In"), "1,2 14x10");
    EXPECT_EQ(geometry("Out"), "100,0 10x10");
}

}  // namespace
}  // namespace orvix::test

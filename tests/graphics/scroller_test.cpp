// The "Scroller" control class on a small skin in a scene of the headless window system,
// scrolling a small list class that redraws its attached bars as a list view does.
#include "graphics/scroller_control.h"

#include <algorithm>

#include "framework/control_manager.h"
#include "gfx/gc.h"
#include "tests/graphics/graphics_fixture.h"

namespace orvix::test {
namespace {

constexpr unsigned grey = 0x404040, red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF, yellow = 0xFFFF00,
                   white = 0xFFFFFF;

// A scrolled control that shows "Rows" units: on "Visible" = "screenupdate" it records its
// start and who called, moves its end along and redraws its attached bars.
class scrolled_list : public probe {
public:
    scrolled_list() { bind("Visible", &scrolled_list::redraw); }
    bool redraw(const std::string&, const std::string& value) {
        if (value != "screenupdate") return true;
        set_int("Xend", std::min(get_decimal("Xstart") + get_decimal("Rows"), get_decimal("Xtotal")));
        log().push_back(name + ":" + get("Xstart") + " by " + get_path("Caller.Typ") + "." + get_path("Caller.Name"));
        group.set_command("Visible", "screenupdate");
        group.send();
        return true;
    }
};

const char* const skin =
    "(Window\n(W_Test\n.Title = Test\n.Width = 260\n.Height = 120\n)\n)\n"
    "(Szene\n(S_Test\n.Window = W_Test\n(Visible_Execute\n: List.L_Songs\n: Scroller.SC_Songs\n)\n)\n)\n"
    "(List\n(L_Songs\n.Xstart = 10\n.Xend = 20\n.Xtotal = 100\n)\n)\n"
    "(Bitmap\n(BM_Back\n.File = back.bmp\n)\n(BM_Up\n.File = up.bmp\n)\n(BM_Down\n.File = down.bmp\n)\n"
    "(BM_Top\n.File = top.bmp\n)\n(BM_Bottom\n.File = bottom.bmp\n)\n(BM_Bar\n.File = bar.bmp\n)\n)\n";

// A horizontal bar 200 wide at (20, 50): arrows of 16, caps of 4.
const char* const bar_entry =
    "(Scroller\n(SC_Songs\n.X = 20\n.Y = 50\n.Width = 200\n.Height = 5\n.Orientation = horizontal\n"
    ".Control = List.L_Songs\n.Background = BM_Back\n.Up = BM_Up\n.Down = BM_Down\n.BarTop = BM_Top\n"
    ".BarBottom = BM_Bottom\n.Bar = BM_Bar\n(Events\n: MouseDown\n: MouseMove\n: MouseUp\n)\n)\n)\n";

class scroller_test : public window_fixture {
protected:
    void SetUp() override {
        scene_fixture::SetUp();
        pictures_with_caps(4);
    }
    void pictures_with_caps(int cap) {
        picture("back.bmp", 8, 12, grey);
        picture("up.bmp", 16, 12, red);
        picture("down.bmp", 16, 12, green);
        picture("top.bmp", cap, 12, blue);
        picture("bottom.bmp", cap, 12, yellow);
        picture("bar.bmp", 1, 12, white);
    }
    // Loads the skin with the range of the list and opens the scene.
    void open(int start, int end, int total, const std::string& entry = bar_entry) {
        load(std::string(skin) + entry);
        manager().set_value("List.L_Songs.Xstart", std::to_string(start));
        manager().set_value("List.L_Songs.Xend", std::to_string(end));
        manager().set_value("List.L_Songs.Xtotal", std::to_string(total));
        manager().set_value("List.L_Songs.Rows", std::to_string(end - start));
        scene("S_Test")->activate("Visible", "true");
        platform::headless::run_pending();
        calls().clear();
    }
    Scroller& bar() { return *dynamic_cast<Scroller*>(manager().get_control("Scroller", "SC_Songs")); }
    void press(int x, int y) {
        const auto p = on_screen(x, y);
        platform::headless::move_mouse(p.x, p.y);
        platform::headless::press_button(platform::vk::left_button);
        platform::headless::run_pending();
    }
    void release() {
        platform::headless::release_button(platform::vk::left_button);
        platform::headless::run_pending();
    }
    unsigned back_buffer(int x, int y) { return pixel_of(window("W_Test")->native.gc.back_buffer, x, y); }
    // The colours of the bar's row of the back buffer, one letter per pixel.
    std::string row_letters() {
        std::string out;
        for (int px = 20; px < 220; ++px) {
            switch (back_buffer(px, 55)) {
                case grey: out += '.'; break;
                case red: out += '<'; break;
                case green: out += '>'; break;
                case blue: out += '['; break;
                case yellow: out += ']'; break;
                case white: out += '='; break;
                default: out += '?';
            }
        }
        return out;
    }

    class_override list_class{"List", &make_control<scrolled_list>};
};

std::string bar_picture(int start, int middle) {
    std::string out = std::string(16, '<') + std::string(start - 16, '.') + "[[[[" + std::string(middle, '=') +
                      "]]]]";
    return out + std::string(184 - out.size(), '.') + std::string(16, '>');
}

TEST_F(scroller_test, the_thumb_shows_the_visible_share_of_the_range) {
    struct row {
        const char* name;
        int cap, start, end, total;
        int bar_start, bar_end, bar_middle;
    };
    const row rows[] = {
        {"a tenth from the tenth unit", 4, 10, 20, 100, 33, 50, 9},
        {"at the end", 4, 95, 100, 100, 176, 184, 0},
        {"caps too long for the end: the thumb moves back", 10, 95, 100, 100, 164, 184, 0},
        {"nothing to scroll: the whole track", 4, 0, 0, 0, 16, 184, 160},
        {"all visible", 4, 0, 100, 100, 16, 184, 160},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        fresh();
        pictures_with_caps(r.cap);
        open(r.start, r.end, r.total);
        Scroller& s = bar();
        EXPECT_EQ(s.get("Height"), "12");  // as thick as the Up arrow
        EXPECT_EQ(s.track_start, 16);
        EXPECT_EQ(s.track_length, 168);
        EXPECT_EQ(s.bar_start, r.bar_start);
        EXPECT_EQ(s.bar_end, r.bar_end);
        EXPECT_EQ(s.bar_middle, r.bar_middle);
        if (r.cap == 4) {
            EXPECT_EQ(row_letters(), bar_picture(r.bar_start, r.bar_middle));
        }
    }
}

TEST_F(scroller_test, arrows_and_track_step_and_page_the_list) {
    struct row {
        const char* name;
        int start, end, total;
        int click_x;  // in the bar, from its left edge
        const char* new_start;
    };
    const row rows[] = {
        {"up arrow", 10, 20, 100, 5, "9"},
        {"up arrow at the start", 0, 10, 100, 15, "0"},
        {"down arrow", 10, 20, 100, 184, "11"},
        {"down arrow at the end", 90, 100, 100, 199, "90"},
        {"track before the thumb", 30, 40, 100, 20, "20"},
        {"track before the thumb, near the start", 3, 13, 100, 17, "0"},
        {"track behind the thumb", 10, 20, 25, 180, "15"},
        {"track behind the thumb from the start", 0, 20, 25, 182, "5"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        fresh();
        open(r.start, r.end, r.total);
        click(20 + r.click_x, 55);
        EXPECT_EQ(manager().get("List", "L_Songs", "Xstart"), r.new_start);
        // The list redraws once, knowing who moved it, and forgets the caller afterwards.
        EXPECT_EQ(calls(), std::vector<std::string>{std::string("L_Songs:") + r.new_start + " by Scroller.SC_Songs"});
        EXPECT_EQ(manager().get_control("List", "L_Songs")->get_path("Caller.Name"), "");
    }
}

TEST_F(scroller_test, the_redrawn_list_redraws_the_attached_bar) {
    open(10, 20, 25);
    // The scene's "szenefinished" attached the bar to the list.
    EXPECT_TRUE(manager().get_control("List", "L_Songs")->group.contains(&bar()));
    click(200, 55);  // behind the thumb: 15 .. 25
    EXPECT_EQ(manager().get("List", "L_Songs", "Xstart"), "15");
    EXPECT_EQ(bar().bar_start, 117);  // trunc(15 / 25 * 168 + 16.5)
    const auto p = on_screen(20 + 117, 55);
    EXPECT_EQ(screen_pixel(p.x, p.y), blue);
    // "screencopy" copies without reading the range again.
    manager().set_value("List.L_Songs.Xstart", "0");
    bar().activate("Visible", "screencopy");
    EXPECT_EQ(bar().bar_start, 117);
}

TEST_F(scroller_test, dragging_the_thumb_follows_the_pointer_within_the_range) {
    open(0, 10, 100);  // thumb from 16 over 16 pixels, caps 8: 160 pixels of travel
    press(20 + 20, 55);
    EXPECT_TRUE(bar().dragging);
    move(20 + 60, 55);
    EXPECT_EQ(manager().get("List", "L_Songs", "Xstart"), "25");  // trunc(40 / 160 * 100)
    // The capture keeps the moves coming outside the bar, even outside the window.
    move(400, 130);
    EXPECT_EQ(manager().get("List", "L_Songs", "Xstart"), "90");  // total - visible
    move(2, 2);
    EXPECT_EQ(manager().get("List", "L_Songs", "Xstart"), "0");
    calls().clear();
    move(3, 2);  // same start: nothing is sent
    EXPECT_TRUE(calls().empty());
    move(-30, 200);
    release();
    EXPECT_FALSE(bar().dragging);
    move(20 + 60, 55);
    EXPECT_TRUE(calls().empty());
}

TEST_F(scroller_test, a_vertical_bar_takes_the_width_of_its_up_arrow) {
    struct row {
        const char* orientation;
        bool horizontal;
    };
    for (const row& r : {row{"horizontal", true}, row{"Horizontal", false}, row{"", false}}) {
        SCOPED_TRACE(r.orientation);
        fresh();
        open(0, 50, 100,
             std::string("(Scroller\n(SC_Songs\n.X = 0\n.Y = 0\n.Width = 5\n.Height = 100\n.Orientation = ") +
                 r.orientation + "\n.Up = BM_Up\n.Down = BM_Down\n.BarTop = BM_Top\n.BarBottom = BM_Bottom\n)\n)\n");
        Scroller& s = bar();
        EXPECT_EQ(s.horizontal, r.horizontal);
        EXPECT_EQ(s.get(r.horizontal ? "Height" : "Width"), r.horizontal ? "12" : "16");
    }
    // The vertical bar reads the "Y" range of the list, and a bar with no range reads 0, 0, 1.
    Scroller& s = bar();
    EXPECT_EQ(s.range_total, 1);
    manager().set_value("Scroller.SC_Songs.Control", "List.L_Songs");
    manager().set_value("List.L_Songs.Ytotal", "40");
    manager().set_value("List.L_Songs.Yend", "nonsense");
    s.activate("Engine", "new");
    s.activate("Visible", "true");
    EXPECT_EQ(s.range_total, 40);
    EXPECT_EQ(s.range_end, 0);  // not a number: kept
    EXPECT_EQ(s.track_length, 100 - 24);
}

TEST_F(scroller_test, without_a_scrolled_control_clicks_change_nothing) {
    open(10, 20, 100, std::string(bar_entry).replace(std::string(bar_entry).find("List.L_Songs"), 12, "List."));
    Scroller& s = bar();
    EXPECT_EQ(s.range_start, 0);
    EXPECT_EQ(s.range_end, 0);
    EXPECT_EQ(s.range_total, 1);
    EXPECT_EQ(s.bar_start, 16);  // both caps at the start of the track
    click(20 + 100, 55);
    click(20 + 5, 55);
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(manager().get("List", "L_Songs", "Xstart"), "10");
}

TEST_F(scroller_test, only_a_final_resize_of_an_active_bar_rebuilds_it) {
    open(10, 20, 100);
    Scroller& s = bar();
    auto resize = [&](int kind, int new_width) {
        s.set_int("Width", new_width);
        s.layout();
        auto e = base::make<base::resizeevent>();
        e.flag_b = kind;
        s.dispatch(e);
        return s.surface.width();
    };
    EXPECT_EQ(resize(3, 150), 200);
    EXPECT_EQ(resize(0, 150), 200);
    EXPECT_EQ(resize(1, 150), 150);
    EXPECT_EQ(s.track_length, 118);
    s.activate("Visible", "disable");
    EXPECT_EQ(resize(1, 120), 150);
}

}  // namespace
}  // namespace orvix::test

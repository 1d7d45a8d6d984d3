// The "PopUp" control class: a popup menu opened by a right click on a control with a
// "Menu", drawn through a ListView in its own popup window, with its own message loop.
// While the loop runs, a "Driver" control acts as the user on the main window's timer ticks.
#include <gmock/gmock.h>

#include <deque>
#include <functional>

#include "framework/window_procedure.h"
#include "graphics/list_view_control.h"
#include "graphics/popup_control.h"
#include "tests/framework/scene_skin.h"

namespace orvix::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
namespace vk = platform::vk;

// One scripted user action per timer tick while a popup is open. When the script has run
// out and the popup is still open after a while, it cancels the popup and says so.
class user_driver : public control {
public:
    user_driver() {
        bind("Visible", &control::accept_action);
        bind("Engine", &control::accept_action);
        set_handler(base::type_of<base::commandevent>(), &user_driver::on_command);
    }
    static std::deque<std::function<void()>>& script() {
        static std::deque<std::function<void()>> steps;
        return steps;
    }
    static int& idle_ticks() {
        static int ticks = 0;
        return ticks;
    }
    bool on_command(base::event& e) {
        if (base::as<base::commandevent>(e).command != "timer" || !popup_open) return true;
        if (!script().empty()) {
            auto step = std::move(script().front());
            script().pop_front();
            step();
        } else if (++idle_ticks() > 25) {
            probe::log().push_back("popup left open");
            popup_cancelled = true;
        }
        return true;
    }
};

const char* const skin =
    "(Window\n"
    "(W_Main\n.Title = Main\n.X = 100\n.Y = 100\n.Width = 300\n.Height = 200\n)\n"
    "(W_PopUp\n.Title = PopUp\n.Parent = W_Main\n.Style = Popup\n.Width = 40\n.Height = 40\n)\n"
    ")\n"
    "(Szene\n"
    "(S_Main\n.Window = W_Main\n(Visible_Execute\n: Probe.P_List\n: Driver.D_Driver\n)\n)\n"
    "(S_PopUp\n.Window = W_PopUp\n(Post_Execute\n: W_PopUp.SetFokus.PU_Songs\n)\n)\n"
    ")\n"
    "(PopUp\n(PU_Songs\n.Window = W_PopUp\n.Szene = S_PopUp\n.View = ListView.LV_PopUp\n"
    "(Events\n: MouseDown\n: MouseMove\n: KeyDown\n)\n)\n)\n"
    "(ListView\n(LV_PopUp\n.Window = W_PopUp\n.X = 2\n.Y = 2\n.Width = 200\n.Height = 100\n"
    ".Background = BM_PopBack\n(Font\n.Size = 14\n.Color = 000000\n)\n)\n)\n"
    "(Bitmap\n(BM_PopBack\n.File = pop.bmp\n.PatternX = 8\n.PatternY = 8\n)\n)\n"
    "(Menu\n"
    "(M_Songs\n.View = PopUp.PU_Songs\n"
    "(Commands\n"
    "(Open\n.Text = Open\n.Function = P_Target.Show\n.Functionvalue = open\n)\n"
    "(Hidden\n.Text = Hidden\n.Function = P_Target.Show\n.Functionvalue = hidden\n)\n"
    "(Play\n.Text = Play\n.Function = Probe.P_Target.Show\n)\n"
    "(Queue\n.Text = Queue\n.Calling = list\n(Function\n: P_Target.Show.first\n: P_Target.Show.second\n)\n)\n"
    ")\n"
    "(Selection\n(Zero\n(Default\n: Open\n: Hidden\n: Play\n: Queue\n)\n)\n)\n"
    ")\n"
    "(M_Nothing\n.View = PopUp.PU_Songs\n(Commands\n(Open\n.Text = Open\n)\n)\n)\n"
    ")\n"
    "(Probe\n"
    "(P_List\n.X = 10\n.Y = 10\n.Width = 100\n.Height = 100\n.Menu = M_Songs\n(Events\n: MouseDown\n)\n"
    "(Menus\n.Open = 1\n.Play = 1\n.Queue = 1\n)\n)\n"
    "(P_Target\n.X = 0\n)\n"
    ")\n"
    "(Driver\n(D_Driver\n(Events\n: Command\n)\n)\n)\n";

constexpr unsigned background = 0x606060;  // the list's tile; brightened it is 0xC0C0C0

// What the user does in the open popup.
enum class act { click_row, click_below_rows, click_main, key, right_press_main, right_press_popup,
                 release_right, quit };
struct action {
    act what;
    int arg = 0;
};

class popup_test : public scene_fixture {
protected:
    void SetUp() override {
        scene_fixture::SetUp();
        saved_check = window_procedure_links().check_engines;
        window_procedure_links().check_engines = [] {};
        user_driver::script().clear();
        user_driver::idle_ticks() = 0;
        popup_open = false;
        picture("pop.bmp", 8, 8, background);
        load(skin);
        manager().get_control("Probe", "P_Target");
        scene("S_Main")->activate("Visible", "true");
        platform::headless::run_pending();
        calls().clear();
    }
    void TearDown() override {
        window_procedure_links().check_engines = saved_check;
        scene_fixture::TearDown();
    }

    PopUp& popup() { return *dynamic_cast<PopUp*>(manager().get_control("PopUp", "PU_Songs")); }
    ListView& view() { return *dynamic_cast<ListView*>(manager().get_control("ListView", "LV_PopUp")); }
    platform::rect popup_rect() { return window_rect(*window("W_PopUp")); }
    int pitch() { return view().row_height + view().row_gap; }
    // Screen point in the middle of the text band of row k.
    platform::point row_point(int k) {
        const platform::rect r = popup_rect();
        return {r.left + view().x + 20, r.top + view().y + view().row_gap / 2 + k * pitch() + pitch() / 2};
    }
    void perform(const action& a) {
        namespace h = platform::headless;
        const platform::point main{100 + 200, 100 + 150};  // W_Main, beside P_List and the popup
        switch (a.what) {
        case act::click_row: h::click(row_point(a.arg).x, row_point(a.arg).y); break;
        case act::click_below_rows: h::click(row_point(0).x, popup_rect().bottom - 2); break;
        case act::click_main: h::click(main.x, main.y); break;
        case act::key: h::type_key(a.arg); break;
        case act::right_press_main:
            h::move_mouse(main.x, main.y);
            h::press_button(vk::right_button);
            break;
        case act::right_press_popup:
            h::move_mouse(row_point(0).x, row_point(0).y);
            h::press_button(vk::right_button);
            break;
        case act::release_right: h::release_button(vk::right_button); break;
        case act::quit: platform::post_quit_message(3); break;
        }
    }
    // A right click on P_List at its window point (50, 50); the popup's loop then meets the
    // actions, one per timer tick.
    void right_click_with(const std::vector<action>& actions) {
        for (const action& a : actions) user_driver::script().push_back([this, a] { perform(a); });
        platform::headless::click(150, 150, vk::right_button);
        platform::headless::run_pending();
    }
    // The log lines of the command target.
    std::vector<std::string> commands() {
        std::vector<std::string> out;
        for (const std::string& line : calls())
            if (line.rfind("P_Target:", 0) == 0 || line == "popup left open") out.push_back(line);
        return out;
    }

    std::function<void()> saved_check;
    class_override driver_class{"Driver", &make_control<user_driver>};
};

TEST_F(popup_test, a_right_click_opens_the_enabled_commands_at_the_pointer) {
    platform::rect shown;
    bool open = false, visible = false;
    std::vector<std::string> rows;
    user_driver::script().push_back([&] {
        shown = popup_rect();
        open = popup_open;
        visible = platform::is_window_visible(window("W_PopUp")->native.handle);
        command_list_model& m = *popup().command_model;
        for (m.first(); !m.at_end(); m.next()) rows.push_back(m.text());
        // Every row shows text: dark pixels on the tile.
        for (int k = 0; k < 3; ++k) {
            const auto band = platform::headless::read_screen(
                {shown.left + 2, row_point(k).y - 4, shown.left + 60, row_point(k).y + 4});
            int dark = 0;
            for (int y = 0; y < band.height; ++y)
                for (int x = 0; x < band.width; ++x) dark += band.pixel(x, y) < 0x303030;
            EXPECT_GT(dark, 3) << "row " << k;
        }
        perform({act::key, vk::escape});
    });
    platform::headless::click(150, 150, vk::right_button);
    platform::headless::run_pending();

    EXPECT_TRUE(open);
    EXPECT_TRUE(visible);
    EXPECT_THAT(rows, ElementsAre("Open", "Play", "Queue"));
    // 10 pixels above and left of the pointer; the measured list, at least 100 wide.
    std::int32_t w = 0, h = 0;
    view().measure(w, h);
    EXPECT_EQ(shown.left, 140);
    EXPECT_EQ(shown.top, 140);
    EXPECT_EQ(shown.width(), std::max(w, 100) + 10);
    EXPECT_EQ(shown.height(), h + 5);
    EXPECT_EQ(h, 3 * pitch() + 2);
    // The clicked control was told first (a list selects the row under the pointer).
    EXPECT_THAT(calls(), testing::Contains("P_List:mousedown"));
    // Esc: closed, nothing run.
    EXPECT_THAT(commands(), IsEmpty());
    EXPECT_FALSE(popup_open);
    EXPECT_FALSE(platform::is_window_visible(window("W_PopUp")->native.handle));
}

TEST_F(popup_test, the_user_chooses_or_cancels_by_mouse_and_keyboard) {
    struct row {
        const char* case_name;
        std::vector<action> actions;
        std::vector<std::string> commands;
    };
    const row rows[] = {
        {"a click on the second row: the caller's address is the value", {{act::click_row, 1}},
         {"P_Target:Show=Probe.P_List"}},
        // The earlier popup's choice stays in the view's "Selected": it must not count.
        {"press and release below the rows", {{act::click_below_rows}}, {}},
        {"a click on the first row", {{act::click_row, 0}}, {"P_Target:Show=open"}},
        {"a click on a list command runs the whole list", {{act::click_row, 2}},
         {"P_Target:Show=first", "P_Target:Show=second"}},
        {"a click in another window", {{act::click_main}}, {}},
        {"Esc", {{act::key, vk::escape}}, {}},
        {"Down with nothing selected, Return", {{act::key, vk::down}, {act::key, vk::return_key}},
         {"P_Target:Show=open"}},
        {"Down, Down, Return", {{act::key, vk::down}, {act::key, vk::down}, {act::key, vk::return_key}},
         {"P_Target:Show=Probe.P_List"}},
        {"Down stops at the last shown row",
         {{act::key, vk::down}, {act::key, vk::down}, {act::key, vk::down}, {act::key, vk::down},
          {act::key, vk::return_key}},
         {"P_Target:Show=first", "P_Target:Show=second"}},
        {"Up stops at row 0",
         {{act::key, vk::down}, {act::key, vk::down}, {act::key, vk::up}, {act::key, vk::up}, {act::key, vk::up},
          {act::key, vk::return_key}},
         {"P_Target:Show=open"}},
        {"a letter selects row 0", {{act::key, vk::down}, {act::key, vk::down}, {act::key, 'Q'},
                                    {act::key, vk::return_key}},
         {"P_Target:Show=open"}},
        {"Down then Esc", {{act::key, vk::down}, {act::key, vk::escape}}, {}},
        {"the right button held over another window",
         {{act::key, vk::down}, {act::right_press_main}}, {}},
        {"the right button held over the popup",
         {{act::right_press_popup}, {act::release_right}, {act::click_row, 1}}, {"P_Target:Show=Probe.P_List"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.case_name);
        calls().clear();
        right_click_with(r.actions);
        // A right button still held goes up beside P_List, where it opens no menu.
        platform::headless::move_mouse(300, 250);
        platform::headless::release_button(vk::right_button);
        platform::headless::run_pending();
        EXPECT_EQ(commands(), r.commands);
        EXPECT_FALSE(popup_open);
        EXPECT_TRUE(user_driver::script().empty());
        user_driver::script().clear();
        user_driver::idle_ticks() = 0;
    }
}

TEST_F(popup_test, the_row_under_the_pointer_is_highlighted_on_the_screen) {
    // A point of row k right of its text: the tile, brightened when the row is highlighted.
    auto blank_of_row = [&](int k) { return screen_pixel(popup_rect().right - 8, row_point(k).y); };
    auto move_to = [&](int k, int dy) {
        platform::headless::move_mouse(row_point(k).x, row_point(k).y + dy);
    };
    struct seen {
        int hover;
        unsigned row0, row1;
    };
    std::vector<seen> after;
    auto look = [&] {
        after.push_back({popup().hover_row, blank_of_row(0), blank_of_row(1)});
    };
    auto& script = user_driver::script();
    script.push_back(look);
    script.push_back([&] { move_to(0, -2); });
    script.push_back(look);
    script.push_back([&] { move_to(0, 3); });
    script.push_back(look);
    script.push_back([&] { move_to(1, 0); });
    script.push_back(look);
    script.push_back([&] { perform({act::key, vk::down}); });
    script.push_back(look);
    script.push_back([&] { perform({act::key, vk::escape}); });
    platform::headless::click(150, 150, vk::right_button);
    platform::headless::run_pending();

    ASSERT_EQ(after.size(), 5u);
    EXPECT_EQ(after[0].hover, -1);
    EXPECT_EQ(after[0].row0, background);
    EXPECT_EQ(after[1].hover, 0);
    EXPECT_EQ(after[1].row0, 0xC0C0C0u);
    EXPECT_EQ(after[1].row1, background);
    // Within the same row nothing changes.
    EXPECT_EQ(after[2].hover, 0);
    EXPECT_EQ(after[2].row0, 0xC0C0C0u);
    // The next row: the old one plain again, the new one bright, both on the screen.
    EXPECT_EQ(after[3].hover, 1);
    EXPECT_EQ(after[3].row0, background);
    EXPECT_EQ(after[3].row1, 0xC0C0C0u);
    // The keyboard's row shows too: the whole list is drawn again with row 0 selected.
    EXPECT_EQ(after[4].row0, 0xC0C0C0u);
    EXPECT_EQ(after[4].row1, background);
    EXPECT_THAT(commands(), IsEmpty());
}

TEST_F(popup_test, a_menu_without_enabled_commands_opens_nothing) {
    manager().get_control("Probe", "P_List");
    PopUp& p = popup();
    p.set_path("Caller.Name", "P_List");
    EXPECT_FALSE(p.Visible("Visible", "M_Nothing"));
    EXPECT_FALSE(window("W_PopUp")->created());
    EXPECT_FALSE(popup_open);
    EXPECT_EQ(p.command_model, nullptr);
    // A Menu that does not exist neither.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(p.Visible("Visible", "M_Missing"));
    testing::internal::GetCapturedStdout();
}

TEST_F(popup_test, a_quit_during_the_popup_closes_it_and_still_ends_the_program) {
    right_click_with({{act::key, vk::down}, {act::quit}});
    EXPECT_FALSE(popup_open);
    EXPECT_FALSE(platform::is_window_visible(window("W_PopUp")->native.handle));
    // The loop ended as after any other end: the keyboard's row was chosen.
    EXPECT_THAT(commands(), ElementsAre("P_Target:Show=open"));
    platform::message m;
    ASSERT_TRUE(platform::peek_message(m, 0, false));
    EXPECT_EQ(m.id, platform::msg::quit);
    EXPECT_EQ(platform::quit_code(), 3);
}

}  // namespace
}  // namespace orvix::test

// The "Button" and "ButtonBar" control classes on tiny skins, in scenes of the headless
// window system.
#include "graphics/button_control.h"

#include "core/process_values.h"
#include "graphics/bitmap_control.h"
#include "graphics/button_bar_control.h"
#include "platform/message_box.h"
#include "tests/graphics/graphics_fixture.h"

namespace orvix::test {
namespace {

// Each picture file is one flat colour, so a single pixel tells which state picture is shown.
constexpr unsigned grey = 0x808080, red = 0xE02010, blue = 0x2040F0, green = 0x00C040, yellow = 0xF0E000;

// A window with one button at (10, 20) and its three state pictures; `states` names the
// state properties (with the prefix they need), `more` adds to the button's entry.
std::string button_skin(const std::string& states, const std::string& more = "") {
    // The Command event lets the "timer" command reach the button; BM_Scaled is a fixed-size
    // picture in W_Test for the ScaleBitmap test.
    return "(Window\n(W_Test\n.Title = Test\n.Width = 120\n.Height = 80\n)\n)\n"
           "(Szene\n(S_Test\n.Window = W_Test\n(Visible_Execute\n: Bitmap.BM_Back\n: Button.B_Play\n)\n)\n)\n"
           "(Probe\n(P_Target\n.X = 0\n)\n)\n"
           "(Bitmap\n(BM_Back\n.File = green.bmp\n.Size = fixed\n.Width = 120\n.Height = 80\n)\n"
           "(BM_P\n.File = grey.bmp\n)\n(BM_A\n.File = red.bmp\n)\n(BM_R\n.File = blue.bmp\n)\n"
           "(BM_Scaled\n.File = yellow.bmp\n.Size = fixed\n.Window = W_Test\n)\n)\n"
           "(Button\n(B_Play\n.X = 10\n.Y = 20\n" +
           states +
           ".Function = P_Target.Show\n.Functionvalue = clicked\n"
           "(Events\n: MouseDown\n: MouseUp\n: MouseMove\n: Command\n)\n" +
           more + ")\n)\n";
}

// No prefix: the state properties sit on the button itself.
const char* const plain_states = ".Passiv = BM_P\n.Aktiv = BM_A\n.RollOver = BM_R\n";

class button_test : public window_fixture {
protected:
    void SetUp() override {
        scene_fixture::SetUp();
        picture("green.bmp", 30, 20, green);
        picture("grey.bmp", 16, 10, grey);
        picture("red.bmp", 16, 10, red);
        picture("blue.bmp", 16, 10, blue);
        picture("yellow.bmp", 16, 10, yellow);
        // Drains boxes left from earlier, so later checks see only those this test causes.
        platform::take_shown_message_boxes();
    }
    void TearDown() override {
        // animations_on and screen_updates_off are globals that tests switch; resetting them keeps
        // one test from leaking into the next.
        animations_on = true;
        screen_updates_off = false;
        scene_fixture::TearDown();
    }
    void open(const std::string& skin) {
        load(skin);
        // The probe is made live before the scene opens; calls are cleared after, so only a test's
        // own input counts.
        manager().get_control("Probe", "P_Target");
        scene("S_Test")->activate("Visible", "true");
        platform::headless::run_pending();
        calls().clear();
    }
    Button& button(const std::string& name = "B_Play") {
        return *dynamic_cast<Button*>(manager().get_control("Button", name));
    }
    void tick(Button& b) {
        // A "timer" command moves the roll-over fade on; the test sends it directly instead of
        // waiting.
        auto e = base::make<base::commandevent>();
        e.command = "timer";
        b.dispatch(e);
    }
};

TEST_F(button_test, the_state_pictures_are_named_with_the_prefix_and_size_the_button) {
    struct row {
        const char* prefix;
        const char* states;
    };
    // With Prefix = Play the state names are looked up in the Play block, so both rows resolve
    // Aktiv to BM_A.
    const row rows[] = {
        {"", plain_states},
        {"Play", ".Prefix = Play\n(Play\n.Passiv = BM_P\n.Aktiv = BM_A\n.RollOver = BM_R\n)\n"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.prefix);
        fresh();
        open(button_skin(r.states));
        Button& b = button();
        EXPECT_EQ(b.state_bitmap("Aktiv"), "BM_A");
        EXPECT_EQ(b.state_bitmap("RollOver"), "BM_R");
        // The resting picture gives the button its size; "Reset" defaults to "on".
        EXPECT_EQ(b.get("Width"), "16");
        EXPECT_EQ(b.get("Height"), "10");
        EXPECT_EQ(b.get("Reset"), "on");
        EXPECT_EQ(b.state, "Passiv");
        // The 16 x 10 button at 10, 20 covers x 10 to 25 and y 20 to 29; x 26 is background.
        EXPECT_EQ(screen(10, 20), grey);
        EXPECT_EQ(screen(25, 29), grey);
        EXPECT_EQ(screen(26, 29), green);
        // Setting State redraws the button at once.
        b.activate("State", "Aktiv");
        EXPECT_EQ(screen(10, 20), red);
    }
}

TEST_F(button_test, a_click_runs_the_functions_and_the_mouse_up_returns_by_reset) {
    struct row {
        const char* more;
        std::vector<std::string> calls;
        const char* state_after;
    };
    // Default Reset (on) returns to Passiv at mouse-up, Reset off keeps Aktiv, and Calling = list
    // runs the Functions entries in order.
    const row rows[] = {
        {"", {"P_Target:Show=clicked"}, "Passiv"},
        {".Reset = off\n", {"P_Target:Show=clicked"}, "Aktiv"},
        {".Calling = list\n(Functions\n: P_Target.Show.one\n: P_Target.Show.two\n)\n",
         {"P_Target:Show=one", "P_Target:Show=two"},
         "Passiv"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.more);
        fresh();
        open(button_skin(plain_states, r.more));
        Button& b = button();
        click(5, 5);  // beside the button
        EXPECT_TRUE(calls().empty());
        // The pressed picture is shown and kept for 100 ms before the mouse-up arrives.
        auto down = base::make<base::mousedownevent>();
        // Window coordinates inside the button's 10..25 by 20..29.
        down.x = 12;
        down.y = 22;
        const std::uint32_t before = platform::get_tick_count();
        b.dispatch(down);
        // The mouse-down holds for at least 100 ticks, and the functions have already run before
        // any mouse-up.
        EXPECT_GE(platform::get_tick_count() - before, 100u);
        EXPECT_EQ(down.consumed, 1);
        EXPECT_EQ(b.state, "Aktiv");
        EXPECT_EQ(screen(10, 20), red);
        EXPECT_EQ(calls(), r.calls);
        auto up = base::make<base::mouseupevent>();
        b.dispatch(up);
        EXPECT_EQ(b.state, r.state_after);
        // The same through the window: a real click.
        calls().clear();
        // In the Reset off row the button is already Aktiv from the click dispatched above.
        click(12, 22);
        EXPECT_EQ(calls(), r.calls);
        EXPECT_EQ(b.state, r.state_after);
    }
}

TEST_F(button_test, prevert_swallows_the_next_click_only) {
    open(button_skin(plain_states));
    // "prevert" makes the button swallow one click.
    button().activate("Visible", "prevert");
    click(12, 22);
    EXPECT_TRUE(calls().empty());
    click(12, 22);
    EXPECT_EQ(calls(), (std::vector<std::string>{"P_Target:Show=clicked"}));
}

TEST_F(button_test, a_switch_lets_the_list_of_the_current_state_choose_the_next) {
    // Calling = switch picks the Functions block named by the current state: from Passiv the click
    // sets Aktiv and calls Show "on", from Aktiv it goes back with "off". Reset off keeps the
    // mouse-up from sending the state to Passiv between clicks.
    open(button_skin(".Passiv = BM_P\n.Aktiv = BM_A\n", ".Calling = switch\n.Reset = off\n"
                                   "(Functions\n(Passiv\n: B_Play.State.Aktiv\n: P_Target.Show.on\n)\n"
                                   "(Aktiv\n: B_Play.State.Passiv\n: P_Target.Show.off\n)\n)\n"));
    click(12, 22);
    EXPECT_EQ(button().state, "Aktiv");
    EXPECT_EQ(screen(10, 20), red);
    click(12, 22);
    EXPECT_EQ(button().state, "Passiv");
    EXPECT_EQ(screen(10, 20), grey);
    EXPECT_EQ(calls(), (std::vector<std::string>{"P_Target:Show=on", "P_Target:Show=off"}));
}

TEST_F(button_test, a_roll_over_fades_back_in_twelve_steps_once_the_pointer_has_left) {
    open(button_skin(plain_states));
    Button& b = button();
    // At rest the button wants no timer ticks.
    EXPECT_FALSE(b.wants_ticks());
    move(12, 22);
    EXPECT_EQ(b.state, "RollOver");
    EXPECT_EQ(screen(10, 20), blue);
    // While the pointer stays on the button nothing fades: no tick is wanted for it.
    EXPECT_FALSE(b.wants_ticks());
    tick(b);
    EXPECT_EQ(b.fade, 0);
    EXPECT_EQ(screen(10, 20), blue);
    // Leaving keeps RollOver but now wants ticks.
    move(60, 60);
    EXPECT_EQ(b.state, "RollOver");
    EXPECT_TRUE(b.wants_ticks());
    // Each tick blends the resting picture over the roll-over one a step further.
    unsigned last_blue = 0xF0;
    for (int step = 1; step <= 12; ++step) {
        SCOPED_TRACE(step);
        tick(b);
        // fade grows by 20 a tick: 20 after the first, 240 after the twelfth.
        EXPECT_EQ(b.fade, 20 * step);
        EXPECT_EQ(b.state, "RollOver");
        const unsigned shown = screen(10, 20);
        EXPECT_LT(shown & 0xFF, last_blue);
        EXPECT_GT(shown & 0xFF, grey & 0xFF);
        last_blue = shown & 0xFF;
    }
    // The thirteenth tick ends the fade: fade back to 0, state Passiv, grey shown, no more ticks
    // wanted.
    tick(b);
    EXPECT_EQ(b.fade, 0);
    EXPECT_EQ(b.state, "Passiv");
    EXPECT_EQ(screen(10, 20), grey);
    EXPECT_FALSE(b.wants_ticks());
    // A button without a roll-over picture never rolls over.
    b.set("RollOver", "");
    move(12, 22);
    EXPECT_EQ(b.state, "Passiv");
}

TEST_F(button_test, a_fade_step_draws_where_the_skin_has_moved_the_button_since) {
    open(button_skin(plain_states));
    Button& b = button();
    move(12, 22);
    move(60, 60);
    // Written straight into the database, as a script does: nothing lays the button out.
    manager().set_value("Button.B_Play.X", "50");
    // The tick takes X from the database: the blend appears at 50 while the old place at 10 keeps
    // blue, since nothing redraws it.
    tick(b);
    EXPECT_EQ(b.fade, 20);
    EXPECT_EQ(screen(10, 20), blue);
    EXPECT_GT(screen(50, 20) & 0xFF, grey & 0xFF) << "the blend of the two pictures";
}

TEST_F(button_test, without_animations_there_is_no_roll_over) {
    open(button_skin(plain_states));
    Button& b = button();
    b.activate("State", "RollOver");
    // With animations off the next tick drops RollOver straight to Passiv, and entering the button
    // no longer rolls over.
    animations_on = false;
    tick(b);
    EXPECT_EQ(b.state, "Passiv");
    move(60, 60);
    move(12, 22);
    EXPECT_EQ(b.state, "Passiv");
    // A switched-off button ignores the timer.
    b.activate("State", "RollOver");
    // Visible "off" makes the timer leave the state as it is.
    b.activate("Visible", "off");
    tick(b);
    EXPECT_EQ(b.state, "RollOver");
}

TEST_F(button_test, a_resize_moves_the_scaled_pictures_and_a_final_one_redraws) {
    // BM_Nowhere has no entry in the skin.
    open(button_skin(plain_states, "(ScaleBitmap\n: BM_Scaled\n: BM_Nowhere\n)\n"));
    Button& b = button();
    // Moved to 40, 30 and doubled to 32 x 20 before the resizes.
    b.set_int("X", 40);
    b.set_int("Y", 30);
    b.set_int("Width", 32);
    b.set_int("Height", 20);
    b.layout();
    auto resize = [&](int kind) {
        auto e = base::make<base::resizeevent>();
        e.flag_a = 1;
        e.flag_b = kind;
        b.dispatch(e);
    };
    testing::internal::CaptureStdout();
    // Kind 3 does not make the scaled picture yet.
    resize(3);
    Bitmap* scaled = dynamic_cast<Bitmap*>(manager().find_control("BM_Scaled"));
    EXPECT_EQ(scaled, nullptr);
    // Kind 0 makes BM_Scaled at the button's place and size, reports BM_Nowhere and makes nothing
    // for it.
    resize(0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("BM_Nowhere"), std::string::npos);
    scaled = dynamic_cast<Bitmap*>(manager().find_control("BM_Scaled"));
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ(scaled->get("X"), "40");
    EXPECT_EQ(scaled->get("Height"), "20");
    EXPECT_EQ(scaled->surface.width(), 32);
    EXPECT_EQ(scaled->surface.height(), 20);
    EXPECT_EQ(manager().find_control("BM_Nowhere"), nullptr);
    const bitmap& back = window("W_Test")->native.gc.back_buffer;
    auto back_pixel = [&](int x, int y) {
        // The back buffer holds three bytes per pixel, blue first; this reassembles 0xRRGGBB.
        const std::uint8_t* p = back.row(y) + 3 * x;
        return unsigned(p[2]) << 16 | unsigned(p[1]) << 8 | p[0];
    };
    // The scaled picture draws itself at its new place; a final resize also redraws the
    // button over it.
    EXPECT_EQ(back_pixel(41, 31), yellow);
    EXPECT_EQ(button().state, "Passiv");
    testing::internal::CaptureStdout();
    // Output of the final resize is captured and dropped.
    resize(1);
    testing::internal::GetCapturedStdout();
    // (41, 31) now shows the button's Passiv grey, drawn over the yellow.
    EXPECT_EQ(back_pixel(41, 31), grey);
    EXPECT_EQ(button().get_path("Passiv"), "BM_P");
}

TEST_F(button_test, set_text_reaches_every_state_picture) {
    open(button_skin(plain_states));
    Button& b = button();
    // SetText passes the label to every state picture's Text.Label without changing the button's
    // state.
    b.activate("SetText", "Go");
    for (const char* picture : {"BM_P", "BM_A", "BM_R"}) {
        SCOPED_TRACE(picture);
        EXPECT_EQ(manager().find_control(picture)->get_path("Text.Label"), "Go");
    }
    EXPECT_EQ(b.state, "Passiv");
}

TEST_F(button_test, a_drop_on_the_button_takes_its_drop_command) {
    open(button_skin(plain_states, ".DropCommand = PlayerCommand.PC_PlayerCommand.AddToList\n"));
    Button& b = button();
    auto drop = base::make<base::dropevent>();
    // 60, 60 lies outside the button, so the command stays empty; 12, 22 inside gets the
    // DropCommand.
    drop.x = 60;
    drop.y = 60;
    b.dispatch(drop);
    EXPECT_EQ(drop.command, "");
    drop.x = 12;
    drop.y = 22;
    b.dispatch(drop);
    EXPECT_EQ(drop.command, "PlayerCommand.PC_PlayerCommand.AddToList");
}

// --- ButtonBar ------------------------------------------------------------------------------

// A bar at (0, 0), 100 x 200, of four buttons 20 high; each button's hosts are probes.
std::string bar_skin(const std::string& bar_more = ".Count = 4\n.Active = 1\n") {
    // Button 1's hosts include H_Nowhere, absent from the skin; button 2 names its host with its
    // type, Probe.H_2; button 3 has none. P_Page is scaled in both directions by BB_Bar.
    std::string skin =
        "(Window\n(W_Bar\n.Title = Bar\n.Width = 120\n.Height = 300\n)\n)\n"
        "(Szene\n(S_Bar\n.Window = W_Bar\n(Visible_Execute\n: Probe.H_0\n: Probe.H_1\n: Probe.P_Page\n)\n)\n)\n"
        "(Probe\n(H_0\n.X = 0\n)\n(H_1\n.X = 0\n)\n(H_2\n.X = 0\n)\n"
        "(P_Page\n.X = 0\n.Y = 40\n.Width = 100\n.Height = 120\n.Scale = xy\n.ScaleControl = BB_Bar\n)\n)\n"
        "(Bitmap\n(BM_Up\n.File = up.bmp\n)\n(BM_UpA\n.File = upa.bmp\n)\n(BM_Down\n.File = down.bmp\n)\n"
        "(BM_DownA\n.File = downa.bmp\n)\n)\n"
        "(Button\n";
    // Every button starts with prefix State.Up and has pictures for both Up and Down; the bar
    // switches the prefix by the button's place.
    for (int n = 0; n < 4; ++n)
        skin += "(B_" + std::to_string(n) +
                "\n.Prefix = State.Up\n(State\n(Up\n.Passiv = BM_Up\n.Aktiv = BM_UpA\n)\n"
                "(Down\n.Passiv = BM_Down\n.Aktiv = BM_DownA\n)\n)\n)\n";
    skin += ")\n(ButtonBar\n(BB_Bar\n.Window = W_Bar\n.X = 0\n.Y = 0\n.Width = 100\n.Height = 200\n" + bar_more +
            "(0\n.Selector = Button.B_0\n(Host\n: H_0\n)\n)\n"
            "(1\n.Selector = Button.B_1\n(Host\n: H_1\n: H_Nowhere\n)\n)\n"
            "(2\n.Selector = Button.B_2\n(Host\n: Probe.H_2\n)\n)\n"
            "(3\n.Selector = Button.B_3\n)\n)\n)\n";
    return skin;
}

class button_bar_test : public button_test {
protected:
    void SetUp() override {
        button_test::SetUp();
        // 100 x 20 pictures: one button is 20 high and as wide as the bar.
        picture("up.bmp", 100, 20, grey);
        picture("upa.bmp", 100, 20, red);
        picture("down.bmp", 100, 20, blue);
        picture("downa.bmp", 100, 20, green);
    }
    void open_bar(const std::string& skin = bar_skin()) {
        load(skin);
        scene("S_Bar")->activate("Visible", "true");
        platform::headless::run_pending();
        calls().clear();
    }
    ButtonBar& bar() { return *dynamic_cast<ButtonBar*>(manager().get_control("ButtonBar", "BB_Bar")); }
    unsigned bar_screen(int x, int y) {
        // x and y are relative to W_Bar.
        const platform::rect r = window_rect(*window("W_Bar"));
        return screen_pixel(r.left + x, r.top + y);
    }
    // "y prefix state" of each button.
    std::vector<std::string> stack() {
        std::vector<std::string> out;
        for (int n = 0; n < 4; ++n) {
            Button& b = button("B_" + std::to_string(n));
            out.push_back(b.get("Y") + " " + b.get("Prefix") + " " + b.state);
        }
        return out;
    }
};

TEST_F(button_bar_test, the_active_page_lies_between_the_upper_and_the_lower_buttons) {
    open_bar();
    ButtonBar& b = bar();
    EXPECT_EQ(b.count, 4);
    // Four buttons of 20 make 80.
    EXPECT_EQ(b.selector_total, 80);
    b.activate("Visible", "true");
    calls().clear();
    // Active 1: buttons 0 and 1 stack from the top at 0 and 20, buttons 2 and 3 from the bottom at
    // 200 - 2 * 20 = 160 and 180, leaving 40 to 160 for the page.
    b.activate("Active", "1");
    EXPECT_EQ(stack(), (std::vector<std::string>{"0 State.Up Passiv", "20 State.Up Aktiv", "160 State.Down Passiv",
                                                 "180 State.Down Passiv"}));
    // Hosts of the other buttons are disabled; those of the active one join its window,
    // are enabled and shown. A bare name that is not live is skipped; "Typ.Name" is made.
    EXPECT_EQ(calls(), (std::vector<std::string>{"H_0:Visible=disable", "H_1:Visible=disable", "H_2:Visible=disable",
                                                 "H_1:Visible=enable", "H_1:Visible=true", "H_2:Visible=disable"}));
    // The bare name H_Nowhere was skipped, not created.
    EXPECT_EQ(manager().find_control("H_Nowhere"), nullptr);
    EXPECT_EQ(manager().find_control("H_1")->get("Window"), "W_Bar");
    EXPECT_TRUE(manager().find_control("H_1")->enabled);
    EXPECT_FALSE(manager().find_control("H_0")->enabled);
    // Screen updates are switched back on after the switch.
    EXPECT_FALSE(screen_updates_off);
    platform::headless::run_pending();
    // y 5 falls in button 0 (Up, Passiv, grey), y 25 in button 1 (Up, Aktiv, red), y 165 and 199
    // in buttons 2 and 3 (Down, Passiv, blue).
    EXPECT_EQ(bar_screen(5, 5), grey);
    EXPECT_EQ(bar_screen(5, 25), red);
    EXPECT_EQ(bar_screen(5, 165), blue);
    EXPECT_EQ(bar_screen(5, 199), blue);
    // The same index again changes nothing; "Visible" "true" returns to button 0.
    calls().clear();
    b.activate("Active", "1");
    EXPECT_TRUE(calls().empty());
    // Back at button 0, three buttons lie below it at 200 - 3 * 20 = 140, then 160 and 180.
    b.activate("Visible", "true");
    EXPECT_EQ(b.active, 0);
    EXPECT_EQ(stack(), (std::vector<std::string>{"0 State.Up Aktiv", "140 State.Down Passiv", "160 State.Down Passiv",
                                                 "180 State.Down Passiv"}));
    // The last button active: nothing below it, its page reaches the bottom edge.
    b.activate("Active", "3");
    EXPECT_EQ(stack(), (std::vector<std::string>{"0 State.Up Passiv", "20 State.Up Passiv", "40 State.Up Passiv",
                                                 "60 State.Up Aktiv"}));
    // No number counts as 0.
    b.activate("Active", "x");
    EXPECT_EQ(b.active, 0);
    // None of these steps showed a message box.
    EXPECT_TRUE(platform::take_shown_message_boxes().empty());
}

TEST_F(button_bar_test, a_bad_count_or_active_number_is_reported_and_the_bar_carries_on) {
    struct row {
        const char* more;
        const char* active;
        const char* message;
    };
    // The first row has no Count, the second a non-number, the third a valid Count with 9 outside
    // 0 to 3.
    const row rows[] = {
        {".Active = 0\n", "0", "\"Count\" property missing or invalid"},
        {".Count = x\n", "0", "\"Count\" property missing or invalid"},
        {".Count = 4\n", "9", "active number out of range"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.more);
        fresh();
        open_bar(bar_skin(r.more));
        bar().activate("Active", r.active);
        bar().activate("Visible", "true");
        const auto boxes = platform::take_shown_message_boxes();
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.front().caption, "Critical Runtime Error");
        EXPECT_NE(boxes.front().text.find("BB_Bar"), std::string::npos);
        EXPECT_NE(boxes.front().text.find(r.message), std::string::npos) << boxes.front().text;
        // Screen updates are switched back on even after the error.
        EXPECT_FALSE(screen_updates_off);
    }
}

TEST_F(button_bar_test, a_resize_scales_the_driven_controls_and_a_final_one_restacks) {
    open_bar();
    ButtonBar& b = bar();
    b.activate("Visible", "true");
    b.activate("Active", "1");
    // P_Page lies between 40 and 160, 120 high, while button 1 is active.
    control* page = manager().find_control("P_Page");
    auto resize = [&](int height, int kind) {
        b.set_int("Height", height);
        b.layout();
        auto e = base::make<base::resizeevent>();
        e.flag_a = 1;
        e.flag_b = kind;
        b.dispatch(e);
    };
    // Height 230 leaves the page 150, 30 more than at 200; its width stays 100 because the bar's
    // did. Kind 0 does not restack, so button 2 stays at 160.
    resize(230, 0);
    EXPECT_EQ(page->get("Height"), "150");
    EXPECT_EQ(page->get("Width"), "100");
    EXPECT_EQ(stack()[2], "160 State.Down Passiv");
    // The bar keeps out of its own scaling.
    EXPECT_EQ(b.get("Child"), "");
    // Kind 1 restacks from the new bottom: 260 - 2 * 20 = 220, then 240; the page reaches 180.
    resize(260, 1);
    EXPECT_EQ(page->get("Height"), "180");
    EXPECT_EQ(stack()[2], "220 State.Down Passiv");
    EXPECT_EQ(stack()[3], "240 State.Down Passiv");
    // Kind 3 leaves the page at 180 although the bar is now 300.
    resize(300, 3);
    EXPECT_EQ(page->get("Height"), "180");
}

}  // namespace
}  // namespace orvix::test

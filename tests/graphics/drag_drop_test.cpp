// The "DragDrop" control class over a small window of the headless window system: a probe
// source that answers drag requests, a probe target that takes drops, and a real Button.
#include "graphics/drag_drop_control.h"

#include "graphics/button_control.h"
#include "tests/graphics/graphics_fixture.h"

namespace orvix::test {
namespace {

constexpr unsigned green = 0x00C040, red = 0xE02010, white = 0xFFFFFF, grey = 0x808080;

// One line per drop record a probe sees: "over" or "drop", the flags, and the point.
std::vector<std::string>& drops() {
    // Each probe appends its lines to one function-local list that outlives any single test, so
    // SetUp and open() both clear it before anything is recorded.
    static std::vector<std::string> lines;
    return lines;
}

// A source: under the pointer it names itself, its "What" and its "Icon".
class drag_source : public probe {
public:
    // Binding "DragDropNoTarget" to probe::record makes a report from the DragDrop control appear
    // in calls() as "SRC:DragDropNoTarget=true", which the release-outside test looks for.
    drag_source() {
        set_handler(base::type_of<base::dragevent>(), &drag_source::on_drag);
        set_handler(base::type_of<base::dropevent>(), &drag_source::on_drop);
        bind("DragDropNoTarget", &probe::record);
    }
    // Not subscribed to drops: only a click's release is handed to it.
    bool on_drop(base::event& e) {
        // The record's name is the source's own name, as the expected line "source drop moved=0 at
        // 32,11 of SRC" shows.
        auto& d = static_cast<drop_request&>(e);
        drops().push_back("source drop moved=" + std::to_string(d.moved) + " at " + std::to_string(d.x) + "," +
                          std::to_string(d.y) + " of " + d.name);
        return true;
    }
    bool on_drag(base::event& e) {
        auto& r = static_cast<drag_request&>(e);
        // Outside its rectangle the source leaves the request untouched, so a press there finds no
        // source and no drag starts.
        if (!hit_test(r.x, r.y)) return true;
        r.source_typ = typ;
        r.source_name = name;
        r.source_what = get("What");
        r.icon = get("Icon");
        // The icon name "bitmap" makes the source supply its own 6 x 4 red picture instead of
        // naming a Bitmap control. The pointer refers to the member own_icon, so it stays valid
        // while this probe lives, and each request refills the same bitmap.
        if (r.icon == "bitmap") {
            own_icon.create(6, 4);
            own_icon.fill(0xE0, 0x20, 0x10);
            r.icon_bitmap = &own_icon;
        }
        return true;
    }
    bitmap own_icon;
};

// A target: records every drop record and, under the pointer, takes it with "DropCommand".
class drop_target : public probe {
public:
    drop_target() { set_handler(base::type_of<base::dropevent>(), &drop_target::on_drop); }
    // Every record is logged before the hit test, so drag-overs outside the target are listed too;
    // the first test's "over ... at 40,30" lies left of the target's 70..99 columns.
    bool on_drop(base::event& e) {
        auto& d = static_cast<drop_request&>(e);
        drops().push_back(std::string(d.over ? "over" : "drop") + " first=" + std::to_string(d.first_over) +
                          " moved=" + std::to_string(d.moved) + " shown=" + std::to_string(d.icon_shown) +
                          " at " + std::to_string(d.x) + "," + std::to_string(d.y) + " by " + d.dragdrop_name);
        // Filling type, name, what and command claims the drop. "what" becomes "into TGT", which
        // the tests read back as "Target.What".
        if (!hit_test(d.x, d.y)) return true;
        d.typ = typ;
        d.name = name;
        d.what = "into " + name;
        d.command = get("DropCommand");
        return true;
    }
};

// W_Test 120 x 80, green. The source at (10, 10) 20 x 20, the target at (70, 10) 30 x 30,
// a button at (70, 50) 16 x 10. The drag icon is BM_Icon, red 10 x 8.
std::string skin(const std::string& source_more = "", const std::string& dnd_more = "") {
    // source_more is placed inside the SRC block and dnd_more inside the DND block. The hotspot
    // rows pass a nested "(DragDrop ...)" block through source_more, so the hotspot belongs to the
    // source. The button has no Width or Height in the skin; its 16 x 10 matches grey.bmp.
    return "(Window\n(W_Test\n.Title = Test\n.Width = 120\n.Height = 80\n)\n)\n"
           "(Szene\n(S_Test\n.Window = W_Test\n(Visible_Execute\n: Bitmap.BM_Back\n: DragDrop.DND\n"
           ": Source.SRC\n: Target.TGT\n: Button.B_Drop\n)\n)\n)\n"
           "(Probe\n(P_Cmd\n.X = 0\n)\n)\n"
           "(Bitmap\n(BM_Back\n.File = green.bmp\n.Size = fixed\n.Width = 120\n.Height = 80\n)\n"
           "(BM_Icon\n.File = red.bmp\n)\n(BM_IconMasked\n.File = red.bmp\n.Alpha = BM_Mask\n)\n"
           "(BM_Mask\n.File = white.bmp\n)\n(BM_P\n.File = grey.bmp\n)\n)\n"
           "(DragDrop\n(DND\n.Window = W_Test\n.Alpha = 128\n(Events\n: MouseDown\n: MouseMove\n: MouseUp\n)\n" +
           dnd_more + ")\n)\n"
           "(Source\n(SRC\n.Window = W_Test\n.X = 10\n.Y = 10\n.Width = 20\n.Height = 20\n.What = song.mp3\n"
           ".Icon = BM_Icon\n(Events\n: Drag\n)\n" +
           source_more + ")\n)\n"
           "(Target\n(TGT\n.Window = W_Test\n.X = 70\n.Y = 10\n.Width = 30\n.Height = 30\n"
           ".DropCommand = Probe.P_Cmd.Show\n(Events\n: Drop\n)\n)\n)\n"
           "(Button\n(B_Drop\n.Window = W_Test\n.X = 70\n.Y = 50\n.Passiv = BM_P\n.Aktiv = BM_P\n.RollOver = BM_P\n"
           ".DropCommand = Probe.P_Cmd.Show\n(Events\n: Drop\n)\n)\n)\n";
}

class drag_drop_test : public window_fixture {
protected:
    void SetUp() override {
        // green.bmp is 30 x 20, yet BM_Back is declared 120 x 80 with ".Size = fixed".
        scene_fixture::SetUp();
        picture("green.bmp", 30, 20, green);
        // red.bmp at 10 x 8 sets the icon size that every expected icon position below is computed
        // from. white.bmp has the same size so it can serve as BM_IconMasked's alpha.
        picture("red.bmp", 10, 8, red);
        picture("white.bmp", 10, 8, white);
        picture("grey.bmp", 16, 10, grey);
        drops().clear();
    }
    void open(const std::string& source_more = "", const std::string& dnd_more = "") {
        drops().clear();
        load(skin(source_more, dnd_more));
        // P_Cmd is not in the scene's Visible_Execute list, so this lookup is the only place it is
        // fetched before the drop commands "Probe.P_Cmd.Show" name it.
        manager().get_control("Probe", "P_Cmd");
        scene("S_Test")->activate("Visible", "true");
        platform::headless::run_pending();
        // Clears whatever was recorded while the scene opened, so each test sees only the calls
        // its own steps caused.
        calls().clear();
    }
    DragDrop& dnd() { return *dynamic_cast<DragDrop*>(manager().get_control("DragDrop", "DND")); }
    // Reads dotted paths of the DragDrop control, such as "Source.What" or "Target.Typ".
    std::string dnd_property(const std::string& path) { return dnd().get_path(path); }
    void press(int x, int y) {
        // Moves first so the press lands at (x, y). run_pending lets the DragDrop handle the press
        // before the caller checks drag_active.
        move(x, y);
        platform::headless::press_button(platform::vk::left_button);
        platform::headless::run_pending();
    }
    void release() {
        platform::headless::release_button(platform::vk::left_button);
        platform::headless::run_pending();
    }

    // With these overrides, the skin's Source and Target entries are built as the probes above for
    // the fixture's lifetime.
    class_override source_class{"Source", &make_control<drag_source>};
    class_override target_class{"Target", &make_control<drop_target>};
};

// Red byte above 0xC0 and green byte below 0x40; blue is ignored. Pure red 0xE02010 passes, and
// green 0x00C040 fails. Red at alpha 128 over green leaves both bytes near the middle and fails
// too.
bool reddish(unsigned c) { return (c >> 16) > 0xC0 && ((c >> 8) & 0xFF) < 0x40; }

TEST_F(drag_drop_test, a_drag_carries_the_icon_to_the_target_and_runs_its_command) {
    open();
    EXPECT_EQ(dnd_property("Width"), "120");
    EXPECT_EQ(dnd_property("Height"), "80");
    press(15, 15);
    ASSERT_TRUE(dnd().drag_active);
    EXPECT_EQ(dnd_property("Session"), "false");
    EXPECT_EQ(dnd_property("Source"), "Source.SRC");
    EXPECT_EQ(dnd_property("Source.What"), "song.mp3");

    move(40, 30);
    move(80, 20);
    // The icon is centred on the pointer, blended with the constant alpha.
    const unsigned blended = screen(80, 20);
    EXPECT_NE(blended, green);
    EXPECT_FALSE(reddish(blended));
    // A red byte above 0x40 over green, whose red byte is 0, shows the icon did contribute to the
    // blend.
    EXPECT_GT(blended >> 16, 0x40u);
    EXPECT_EQ(screen(74, 15), green);
    EXPECT_NE(screen(75, 16), green);
    EXPECT_EQ(screen(85, 20), green);

    release();
    EXPECT_FALSE(dnd().drag_active);
    EXPECT_EQ(dnd_property("Session"), "true");
    EXPECT_EQ(dnd_property("Target"), "Target.TGT");
    EXPECT_EQ(dnd_property("Target.Typ"), "Target");
    EXPECT_EQ(dnd_property("Target.Name"), "TGT");
    EXPECT_EQ(dnd_property("Target.What"), "into TGT");
    // The target's DropCommand runs with the DragDrop control's name as its value.
    EXPECT_THAT(calls(), testing::ElementsAre("P_Cmd:Show=DND"));
    // Only the first drag-over is flagged first; the drop follows them.
    EXPECT_THAT(drops(), testing::ElementsAre("over first=1 moved=1 shown=1 at 40,30 by DND",
                                              "over first=0 moved=1 shown=1 at 80,20 by DND",
                                              "drop first=0 moved=1 shown=1 at 80,20 by DND"));
    // Once the drag ends, the icon's area shows the background again.
    EXPECT_EQ(screen(80, 20), green);
}

TEST_F(drag_drop_test, the_hotspot_places_the_icon_under_the_pointer) {
    struct row {
        const char* hotspot;
        int left, top;  // where the 10 x 8 icon lands for the pointer at (50, 40)
    };
    const row rows[] = {
        {"", 45, 36},
        {"(DragDrop\n.HotspotX = 5\n)\n", 45, 36},
        {"(DragDrop\n.HotspotX = 2\n)\n", 48, 36},
        {"(DragDrop\n.HotspotX = 0\n.HotspotY = 7\n)\n", 50, 33},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.hotspot);
        fresh();
        // Alpha 255 draws the icon opaque, so its pixels are plainly reddish.
        open(r.hotspot, ".Alpha = 255\n");
        press(15, 15);
        move(50, 40);
        EXPECT_EQ(dnd().icon_x, r.left);
        EXPECT_EQ(dnd().icon_y, r.top);
        EXPECT_TRUE(reddish(screen(r.left, r.top)));
        // (left + 9, top + 7) is the icon's last pixel; the next two checks sit just outside it on
        // the left and on the right.
        EXPECT_TRUE(reddish(screen(r.left + 9, r.top + 7)));
        EXPECT_EQ(screen(r.left - 1, r.top), green);
        EXPECT_EQ(screen(r.left + 10, r.top + 7), green);
        release();
    }
}

TEST_F(drag_drop_test, the_icon_comes_from_a_masked_bitmap_control_or_from_the_source) {
    struct row {
        const char* icon;
        int width, height;
    };
    for (const row& r : {row{"BM_IconMasked", 10, 8}, row{"bitmap", 6, 4}}) {
        SCOPED_TRACE(r.icon);
        fresh();
        // A hotspot of (0, 0) puts the icon's top-left pixel under the pointer, so screen(50, 40)
        // samples the icon itself.
        open(std::string(".Icon = ") + r.icon + "\n(DragDrop\n.HotspotX = 0\n.HotspotY = 0\n)\n");
        press(15, 15);
        move(50, 40);
        EXPECT_EQ(dnd().icon_width, r.width);
        EXPECT_EQ(dnd().icon_height, r.height);
        // Masked by white, or drawn with alpha 128 over green: red dominates either way only
        // for the mask.
        const unsigned c = screen(50, 40);
        EXPECT_EQ(reddish(c), std::string(r.icon) == "BM_IconMasked") << std::hex << c;
        EXPECT_NE(c, green);
        release();
        EXPECT_EQ(screen(50, 40), green);
    }
}

TEST_F(drag_drop_test, nothing_starts_without_a_source_an_icon_or_a_single_click) {
    struct row {
        const char* case_name;
        bool icon;
        int x, y;
        bool twice;
    };
    const row rows[] = {
        {"no source under the pointer", true, 50, 50, false},
        {"a source without icon", false, 15, 15, false},
        {"a double click", true, 15, 15, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.case_name);
        fresh();
        open();
        if (!r.icon) manager().find_control("SRC")->set("Icon", "");
        // A press and release, with the clock left unchanged, makes the test's next press the
        // second click of a double click.
        if (r.twice) {
            press(r.x, r.y);
            release();
            drops().clear();
            calls().clear();
        }
        // After the press the session reads "false", so a press resets it even when no drag
        // begins.
        dnd().set("Session", "unchanged");
        press(r.x, r.y);
        EXPECT_FALSE(dnd().drag_active);
        EXPECT_EQ(dnd_property("Session"), "false");
        move(80, 20);
        release();
        EXPECT_TRUE(drops().empty());
        EXPECT_TRUE(calls().empty());
    }
}

TEST_F(drag_drop_test, a_press_released_within_the_threshold_is_a_click_told_to_its_source_alone) {
    open();
    press(15, 15);
    move(80, 20);
    release();
    drops().clear();
    calls().clear();
    // Moving the clock on keeps the next press from counting as a double click, which would start
    // nothing.
    platform::headless::advance_clock(1000);  // no double click
    // The second press shakes by the threshold at most, out of the source: no drag-over, no
    // drop for the target, no command; the source hears of a click.
    press(28, 15);
    // The press at x 28 is inside the source's columns 10..29. Moving by exactly the threshold
    // ends outside it, yet the release still goes to the source as a click at the release point.
    move(28 + drag_threshold, 15 - drag_threshold);
    release();
    EXPECT_FALSE(dnd().drag_active);
    EXPECT_THAT(drops(), testing::ElementsAre("source drop moved=0 at 32,11 of SRC"));
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(dnd_property("Session"), "false");
    // One pixel more is a drag.
    drops().clear();
    platform::headless::advance_clock(1000);
    press(15, 15);
    move(15 + drag_threshold + 1, 15);
    release();
    EXPECT_THAT(drops(), testing::ElementsAre("over first=1 moved=1 shown=1 at 20,15 by DND",
                                              "drop first=0 moved=1 shown=1 at 20,15 by DND"));
}

TEST_F(drag_drop_test, an_icon_that_would_leave_the_window_stays_and_sends_nothing) {
    open("", ".Alpha = 255\n");
    press(15, 15);
    // The icon sits at (20 - 5, 20 - 4) = (15, 16). Pointers at x 3 or y 2 would put its left or
    // top edge at -2, so both moves are refused: the icon stays put and no drag-over is recorded.
    move(20, 20);
    ASSERT_EQ(drops().size(), 1u);
    move(3, 20);   // left edge
    move(20, 2);   // top edge
    EXPECT_EQ(drops().size(), 1u);
    EXPECT_EQ(dnd().icon_x, 15);
    EXPECT_EQ(dnd().icon_y, 16);
    EXPECT_TRUE(reddish(screen(15, 16)));
    release();
    EXPECT_EQ(screen(15, 16), green);
}

TEST_F(drag_drop_test, hide_icon_keeps_the_drag_and_show_icon_brings_it_back) {
    open("", ".Alpha = 255\n");
    press(15, 15);
    move(50, 40);
    // Hiding returns false. The move that follows is still reported, but with shown=0.
    EXPECT_FALSE(dnd().HideIcon("HideIcon", "true"));
    move(52, 40);
    EXPECT_EQ(screen(50, 40), green);
    EXPECT_EQ(screen(52, 40), green);
    dnd().activate("ShowIcon", "true");
    move(54, 40);
    EXPECT_TRUE(reddish(screen(54, 40)));
    release();
    EXPECT_THAT(drops(), testing::ElementsAre(testing::HasSubstr("shown=1"), testing::HasSubstr("shown=0"),
                                              testing::HasSubstr("shown=1"), testing::HasSubstr("drop")));
    EXPECT_EQ(screen(54, 40), green);
}

TEST_F(drag_drop_test, icon_updates_redraw_it_during_the_drag_and_leave_nothing_after_it) {
    open("", ".Alpha = 255\n");
    press(15, 15);
    // ScreenUpdateIcon during a drag redraws the icon in place.
    move(50, 40);
    dnd().activate("ScreenUpdateIcon", "true");
    EXPECT_TRUE(reddish(screen(50, 40)));
    release();
    // After the drag, none of the three update actions draws an icon again.
    for (const char* action : {"UpdateIcon", "ScreenUpdateIcon", "RefreshIcon"}) {
        SCOPED_TRACE(action);
        dnd().activate(action, "true");
        platform::headless::run_pending();
        EXPECT_EQ(screen(50, 40), green);
    }
}

TEST_F(drag_drop_test, a_release_outside_the_window_tells_the_source) {
    open();
    press(15, 15);
    move(50, 40);
    // x 200 lies past the window's width of 120. The capture taken by the press keeps the moves
    // and the release coming to the window.
    move(200, 40);  // beyond the right edge: the window still has the capture
    release();
    EXPECT_FALSE(dnd().drag_active);
    EXPECT_THAT(calls(), testing::Contains("SRC:DragDropNoTarget=true"));
    calls().clear();
    platform::headless::advance_clock(1000);  // no double click
    // Released inside: no such report.
    press(15, 15);
    move(50, 40);
    release();
    EXPECT_THAT(calls(), testing::Not(testing::Contains("SRC:DragDropNoTarget=true")));
}

TEST_F(drag_drop_test, a_move_without_a_pressed_button_ends_the_drag_without_a_drop) {
    open("", ".Alpha = 255\n");
    press(15, 15);
    move(50, 40);
    // A move whose button field is none, sent straight to the window, ends the drag and erases the
    // icon. The real release that follows then produces no drop.
    auto e = base::make<base::mousemoveevent>();
    e.x = 60;
    e.y = 40;
    e.button = base::button_none;
    window("W_Test")->native.dispatch_event(e);
    platform::headless::run_pending();
    EXPECT_FALSE(dnd().drag_active);
    EXPECT_EQ(screen(50, 40), green);
    drops().clear();
    release();
    EXPECT_TRUE(drops().empty());
}

TEST_F(drag_drop_test, a_button_takes_a_drop_with_its_drop_command) {
    open();
    press(15, 15);
    // (75, 55) lies within the button's columns 70..85 and rows 50..59, so the Button control
    // takes the drop through its own DropCommand.
    move(75, 55);
    release();
    EXPECT_EQ(dnd_property("Target"), "Button.B_Drop");
    EXPECT_EQ(dnd_property("Session"), "true");
    EXPECT_THAT(calls(), testing::Contains("P_Cmd:Show=DND"));
}

}  // namespace
}  // namespace orvix::test

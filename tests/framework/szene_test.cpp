// The scene control on small test skins: openings, closing, saved geometry and placement.
#include "framework/szene.h"

#include "tests/framework/scene_skin.h"

namespace orvix::test {
namespace {

// The skin each scene test loads. W_Scene has a 200 x 100 size and a 300 x 150 start size, and it
// saves through P_Save. S_One shows P_Back and P_Hidden and offsets its frame by 10 in X, with an
// empty Y offset and P_Hidden excluded. It runs two post commands, one of which names P_Nobody,
// runs one command on close, and reports its status to P_Watch.
const char* const skin =
    "(Window\n(W_Scene\n.Title = Scene\n.Width = 200\n.Height = 100\n.StartWidth = 300\n.StartHeight = 150\n"
    ".Save.Control = P_Save\n)\n)\n"
    "(Paint\n(P_Back\n.File = back.bmp\n.X = 0\n.Y = 0\n.Width = 200\n.Height = 100\n)\n"
    "(P_Hidden\n.Visible = false\n.X = 5\n.Y = 6\n)\n)\n"
    "(Probe\n(P_Watch\n.X = 0\n)\n(P_Target\n.X = 0\n)\n(P_Save\n.X = 0\n)\n)\n"
    "(Szene\n(S_One\n.Window = W_Scene\n.LoadDatabase = extra.txt\n"
    "(Frame\n.OffsetX = 10\n.OffsetY = \n(Exclude\n: P_Hidden\n)\n)\n"
    "(Visible_Execute\n: Paint.P_Back\n: Paint.P_Hidden\n)\n"
    "(Post_Execute\n: P_Target.Show.a.b.c\n: P_Nobody.Show.x\n)\n"
    "(Visible_Close\n: P_Target.Show.closed\n)\n"
    "(Trigger\n.Status = P_Watch.Show\n)\n)\n)\n";

class szene_test : public scene_fixture {
protected:
    void SetUp() override {
        scene_fixture::SetUp();
        // The 200 x 100 picture that P_Back names, and an extra database that S_One reads on its
        // first opening; its count of 1 lets later tests see whether the file is read again.
        picture("back.bmp", 200, 100, 0x00C040);
        folder.write("extra.txt", "(Probe\n(P_Extra\n.Count = 1\n)\n)\n");
    }
    // Loads the skin (with extra database lines) and makes the watching controls live.
    Szene& open_skin(const std::string& more = "") {
        load(std::string(skin) + more);
        // Probe controls record the calls they get only once they are live, so the three watchers
        // are made here. The call list is cleared afterwards so only what the scene does later is
        // seen.
        manager().get_control("Probe", "P_Watch");
        manager().get_control("Probe", "P_Target");
        manager().get_control("Probe", "P_Save");
        calls().clear();
        return *scene("S_One");
    }
    std::vector<std::string> calls_of(const std::string& prefix) {
        std::vector<std::string> out;
        // rfind with a start of 0 matches only at the front, so a prefix such as "P_Watch:" does
        // not match a call that merely contains it.
        for (const std::string& c : calls())
            if (c.rfind(prefix, 0) == 0) out.push_back(c);
        return out;
    }
};

TEST_F(szene_test, the_first_opening_shows_the_window_with_its_controls) {
    Szene& s = open_skin();
    // Standard output is captured and dropped around the opening so the scene's log lines stay out
    // of the test output.
    testing::internal::CaptureStdout();
    s.activate("Visible", "true");
    testing::internal::GetCapturedStdout();
    Window* w = window("W_Scene");
    ASSERT_TRUE(w && w->created());
    EXPECT_TRUE(platform::is_window_visible(w->native.handle));
    EXPECT_EQ(platform::get_parent(w->native.handle), 0u);  // top-level
    // 412 and 334 are the 200 x 100 size centred on the 1024 x 768 screen that the maximize cases
    // report, (1024 - 200) / 2 and (768 - 100) / 2. The window itself is drawn at its 300 x 150
    // start size.
    EXPECT_EQ(window_rect(*w).left, 412);
    EXPECT_EQ(window_rect(*w).top, 334);
    // The controls were told their window and scene before they were made.
    EXPECT_EQ(get_property("Paint", "P_Back", "Window"), "W_Scene");
    EXPECT_EQ(get_property("Paint", "P_Back", "Szene"), "S_One");
    // The order matters to a caller: szenefinished is reported before open.
    EXPECT_EQ(calls_of("P_Watch:"), (std::vector<std::string>{"P_Watch:Show=Szene.S_One.Status.szenefinished",
                                                              "P_Watch:Show=Szene.S_One.Status.open"}));
    // The excluded control is told it is new and then its window before its own Visible=false; the
    // scene's Visible=szenefinished comes last.
    EXPECT_EQ(calls_of("P_Hidden:"), (std::vector<std::string>{"P_Hidden:Engine=new", "P_Hidden:Engine=window", "P_Hidden:Visible=false",
                                                               "P_Hidden:Visible=szenefinished"}));
    // Only the part after the control name and the command reaches the control, so P_Target gets
    // a.b.c. The P_Nobody line creates no control.
    EXPECT_EQ(calls_of("P_Target:"), (std::vector<std::string>{"P_Target:Show=a.b.c"}));
    EXPECT_EQ(manager().find_control("P_Nobody"), nullptr);
    // The scene empties LoadDatabase once it has read extra.txt, which set P_Extra's Count.
    EXPECT_EQ(s.get("LoadDatabase"), "");
    EXPECT_EQ(get_property("Probe", "P_Extra", "Count"), "1");
    // The frame offset moved all but the excluded control; the picture is on the screen.
    EXPECT_EQ(get_property("Paint", "P_Back", "X"), "10");
    EXPECT_EQ(get_property("Paint", "P_Back", "Y"), "0");
    EXPECT_EQ(get_property("Paint", "P_Hidden", "X"), "5");
    // 50 pixels in from the window corner lies inside the shifted picture. 5 pixels in lies left
    // of its new edge at 10, so the screen is black there.
    EXPECT_EQ(screen_pixel(412 + 50, 334 + 50), 0x00C040u);
    EXPECT_EQ(screen_pixel(412 + 5, 334 + 50), 0u);  // left of the shifted picture
    EXPECT_TRUE(s.database_loaded);
}

TEST_F(szene_test, later_openings_reuse_the_window_and_controls) {
    Szene& s = open_skin();
    testing::internal::CaptureStdout();
    s.activate("Visible", "true");
    s.activate("Visible", "false");
    // The extra file now holds a count of 2, so a second read would show 2 below.
    folder.write("extra.txt", "(Probe\n(P_Extra\n.Count = 2\n)\n)\n");
    calls().clear();
    s.activate("Visible", "true");
    testing::internal::GetCapturedStdout();
    // A reopening only sets Visible=true on the shown controls, with no Engine calls. It then runs
    // the post command and the two status reports again.
    EXPECT_EQ(calls(), (std::vector<std::string>{"P_Back:Visible=true", "P_Hidden:Visible=true",
                                                 "P_Target:Show=a.b.c", "P_Watch:Show=Szene.S_One.Status.szenefinished",
                                                 "P_Watch:Show=Szene.S_One.Status.open"}));
    EXPECT_EQ(get_property("Probe", "P_Extra", "Count"), "1");  // read once
    EXPECT_EQ(get_property("Paint", "P_Back", "X"), "10");       // offset added once
    EXPECT_TRUE(platform::is_window_visible(window("W_Scene")->native.handle));
}

TEST_F(szene_test, closing_hides_and_runs_the_closing_commands) {
    Szene& s = open_skin();
    // Closing a scene that was never opened records no calls and creates no window.
    s.activate("Visible", "false");  // never opened: nothing at all
    EXPECT_TRUE(calls().empty());
    EXPECT_FALSE(window("W_Scene")->created());
    testing::internal::CaptureStdout();
    s.activate("Visible", "true");
    testing::internal::GetCapturedStdout();
    calls().clear();
    s.activate("Visible", "false");
    EXPECT_FALSE(platform::is_window_visible(window("W_Scene")->native.handle));
    // After an opening, closing hides the window, runs the Visible_Close command and only then
    // reports closed.
    EXPECT_EQ(calls(), (std::vector<std::string>{"P_Target:Show=closed", "P_Watch:Show=Szene.S_One.Status.closed"}));
}

TEST_F(szene_test, prepare_then_show_reports_each_step) {
    Szene& s = open_skin();
    testing::internal::CaptureStdout();
    // prepare reports prepared but leaves the window hidden. show then makes it visible and
    // reports the same two steps as a full opening.
    s.activate("Visible", "prepare");
    EXPECT_EQ(calls_of("P_Watch:"), (std::vector<std::string>{"P_Watch:Show=Szene.S_One.Status.prepared"}));
    EXPECT_FALSE(platform::is_window_visible(window("W_Scene")->native.handle));
    calls().clear();
    s.activate("Visible", "show");
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(platform::is_window_visible(window("W_Scene")->native.handle));
    EXPECT_EQ(calls_of("P_Watch:"), (std::vector<std::string>{"P_Watch:Show=Szene.S_One.Status.szenefinished",
                                                              "P_Watch:Show=Szene.S_One.Status.open"}));
}

TEST_F(szene_test, saved_geometry_is_restored_and_clamped) {
    struct row {
        const char* saved;
        int x, y, width, height;
        bool maximized;
    } rows[] = {
        {"", 412, 334, 300, 150, false},  // nothing saved: the start size
        {".ScreenX = 1024\n.Width = 400\n.Height = 250\n.PositionX = -50\n.PositionY = 5000\n", 0, 668, 400, 250, false},
        {".ScreenX = 800\n.Width = -\n.Height = 250\n.PositionX = 20\n.PositionY = -\n", 412, 334, 300, 250, false},
        {".ScreenX = 1600\n.Width = 400\n.Height = 250\n.PositionX = 20\n.PositionY = 30\n", 412, 334, 300, 150, false},
        {".ScreenX = 1600\n.State = Maximize\n", 0, 0, 1024, 768, true},
        {".ScreenX = -\n.Width = 400\n.Height = 250\n", 412, 334, 300, 150, false},
    };
    // Each case starts from a fresh manager and puts its saved lines into the Window block of
    // P_Save, the control named by Save.Control. In the second case PositionX -50 is clamped to 0
    // and PositionY 5000 to 668, while the saved 400 x 250 is kept. In the third, an unset
    // PositionY leaves the window centred, and the unset Width falls back to 300 while the height
    // of 250 stays. A ScreenX of 1600 or one left unset drops the saved size and position, yet a
    // saved Maximize still fills the 1024 x 768 screen.
    for (const row& r : rows) {
        SCOPED_TRACE(r.saved);
        fresh();
        Szene& s = open_skin(std::string("(Probe\n(P_Save\n(Window\n") + r.saved + ")\n)\n)\n");
        testing::internal::CaptureStdout();
        s.activate("Visible", "true");
        testing::internal::GetCapturedStdout();
        Window& w = *window("W_Scene");
        const platform::rect rect = window_rect(w);
        EXPECT_EQ(rect.left, r.x);
        EXPECT_EQ(rect.top, r.y);
        EXPECT_EQ(rect.width(), r.width);
        EXPECT_EQ(rect.height(), r.height);
        EXPECT_EQ(w.native.maximized, r.maximized);
        // The X property follows the window's real left edge after the restore.
        EXPECT_EQ(w.get("X"), std::to_string(r.x));
    }
}

TEST_F(szene_test, save_records_the_window_geometry) {
    Szene& s = open_skin();
    testing::internal::CaptureStdout();
    s.activate("Visible", "true");
    testing::internal::GetCapturedStdout();
    // Engine=save writes the state, size, position and screen width into P_Save's Window block.
    // These are the first opening's 300 x 150 at 412, 334 on a 1024-wide screen.
    s.activate("Engine", "save");
    control& saver = *manager().find_control("P_Save");
    EXPECT_EQ(saver.get_path("Window.State"), "Normal");
    EXPECT_EQ(saver.get_path("Window.Width"), "300");
    EXPECT_EQ(saver.get_path("Window.Height"), "150");
    EXPECT_EQ(saver.get_path("Window.PositionX"), "412");
    EXPECT_EQ(saver.get_path("Window.PositionY"), "334");
    EXPECT_EQ(saver.get_path("Window.ScreenX"), "1024");
    // Without a saving control nothing is written.
    manager().set_value("Window.W_Scene.Save.Control", "");
    saver.set_path("Window.Width", "-");
    s.activate("Engine", "save");
    EXPECT_EQ(saver.get_path("Window.Width"), "-");
}

TEST_F(szene_test, a_list_of_database_files_survives_a_broken_one) {
    folder.write("one.txt", "(Probe\n(P_One\n.Count = 1\n)\n)\n");
    // broken.txt ends in the middle of an entry.
    folder.write("broken.txt", "(Probe\n(P_Broken\n.Count =");
    folder.write("two.txt", "(Probe\n(P_Two\n.Count = 2\n)\n)\n");
    // LoadDatabase = list makes the scene read each file of its LoadDatabase list in order. The
    // broken middle file stops neither two.txt from loading nor the window from opening.
    open_skin("(Szene\n(S_List\n.Window = W_Scene\n.LoadDatabase = list\n"
              "(LoadDatabase\n: one.txt\n: broken.txt\n: two.txt\n)\n)\n)\n");
    Szene& s = *scene("S_List");
    testing::internal::CaptureStdout();
    s.activate("Visible", "true");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(get_property("Probe", "P_One", "Count"), "1");
    EXPECT_EQ(get_property("Probe", "P_Two", "Count"), "2");
    EXPECT_EQ(s.get("LoadDatabase"), "");
    EXPECT_TRUE(platform::is_window_visible(window("W_Scene")->native.handle));
}

class placement_test : public scene_fixture {
protected:
    // The scene's child window W_Area inside the 500 x 400 window W_Outer, with these lines.
    bool place(const std::string& area_lines, const std::string& outer_lines = ".Resize = true\n") {
        fresh();
        // W_Area starts at 1, 2 with a size of 50 x 60, so an unmoved window can be told apart.
        // P_Like at 33, 44 is the control whose position a Like line copies.
        load("(Window\n(W_Outer\n.Width = 500\n.Height = 400\n" + outer_lines + ")\n"
             "(W_Area\n.Parent = W_Outer\n.X = 1\n.Y = 2\n.Width = 50\n.Height = 60\n.ParentArea = true\n"
             "(ParentArea\n" + area_lines + ")\n)\n)\n"
             "(Probe\n(P_Like\n.X = 33\n.Y = 44\n)\n)\n"
             "(Szene\n(S_Area\n.Window = W_Area\n)\n)\n");
        // Both windows are created, the parent first, and P_Like is made live before the scene's
        // Resize step runs. Its log output is kept in output, and its result is returned so cases
        // can see a refused placement.
        window("W_Outer")->set_visible("Visible", "create");
        window("W_Area")->set_visible("Visible", "create");
        manager().get_control("Probe", "P_Like");
        testing::internal::CaptureStdout();
        const bool placed = scene("S_Area")->Resize("Resize", "true");
        output = testing::internal::GetCapturedStdout();
        return placed;
    }
    std::string output;
};

TEST_F(placement_test, the_window_fills_its_area_of_the_parent) {
    struct row {
        const char* lines;
        int x, y, width, height;
    } rows[] = {
        {".X0 = 10\n.Y0 = 20\n.X1 = 30\n.Y1 = 40\n", 10, 20, 460, 340},
        {".XR0 = 100\n.YR0 = 50\n.X1 = 30\n.Y1 = 40\n", 400, 350, 70, 10},
        {".XR0 = 100\n.X0 = 10\n.Y0 = 20\n", 10, 20, 490, 380},  // YR0 empty: from the left and top
        {".X0 = 5\n.Y0 = 6\n.W = 70\n.H = 80\n", 5, 6, 70, 80},
        {".Like = P_Like\n", 33, 44, 50, 60},
        {".Like = P_Gone\n.X0 = 5\n", 1, 2, 50, 60},  // not live: nothing moves
    };
    // Worked cases on the 500 x 400 parent. X0 10 and X1 30 give a width of 500 - 10 - 30 = 460,
    // and in height 400 - 20 - 40 = 340. XR0 100 puts the left at 500 - 100 = 400, and YR0 50 puts
    // the top at 350, leaving 70 x 10. With YR0 empty, X0 and Y0 are used, and without X1 or Y1
    // the window reaches the far edges, giving 490 x 380. W and H give a fixed size. Like copies
    // P_Like's position and keeps 50 x 60, and a Like naming no live control moves nothing, X0
    // included.
    for (const row& r : rows) {
        SCOPED_TRACE(r.lines);
        const bool placed = place(r.lines);
        EXPECT_TRUE(placed);
        // Every placement, even one that moves nothing, writes the resize line to the log.
        EXPECT_NE(output.find("resize szene S_Area"), std::string::npos);
        Window& w = *window("W_Area");
        EXPECT_EQ(w.native.x, r.x);
        EXPECT_EQ(w.native.y, r.y);
        EXPECT_EQ(w.get("X"), std::to_string(r.x));
        EXPECT_EQ(w.native.width, r.width);
        EXPECT_EQ(w.native.height, r.height);
    }
}

TEST_F(placement_test, conditions_that_fail_leave_the_window) {
    // With Resize false on the parent, Resize returns false and W_Area stays at X 1. A parent with
    // no Resize line but with ParentArea set still gets it placed.
    EXPECT_FALSE(place(".X0 = 5\n", ".Resize = false\n"));
    EXPECT_EQ(window("W_Area")->native.x, 1);
    EXPECT_TRUE(place(".X0 = 5\n", ".ParentArea = true\n"));
}

// A child window placed in an area of its parent, or by a layout naming the parent's
// controls, follows each resize of the parent, shown or hidden.
TEST_F(placement_test, child_windows_follow_the_size_of_their_parent) {
    ASSERT_TRUE(place(".X0 = 10\n.Y0 = 20\n.X1 = 30\n.Y1 = 40\n"));
    // A second database, menu.db, adds W_Menu, whose layout takes its X from P_Like's x, together
    // with its own scene.
    load("(Window\n(W_Menu\n.Parent = W_Outer\n.X = 1\n.Y = 2\n.Width = 50\n.Height = 60\n.UseLayout = true\n"
         ".Layout.X = P_Like.x\n)\n)\n(Szene\n(S_Menu\n.Window = W_Menu\n)\n)\n",
         "menu.db");
    window("W_Menu")->set_visible("Visible", "create");
    scene("S_Menu");
    // W_Area is hidden so the loop shows that a hidden child still follows.
    window("W_Area")->set_visible("Visible", "false");
    // The control the menu hangs below moves with the parent's size.
    manager().find_control("P_Like")->set_int("X", 133);
    manager().find_control("P_Like")->layout();
    // Sends W_Outer a resize event straight to its native handler and returns whether it was
    // handled.
    auto resize = [&](int width, int height) {
        auto e = base::make<base::resizeevent>();
        e.width = width;
        e.height = height;
        e.flag_a = 0;
        e.flag_b = 1;
        e.cause = "W_Outer";
        testing::internal::CaptureStdout();
        const bool done = window("W_Outer")->native.on_resize(e);
        testing::internal::GetCapturedStdout();
        return done;
    };
    struct row {
        int width, height;
        int area_width, area_height;
    } rows[] = {{700, 600, 660, 540}, {500, 400, 460, 340}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.width);
        ASSERT_TRUE(resize(r.width, r.height));
        const Window& area = *window("W_Area");
        EXPECT_EQ(area.native.x, 10);
        EXPECT_EQ(area.native.y, 20);
        EXPECT_EQ(area.native.width, r.area_width);
        EXPECT_EQ(area.native.height, r.area_height);
        EXPECT_EQ(area.get("Width"), std::to_string(r.area_width));
        const Window& menu = *window("W_Menu");
        EXPECT_EQ(menu.native.x, 133);
        EXPECT_EQ(menu.get("X"), "133");
        EXPECT_EQ(menu.native.y, 2);
    }
}

}  // namespace
}  // namespace orvix::test

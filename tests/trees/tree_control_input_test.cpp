// The tree controls' pointer, focus, wheel and key events.
#include <gmock/gmock.h>

#include "graphics/popup_control.h"
#include "tests/trees/tree_control_fixture.h"

namespace orvix::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class tree_input_test : public tree_control_test {
protected:
    // Archive: Alpha (with five sub-folders), Beta, d00 .. d19, Gamma (with One) and New.
    void SetUp() override {
        tree_control_test::SetUp();
        make({"music/Alpha/a1/", "music/Alpha/a2/", "music/Alpha/a3/", "music/Alpha/a4/", "music/Alpha/a5/",
              "music/Beta/", "music/Gamma/One/", "lists/Party/Old/", "lists/Rock/"});
        // Two-digit names keep d00 .. d19 sorted between Beta and Gamma, making d00 entry 2 and
        // d10 entry 12.
        for (int i = 0; i < 20; ++i) make({(std::string("music/d") + (i < 10 ? "0" : "") + std::to_string(i) + "/").c_str()});
    }
    // Opens the skin and draws the archive tree once, so that its rows have a place.
    ArchivTree& drawn_archive() {
        // Adds a popup probe and the menu M_Tree that the apps key test opens.
        open("(Probe\n(P_Popup\n.X = 0\n)\n)\n(Menu\n(M_Tree\n.View = Probe.P_Popup\n)\n)\n");
        ArchivTree& tree = archiv();
        // Every selection change then writes a Tell with the entry's name to P_Update.
        tree.set("Update", "Probe.P_Update.Tell");
        tree.activate("Visible", "screenupdate");
        return tree;
    }
    static bool press(tree_control& tree, int x, int y, int double_click = 0) {
        auto e = click(x, y, double_click);
        return tree.dispatch(e);
    }
    // A point on the text of the row k places below the top row; on its tree-node icon.
    static int text_x(const ListView& v) { return v.x + 120; }
    // 16 pixels per level, plus 4: at level 0 and x 10 this is 14, on the node icon.
    static int node_x(const ListView& v, int level = 0) { return v.x + 16 * level + 4; }
    static bool key(tree_control& tree, int code, int modifier = base::key_none) {
        auto e = base::make<base::keydownevent>();
        e.key_code = code;
        e.modifier = modifier;
        return tree.dispatch(e);
    }
};

TEST_F(tree_input_test, a_plain_click_selects_shows_open_tells_and_fills) {
    ArchivTree& tree = drawn_archive();
    ListView& v = view_of(tree);
    model& m = *tree.model;
    // Row 2 is d00: the click selects it, opens its picture and tells and fills with its name and
    // path.
    EXPECT_TRUE(press(tree, text_x(v), row_y(v, 2)));
    EXPECT_EQ(v.get("Selected"), "2");
    EXPECT_THAT(selected(m), ElementsAre(2));
    EXPECT_EQ(property(m, 2, "ShowStatus"), "ShowOpen");
    EXPECT_EQ(property(m, 1, "ShowStatus"), "ShowClosed");
    EXPECT_THAT(writes("Tell"), ElementsAre("P_Update:Tell=d00"));
    EXPECT_THAT(writes("Fill"), ElementsAre("C_ArchivLister:Fill=C:\\music\\d00"));

    // Outside the list view nothing happens.
    calls().clear();
    EXPECT_TRUE(press(tree, v.x + v.width + 5, row_y(v, 1)));
    EXPECT_THAT(calls(), IsEmpty());

    // A "Selected" that names no entry (a click on the selected row leaves it as it is).
    v.set("Selected", "99");
    calls().clear();
    // A "Selected" that names no entry makes the click unhandled and fills nothing.
    EXPECT_FALSE(press(tree, text_x(v), row_y(v, 2)));
    EXPECT_THAT(writes("Fill"), IsEmpty());
}

TEST_F(tree_input_test, a_plain_click_in_the_archive_drops_selected_entries_below_selected_folders) {
    make({"lists/Party/Old/"});
    open();
    struct row {
        tree_control* tree;
        const char* child;
        int folder;  // the open folder's index; its first child follows it
        std::vector<int> after;
    };
    // The folder is selected; a Ctrl-click adds its child.
    const row table[] = {{&archiv(), "C:\\music\\Alpha\\a1", 0, {0}},
                         {&playlist(), "C:\\lists\\Party\\Old", 1, {1, 2}}};
    for (const row& r : table) {
        SCOPED_TRACE(r.tree->name);
        tree_control& t = *r.tree;
        ListView& v = view_of(t);
        v.set("Selection", "MultiSelection");
        t.activate("Goto", r.child);
        t.model->selection.clear();
        t.model->selection.insert(r.folder);
        v.set_int("Ystart", 0);
        t.activate("Visible", "screenupdate");
        auto e = click(text_x(v), row_y(v, r.folder + 1));
        e.modifier = base::mouse_ctrl;
        EXPECT_TRUE(t.dispatch(e));
        EXPECT_EQ(selected(*t.model), r.after);
    }
}

TEST_F(tree_input_test, a_click_below_the_last_row_fills_the_lister_again) {
    make({"lists/Zed/"});
    open();
    PlaylistTree& tree = playlist();
    tree.activate("Visible", "screenupdate");
    ListView& v = view_of(tree);
    // New, Party, Rock, Zed: four rows.
    ASSERT_EQ(tree.model->count(), 4);
    press(tree, text_x(v), row_y(v, 1));
    calls().clear();
    EXPECT_TRUE(press(tree, text_x(v), row_y(v, 5)));
    EXPECT_EQ(v.get("Selected"), "1");
    EXPECT_THAT(writes("Fill"), ElementsAre("C_PlaylistLister:Fill=C:\\lists\\Party"));
}

TEST_F(tree_input_test, the_node_icon_opens_and_closes_and_each_class_fills_its_own_way) {
    make({"lists/Alpha/x/", "d/"});
    platform::set_drive({"D:", platform::drive_kind::fixed, (folder.path() / "d").string(), ""});
    open();
    struct row {
        tree_control* tree;
        std::vector<std::string> fills;  // after opening the first entry with the second selected
        const char* lister_index;
    };
    ArchivTree& a = archiv();
    PlaylistTree& p = playlist();
    ExplorerTree& e = explorer();
    // What each tree fills when row 0 opens while row 1 is selected: the archive nothing, the
    // playlist its first folder, the explorer drive D: with lister index "0".
    const row table[] = {
        {&a, {}, ""},
        {&p, {"C_PlaylistLister:Fill=C:\\lists\\New"}, ""},
        {&e, {"C_ExplorerLister:Fill=D:"}, "0"},
    };
    for (const row& r : table) {
        SCOPED_TRACE(r.tree->name);
        tree_control& t = *r.tree;
        t.activate("Visible", "screenupdate");
        ListView& v = view_of(t);
        model& m = *t.model;
        press(t, text_x(v), row_y(v, 1));
        const int before = m.count();
        calls().clear();
        EXPECT_TRUE(press(t, node_x(v), row_y(v, 0)));
        EXPECT_EQ(property(m, 0, "TreeNodeStatus"), "Minus");
        // Opening adds the children, so the count grows; closing brings it back to before.
        EXPECT_GT(m.count(), before);
        EXPECT_EQ(writes("Fill"), r.fills);
        EXPECT_EQ(t.lister_index, r.lister_index);
        // A double click on its text closes it; one on its icon opens it again.
        press(t, text_x(v), row_y(v, 0), 1);
        EXPECT_EQ(property(m, 0, "TreeNodeStatus"), "Plus");
        EXPECT_EQ(m.count(), before);
        press(t, node_x(v), row_y(v, 0), 1);
        EXPECT_EQ(property(m, 0, "TreeNodeStatus"), "Minus");
    }
}

TEST_F(tree_input_test, opening_a_folder_in_the_lowest_row_brings_its_children_into_view) {
    make({"music/d10/c1/", "music/d10/c2/", "music/d10/c3/", "music/d10/c4/", "music/d10/c5/"});
    ArchivTree& tree = drawn_archive();
    ListView& v = view_of(tree);
    model& m = *tree.model;
    // Ysize is the number of rows the view shows, and d10 is entry 12: Alpha, Beta, then d00 ..
    // d09.
    const int shown = std::stoi(v.get("Ysize"));
    const int d10 = 12;
    ASSERT_EQ(property(m, d10, "Text"), "d10");
    ASSERT_GE(shown, 2);
    struct row {
        const char* name;
        int top;  // "Ystart" before
        int ystart;
    };
    std::vector<row> table = {
        // Five children: scrolls by min(5, r - S), never moving the clicked row above the top.
        {"in the lowest full row", d10 - (shown - 1), d10 - (shown - 1) + std::min(5, shown - 1)},
        {"in the top row", d10, d10},
    };
    // With d10 six rows above the bottom, its five children fit below it, so nothing scrolls.
    if (shown >= 6) table.push_back({"with room for every child", d10 - (shown - 6), d10 - (shown - 6)});
    for (const row& r : table) {
        SCOPED_TRACE(r.name);
        v.set_int("Ystart", r.top);
        tree.activate("Visible", "screenupdate");
        ASSERT_EQ(v.get("Ystart"), std::to_string(r.top));
        press(tree, node_x(v), row_y(v, d10 - r.top));
        ASSERT_EQ(property(m, d10, "TreeNodeStatus"), "Minus");
        EXPECT_EQ(v.get("Ystart"), std::to_string(r.ystart));
        // Closing never scrolls.
        v.set_int("Ystart", r.top);
        tree.activate("Visible", "screenupdate");
        press(tree, node_x(v), row_y(v, d10 - r.top));
        EXPECT_EQ(property(m, d10, "TreeNodeStatus"), "Plus");
        EXPECT_EQ(v.get("Ystart"), std::to_string(r.top));
    }
}

TEST_F(tree_input_test, double_clicks_open_folders_and_act_as_clicks_elsewhere) {
    make({"music/Alpha/a1/deeper/"});
    ArchivTree& tree = drawn_archive();
    ListView& v = view_of(tree);
    model& m = *tree.model;
    // Below the rows with nothing selected: nothing at all.
    v.set_int("Ystart", 0);
    const int count = m.count();
    calls().clear();
    // A double click below the rows with nothing selected is still handled, but it changes
    // nothing.
    EXPECT_TRUE(press(tree, text_x(v), v.y + v.height - 2, 1));
    EXPECT_EQ(m.count(), count);
    EXPECT_THAT(writes("Fill"), IsEmpty());
    // On a folder row: opens it, as its node icon does.
    EXPECT_TRUE(press(tree, text_x(v), row_y(v, 1), 1));
    EXPECT_EQ(property(m, 1, "TreeNodeStatus"), "Minus");
}

TEST_F(tree_input_test, focus_decides_the_brightening_and_may_select_the_first_entry) {
    ArchivTree& tree = drawn_archive();
    ListView& v = view_of(tree);
    model& m = *tree.model;
    struct row {
        int cause;
        int gained;
        bool active;
        bool focused;
        bool redrawn;
        std::vector<int> selection;
    };
    // Columns: cause, gained, active, then focused, redrawn and selection. A gained tab focus on
    // an active tree redraws and selects entry 0. A lost focus redraws and keeps the selection; an
    // inactive tree focuses without drawing.
    const row table[] = {
        {base::fokus_mouse, 1, true, true, false, {}},  {base::fokus_set, 1, true, true, false, {}},
        {base::fokus_tab, 1, true, true, true, {0}},    {base::fokus_mouse, 0, true, false, true, {0}},
        {base::fokus_tab, 1, false, true, false, {}},
    };
    for (const row& r : table) {
        SCOPED_TRACE("cause " + std::to_string(r.cause) + " gained " + std::to_string(r.gained));
        m.selection.clear();
        tree.activate("Visible", r.active ? "enable" : "disable");
        // A draw writes Yend again, so the marker surviving means no redraw.
        v.set("Yend", "marker");  // a draw writes it again
        auto e = base::make<base::fokusevent>();
        e.cause = r.cause;
        e.gained = static_cast<unsigned char>(r.gained);
        EXPECT_TRUE(tree.dispatch(e));
        EXPECT_EQ(m.focused, r.focused);
        EXPECT_EQ(v.get("Yend") != "marker", r.redrawn);
        EXPECT_EQ(selected(m), r.selection);
    }
}

TEST_F(tree_input_test, the_wheel_scrolls_by_one_row_or_four) {
    ArchivTree& tree = drawn_archive();
    ListView& v = view_of(tree);
    const int total = tree.model->count();
    const int fit = std::stoi(v.get("Ysize"));
    ASSERT_GT(total - fit, 10);
    struct row {
        int delta;
        int start;
        int after;
    };
    // 120 and 240 move one row up, 360 moves four: from 5 to 4, 4 and 1. Up from 1 by four stops
    // at 0. Negative deltas scroll down and stop at total - fit. A delta of 0 does not scroll.
    const row table[] = {
        {120, 5, 4},  {240, 5, 4}, {360, 5, 1},  {-360, 1, 5},      {360, 1, 0},         {-120, 5, 6},
        {-240, 5, 6}, {0, 5, 5},   {-120, total - fit - 1, total - fit}, {-360, total - fit - 2, total - fit},
    };
    for (const row& r : table) {
        SCOPED_TRACE("delta " + std::to_string(r.delta) + " from " + std::to_string(r.start));
        v.set_int("Ystart", r.start);
        tree.activate("Visible", "screenupdate");
        auto e = base::make<base::mousewheelevent>();
        e.x = text_x(v);
        e.y = row_y(v, 0);
        e.delta = r.delta;
        EXPECT_TRUE(tree.dispatch(e));
        EXPECT_EQ(v.get("Ystart"), std::to_string(r.after));
    }
    auto outside = base::make<base::mousewheelevent>();
    // A wheel event at x 1, left of the view at x 10, is not handled.
    outside.x = 1;
    outside.delta = 120;
    EXPECT_FALSE(tree.dispatch(outside));
}

TEST_F(tree_input_test, arrow_keys_move_the_one_selected_entry_and_scroll_at_the_edges) {
    ArchivTree& tree = drawn_archive();
    ListView& v = view_of(tree);
    model& m = *tree.model;
    const int t = m.count();
    // The view shows what is written here: its own draws are off.
    v.activate("Visible", "disable");
    struct row {
        const char* name;
        int code;
        std::vector<int> before;
        int s, n;
        std::vector<int> after;
        int ystart_after;
    };
    // s and n are the first and end rows shown. Moving past the top or bottom edge scrolls by one.
    // A selection outside the shown rows jumps to the top row going down and to the last row going
    // up. With several selected, down starts from the lowest and up from the highest; with none,
    // the top row is chosen.
    const row table[] = {
        {"up on the first entry", base::key_up, {0}, 0, 5, {0}, 0},
        {"down on the last entry", base::key_down, {t - 1}, t - 5, t, {t - 1}, t - 5},
        {"down on the last entry, cut off", base::key_down, {t - 1}, t - 6, t - 1, {t - 1}, t - 6},
        {"down on the first row not shown in full", base::key_down, {7}, 2, 7, {8}, 3},
        {"up on the top row", base::key_up, {4}, 4, 9, {3}, 3},
        {"down below the rows shown", base::key_down, {12}, 2, 7, {2}, 2},
        {"up below the rows shown", base::key_up, {12}, 2, 7, {6}, 2},
        {"down above the top row", base::key_down, {1}, 4, 9, {4}, 4},
        {"several selected: from the lowest", base::key_down, {3, 5}, 0, 8, {4}, 0},
        {"several selected, up", base::key_up, {3, 5}, 0, 8, {2}, 0},
        {"nothing selected: the top row", base::key_down, {}, 3, 8, {3}, 3},
        {"nothing selected, up: the top row", base::key_up, {}, 3, 8, {3}, 3},
        {"shift does not matter", base::key_down, {2}, 0, 8, {3}, 0},
    };
    for (const row& r : table) {
        SCOPED_TRACE(r.name);
        m.selection.clear();
        for (int i : r.before) m.selection.insert(i);
        v.set_int("Ystart", r.s);
        v.set_int("Yend", r.n);
        v.set_int("Ytotal", t);
        calls().clear();
        // Every down press carries Shift, and the expected moves are the same as without it.
        EXPECT_TRUE(key(tree, r.code, r.code == base::key_down ? base::key_shift : base::key_none));
        EXPECT_EQ(selected(m), r.after);
        EXPECT_EQ(v.get("Ystart"), std::to_string(r.ystart_after));
        if (r.after == r.before) {
            EXPECT_THAT(writes("Fill"), IsEmpty());
            continue;
        }
        const int now = r.after.front();
        EXPECT_EQ(v.get("Selected"), std::to_string(now));
        EXPECT_EQ(property(m, now, "ShowStatus"), "ShowOpen");
        // A move fills the lister with the new entry's full path and tells its name.
        EXPECT_THAT(writes("Fill"), ElementsAre("C_ArchivLister:Fill=" + property(m, now, "FullPath")));
        EXPECT_THAT(writes("Tell"), ElementsAre("P_Update:Tell=" + property(m, now, "Name")));
    }
}

TEST_F(tree_input_test, an_empty_tree_does_not_move) {
    std::filesystem::remove_all(folder.path() / "lists");
    make({"lists/"});
    open();
    PlaylistTree& tree = playlist();
    // New is removed after opening and the tree is reloaded, so the tree is empty.
    std::filesystem::remove_all(folder.path() / "lists" / "New");
    tree.activate("Visible", "reload");
    ASSERT_EQ(tree.model->count(), 0);
    for (int code : {base::key_up, base::key_down}) {
        EXPECT_TRUE(key(tree, code));
        EXPECT_THAT(selected(*tree.model), IsEmpty());
    }
    EXPECT_THAT(writes("Fill"), IsEmpty());
}

TEST_F(tree_input_test, page_keys_scroll_by_one_row_without_touching_the_selection) {
    ArchivTree& tree = drawn_archive();
    ListView& v = view_of(tree);
    v.activate("Visible", "disable");
    tree.model->selection.insert(4);
    struct row {
        int code;
        int s, n, t;
        int after;
    };
    // One row per press: PgUp from 3 to 2 and PgDn from 3 to 4; the start stays at 0 at the top
    // and at 15 when the rows shown reach Ytotal 20.
    const row table[] = {
        {base::key_page_up, 0, 5, 20, 0},  {base::key_page_up, 3, 8, 20, 2},
        {base::key_page_down, 3, 8, 20, 4}, {base::key_page_down, 15, 20, 20, 15},
    };
    for (const row& r : table) {
        SCOPED_TRACE(r.code == base::key_page_up ? "PgUp" : "PgDn");
        v.set_int("Ystart", r.s);
        v.set_int("Yend", r.n);
        v.set_int("Ytotal", r.t);
        EXPECT_TRUE(key(tree, r.code));
        EXPECT_EQ(v.get("Ystart"), std::to_string(r.after));
    }
    EXPECT_THAT(selected(*tree.model), ElementsAre(4));
    EXPECT_THAT(writes("Fill"), IsEmpty());
}

TEST_F(tree_input_test, command_keys_name_the_tree_to_the_player_command) {
    open();
    struct row {
        tree_control* tree;
        int code;
        std::vector<std::string> sent;
    };
    const row table[] = {
        {&archiv(), base::key_f2, {"PC_PlayerCommand:Rename=C_Archiv"}},
        {&archiv(), base::key_delete, {"PC_PlayerCommand:Delete=C_Archiv"}},
        {&playlist(), base::key_delete, {"PC_PlayerCommand:Delete=C_Playlist"}},
        {&explorer(), base::key_delete, {}},
        {&explorer(), base::key_insert, {"PC_PlayerCommand:NewFolder=C_Explorer"}},
        {&archiv(), base::key_left, {}},
        {&archiv(), base::key_return, {}},
        {&archiv(), base::key_f3, {}},
    };
    // Creating the recorder first lets its writes be logged.
    manager().get_control("PlayerCommand", "PC_PlayerCommand");
    for (const row& r : table) {
        SCOPED_TRACE(r.tree->name + " key " + std::to_string(r.code));
        calls().clear();
        // Every key is sent with Ctrl and returns true, even when nothing is sent: the explorer
        // sends no Delete, and the left, return and F3 keys send nothing.
        EXPECT_TRUE(key(*r.tree, r.code, base::key_ctrl));
        std::vector<std::string> sent;
        for (const std::string& line : calls())
            if (line.rfind("PC_PlayerCommand:", 0) == 0) sent.push_back(line);
        EXPECT_EQ(sent, r.sent);
    }
    // An inactive tree takes no key.
    archiv().activate("Visible", "disable");
    calls().clear();
    EXPECT_FALSE(key(archiv(), base::key_f2));
    EXPECT_THAT(calls(), IsEmpty());
}

TEST_F(tree_input_test, f5_reloads_and_keeps_the_open_folders) {
    ArchivTree& tree = drawn_archive();
    tree.activate("Goto", "C:\\music\\Gamma\\One");
    make({"music/Gamma/Two/"});
    tree.model->selection.clear();
    // Entry 10 is d08, and the reload must keep it selected and refill its lister.
    tree.model->selection.insert(10);
    calls().clear();
    EXPECT_TRUE(key(tree, base::key_f5));
    // After reload Gamma is still open, at 22, with the old child One and the new child Two below
    // it.
    EXPECT_EQ(property(*tree.model, 22, "Text"), "Gamma");
    EXPECT_EQ(property(*tree.model, 23, "Text"), "One");
    EXPECT_EQ(property(*tree.model, 24, "Text"), "Two");
    EXPECT_THAT(writes("Fill"), ElementsAre("C_ArchivLister:Fill=C:\\music\\d08"));
}

TEST_F(tree_input_test, apps_opens_the_menu_at_the_selected_row_or_closes_an_open_one) {
    ArchivTree& tree = drawn_archive();
    ListView& v = view_of(tree);
    tree.set("Menu", "M_Tree");
    // Nothing selected: nothing.
    EXPECT_TRUE(key(tree, base::key_apps));
    EXPECT_THAT(writes("Visible"), IsEmpty());
    press(tree, text_x(v), row_y(v, 1));
    calls().clear();
    // With a popup marked open, the apps key cancels it and opens no menu.
    popup_open = true;
    popup_cancelled = false;
    EXPECT_TRUE(key(tree, base::key_apps));
    EXPECT_TRUE(popup_cancelled);
    EXPECT_THAT(writes("Visible"), IsEmpty());
    popup_open = false;
    popup_cancelled = false;
    EXPECT_TRUE(key(tree, base::key_apps));
    // With no popup open and row 1 selected, the menu's view is made visible.
    EXPECT_THAT(writes("Visible"), ElementsAre("P_Popup:Visible=M_Tree"));
}

}  // namespace
}  // namespace orvix::test

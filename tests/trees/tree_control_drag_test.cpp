// The tree controls' drag and drop, dropped pictures, the cover quick tip and CD changes.
#include <gmock/gmock.h>

#include <optional>

#include "framework/class_registry.h"
#include "graphics/drag_drop_control.h"
#include "platform/headless.h"
#include "platform/window.h"
#include "tests/trees/tree_control_fixture.h"

namespace orvix::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Adds to the tree fixture the builders for drag and drop events, and a filter for the calls
// logged by the drag-and-drop recorder.
class tree_drag_test : public tree_control_test {
protected:
    // The skin places every list view at x 10 with width 150, so this gives 130: inside the row,
    // and well clear of the node icon at the row's left edge.
    static int text_x(const ListView& v) { return v.x + 120; }
    // Builds a drop from a foreign source. A moving request is a drag-over, with dragging and over
    // set and dropped clear; otherwise it is the release. "dragdrop_name" names the recorder whose
    // calls icon_calls reads back.
    static drop_request drop(int x, int y, const std::string& source, bool moving, const std::string& what = "0") {
        drop_request d;
        d.type = base::type_of<base::dropevent>();
        d.dragdrop_name = "DND_MP3Player";
        d.x = x;
        d.y = y;
        d.typ = "Probe";
        d.name = source;
        d.what = what;
        // The chained assignment sets both flags from the same argument, so a move is always
        // dragging and over at once.
        d.dragging = d.over = moving;
        d.dropped = !moving;
        return d;
    }
    // Gives the drop the tree's own name and typ, so the tree sees itself as the source. Archive
    // and explorer are expected to leave such drops alone, while the playlist tree treats them as
    // folder moves.
    static drop_request own_drop(const tree_control& t, int x, int y, bool moving, const std::string& what) {
        drop_request d = drop(x, y, t.name, moving, what);
        d.typ = t.typ;
        return d;
    }
    // The actions the DragDrop control was sent, in order.
    static std::vector<std::string> icon_calls() {
        std::vector<std::string> out;
        // rfind with position 0 is a prefix test. Lines carrying ":Engine=" are left out, so only
        // the actions sent to the drag-and-drop control remain.
        for (const std::string& line : calls())
            if (line.rfind("DND_MP3Player:", 0) == 0 && line.find(":Engine=") == std::string::npos)
                out.push_back(line.substr(14));
        return out;
    }
    // An external file drop at one point; the tests read e.taken back as the number of files the
    // tree accepted.
    static base::dropexternevent files_at(int x, int y, std::vector<std::string> files) {
        auto e = base::make<base::dropexternevent>();
        e.x = x;
        e.y = y;
        e.files = std::move(files);
        return e;
    }
};

// Each table row sets "Selected" by hand, starts a drag at the top row and checks what the tree
// writes into the request as its source.
TEST_F(tree_drag_test, a_drag_over_the_selected_row_names_the_tree_and_its_icon) {
    make({"music/Beta/", "music/Gamma/"});
    open();
    ArchivTree& tree = archiv();
    tree.activate("Visible", "screenupdate");
    ListView& v = view_of(tree);
    struct row {
        const char* selected;
        int x;
        const char* what;
        const char* icon;
    };
    const row table[] = {
        {"1", text_x(v), "1", "BM_FOLDER_OPEN_ARCHIV"},
        {"", text_x(v), "", ""},
        {"1", v.x + v.width + 3, "", ""},
    };
    // The table's first row expects the open-folder archive icon, which is shown once the tree has
    // gone to Gamma.
    tree.activate("Goto", "C:\\music\\Gamma");
    for (const row& r : table) {
        SCOPED_TRACE(std::string("Selected ") + r.selected + " at x " + std::to_string(r.x));
        v.set("Selected", r.selected);
        drag_request g;
        g.type = base::type_of<base::dragevent>();
        g.x = r.x;
        g.y = row_y(v, 0);
        // The tree returns true in every row, including those where it names no source.
        EXPECT_TRUE(tree.dispatch(g));
        EXPECT_EQ(g.source_what, r.what);
        EXPECT_EQ(g.icon, r.icon);
        // *r.what is a non-empty test: the source name and typ are filled only when a source entry
        // is.
        EXPECT_EQ(g.source_name, *r.what ? "C_Archiv" : "");
        EXPECT_EQ(g.source_typ, *r.what ? "ArchivTree" : "");
    }
}

TEST_F(tree_drag_test, the_archive_highlights_the_row_under_a_drag_and_takes_the_drop) {
    make({"music/Beta/", "music/Gamma/"});
    open();
    ArchivTree& tree = archiv();
    tree.activate("Visible", "screenupdate");
    ListView& v = view_of(tree);
    model& m = *tree.model;
    // Entry 2 is selected beforehand, so the check below shows that a drag entering from another
    // control empties the selection.
    m.selection.insert(2);
    // Entering from another control clears the selection; the row under the pointer shines.
    drop_request first = drop(text_x(v), row_y(v, 1), "LV_Other", true);
    // first_over marks the first drag-over event of a drag entering the tree; the icon sequence
    // below is expected on it.
    first.first_over = true;
    EXPECT_TRUE(tree.dispatch(first));
    EXPECT_THAT(selected(m), IsEmpty());
    EXPECT_EQ(tree.hover_row, 1);
    EXPECT_FALSE(tree.drag_scroll);
    EXPECT_THAT(icon_calls(), ElementsAre("HideIcon=true", "RefreshIcon=true", "UpdateIcon=true", "ShowIcon=true"));
    // The top row starts the scroll; a row at "Yend" or beyond is not highlighted.
    drop_request top = drop(text_x(v), row_y(v, 0), "LV_Other", true);
    tree.dispatch(top);
    EXPECT_EQ(tree.hover_row, 0);
    EXPECT_TRUE(tree.drag_scroll);
    // Rows are counted from the first shown row, so yend rows down is the first position the test
    // expects to be left unhighlighted.
    const int yend = std::stoi(v.get("Yend"));
    drop_request below = drop(text_x(v), row_y(v, yend), "LV_Other", true);
    tree.dispatch(below);
    EXPECT_EQ(tree.hover_row, -1);
    EXPECT_EQ(below.command, "");

    // The release on a row selects it and accepts with the tree's command.
    drop_request release = drop(text_x(v), row_y(v, 1), "LV_Other", false, "7");
    EXPECT_TRUE(tree.dispatch(release));
    EXPECT_THAT(selected(m), ElementsAre(1));
    EXPECT_EQ(release.typ, "ArchivTree");
    EXPECT_EQ(release.name, "C_Archiv");
    EXPECT_EQ(release.what, "7");
    EXPECT_EQ(release.command, "PlayerCommand.PC_PlayerCommand.Copy");

    // Below the last row: not accepted. Its own entries, or an inactive tree: not even looked at.
    drop_request empty = drop(text_x(v), v.y + v.height - 2, "LV_Other", false);
    tree.dispatch(empty);
    EXPECT_EQ(empty.command, "");
    // A release that hits no row also clears the view's "Selected".
    EXPECT_EQ(v.get("Selected"), "");
    drop_request own = own_drop(tree, text_x(v), row_y(v, 1), false, "0");
    tree.dispatch(own);
    EXPECT_EQ(own.command, "");
    // Disabling the tree makes it inactive, and an inactive tree sets no command.
    tree.activate("Visible", "disable");
    drop_request off = drop(text_x(v), row_y(v, 1), "LV_Other", false);
    tree.dispatch(off);
    EXPECT_EQ(off.command, "");
}

TEST_F(tree_drag_test, the_explorer_marks_the_drop_place_and_keeps_the_move_to_itself) {
    open();
    ExplorerTree& tree = explorer();
    tree.activate("Visible", "screenupdate");
    ListView& v = view_of(tree);
    // Twenty pixels below the top row's point is still over the rows, so the marker for the drop
    // place must be shown.
    drop_request move = drop(text_x(v), row_y(v, 0) + 20, "LV_Other", true);
    EXPECT_TRUE(tree.dispatch(move));
    EXPECT_TRUE(tree.drop_marker.shown());
    EXPECT_FALSE(move.dragging);  // the controls after the tree see no move
    // Past the right edge of the view the marker is hidden again.
    drop_request outside = drop(v.x + v.width + 5, row_y(v, 0), "LV_Other", true);
    tree.dispatch(outside);
    EXPECT_FALSE(tree.drop_marker.shown());

    // Released below the only row: the row selected before is the target.
    tree.activate("Goto", "C:");
    drop_request release = drop(text_x(v), v.y + v.height - 2, "LV_Other", false);
    tree.dispatch(release);
    EXPECT_EQ(release.name, "C_Explorer");
    EXPECT_EQ(release.command, "PlayerCommand.PC_PlayerCommand.Move");
    // The tree's own move keeps dragging set and shows no marker, so controls after the tree still
    // see it.
    drop_request own = own_drop(tree, text_x(v), row_y(v, 0), true, "0");
    tree.dispatch(own);
    EXPECT_TRUE(own.dragging);
    EXPECT_FALSE(tree.drop_marker.shown());
}

TEST_F(tree_drag_test, the_playlist_tree_moves_its_folders_into_another_of_its_folders) {
    // New, p00 .. p11: p00 is entry 1 (address "1"), p11 entry 12 (address "12").
    for (int i = 0; i < 12; ++i) make({(std::string("lists/p") + (i < 10 ? "0" : "") + std::to_string(i) + "/").c_str()});
    // Opening p00 puts "sub" at entry 2 and shifts p01 .. p11 to entries 3 .. 13.
    make({"lists/p00/sub/"});
    open();
    PlaylistTree& tree = playlist();
    ListView& v = view_of(tree);
    model& m = *tree.model;
    // Fetching the control creates the recorder, so the Target properties read after a move exist.
    manager().get_control("DragDrop", "DND_MP3Player");
    struct row {
        const char* name;
        int target;  // entry index the drop lands on
        bool moved;
    };
    const row table[] = {
        {"on itself", 1, false},
        {"on its own sub-folder", 2, false},
        {"on a sibling whose address continues its digits", 13, true},
        {"on a sibling", 4, true},
    };
    for (const row& r : table) {
        SCOPED_TRACE(r.name);
        // Reloading and going to sub again reopens p00 each pass, because a move closes it.
        tree.activate("Visible", "reload");
        tree.activate("Goto", "C:\\lists\\p00\\sub");  // p00 opens
        ASSERT_EQ(property(m, 2, "Name"), "sub");
        // The drag started on p00.
        m.selection.clear();
        m.selection.insert(1);
        v.set("Selected", "1");
        // Scrolling to the target keeps its row on screen. The view may clamp the start, so the
        // start in effect is read back before rows are counted from it.
        v.set_int("Ystart", r.target);
        tree.activate("Visible", "screenupdate");
        const int top = std::stoi(v.get("Ystart"));
        calls().clear();
        drop_request d = own_drop(tree, text_x(v), row_y(v, r.target - top), false, "1");
        EXPECT_TRUE(tree.dispatch(d));
        // A move closes p00 and removes "sub", so the target entry moves up by one. Example: on
        // entry 13 (p11, address "12"), after the move p11 is entry 12, and its Address is what
        // CommandTargetAddress must hold. On itself or on sub nothing moves, so the index stays.
        EXPECT_EQ(tree.get("CommandTargetAddress"), property(m, r.target - (r.moved ? 1 : 0), "Address"));
        EXPECT_EQ(writes("Move"), r.moved ? std::vector<std::string>{"PC_PlayerCommand:Move=DND_MP3Player"}
                                          : std::vector<std::string>{});
        EXPECT_EQ(property(m, 1, "TreeNodeStatus"), r.moved ? "Plus" : "Minus");
        if (r.moved) {
            EXPECT_EQ(manager().get("DragDrop", "DND_MP3Player", "Target"), "PlaylistTree.C_Playlist");
            EXPECT_EQ(manager().get("DragDrop", "DND_MP3Player", "Target.What"), "1");
            EXPECT_EQ(tree.get("CommandTarget"), property(m, r.target - 1, "FullPath"));
        }
    }
}

TEST_F(tree_drag_test, the_playlist_tree_ignores_moves_and_other_sources_and_empty_rows) {
    make({"lists/Party/", "lists/Rock/"});
    open();
    PlaylistTree& tree = playlist();
    tree.activate("Visible", "screenupdate");
    ListView& v = view_of(tree);
    // Entry 1 is selected in both the model and the view, so a wrongly taken drop would show as a
    // changed selection.
    tree.model->selection.insert(1);
    v.set("Selected", "1");
    struct row {
        const char* name;
        drop_request d;
    };
    const row table[] = {
        {"a move", own_drop(tree, text_x(v), row_y(v, 2), true, "1")},
        {"another source", drop(text_x(v), row_y(v, 2), "C_Archiv", false, "1")},
        {"below the rows", own_drop(tree, text_x(v), v.y + v.height - 2, false, "1")},
    };
    for (const row& r : table) {
        SCOPED_TRACE(r.name);
        calls().clear();
        drop_request d = r.d;
        tree.dispatch(d);
        EXPECT_THAT(writes("Move"), IsEmpty());
        EXPECT_THAT(selected(*tree.model), ElementsAre(1));
        // Whatever the drop, the tree records its x, even when it ignores the drop.
        EXPECT_EQ(tree.drag_x, d.x);
    }
}

// A real DragDrop control over the playlist tree, driven by pointer input as a user drags.
class playlist_drag_test : public tree_drag_test {
protected:
    // The real factory must be looked up before the base SetUp replaces "DragDrop" with a
    // recorder. Overriding afterwards puts the real class back over the recorder for this fixture.
    void SetUp() override {
        const control_factory real = class_registry::instance().find("DragDrop");
        tree_drag_test::SetUp();
        drag_drop_class.emplace("DragDrop", real);
    }
    void open_with_drag_drop() {
        // The extra skin entries give both controls event lists and put the drag-and-drop control
        // in W_Test, so real pointer input reaches them.
        open("(PlaylistTree\n(C_Playlist\n(Events\n: MouseDown\n: Drag\n: Drop\n: Command\n)\n)\n)\n"
             "(DragDrop\n(DND_MP3Player\n.Window = W_Test\n(Events\n: MouseDown\n: MouseMove\n: MouseUp\n)\n)\n)\n");
        playlist().activate("Visible", "screenupdate");
        manager().set("DragDrop", "DND_MP3Player", "Visible", "true");
    }
    // Pointer input at points of "W_Test".
    void pointer(int x, int y) {
        // Points are relative to W_Test; adding the window's top-left corner turns them into
        // screen coordinates for the headless mouse.
        const platform::rect r = window_rect(*window("W_Test"));
        platform::headless::move_mouse(r.left + x, r.top + y);
        platform::headless::run_pending();
    }
    void press(int x, int y) {
        pointer(x, y);
        platform::headless::press_button(platform::vk::left_button);
        platform::headless::run_pending();
    }
    void release() {
        platform::headless::release_button(platform::vk::left_button);
        platform::headless::run_pending();
    }
    static int number(const control& c, const char* property) { return std::stoi(c.get(property)); }

    // Optional because the override can only be built in SetUp, once the real factory has been
    // found.
    std::optional<class_override> drag_drop_class;
};

TEST_F(playlist_drag_test, a_drag_waiting_above_or_below_scrolls_the_rows_and_drops_the_dragged_folder) {
    // New plus p00 .. p13 gives 15 entries, more than the view shows, so there is room to scroll
    // both ways.
    for (int i = 0; i < 14; ++i) make({(std::string("lists/p") + (i < 10 ? "0" : "") + std::to_string(i) + "/").c_str()});
    open_with_drag_drop();
    PlaylistTree& tree = playlist();
    ListView& v = view_of(tree);
    model& m = *tree.model;
    // p00 is clicked, then dragged.
    press(text_x(v), row_y(v, 1));
    release();
    ASSERT_THAT(selected(m), ElementsAre(1));
    // Waiting a second keeps the next press from counting as a double click on p00.
    platform::headless::run_for(1000);  // no double click
    // The button stays down from here on, so the pointer moves below are the drag.
    press(text_x(v), row_y(v, 1));
    struct row {
        const char* where;
        int x, y;
        int direction;  // of "Ystart" while the pointer waits there: -1 up, 0 none, 1 down
    };
    const row table[] = {
        {"over the rows", text_x(v), row_y(v, 3), 0},
        {"beside the tree", v.x + v.width + 40, v.y + v.height + 20, 0},
        {"below the tree", text_x(v), v.y + v.height + 20, 1},
        {"above the tree", text_x(v), v.y - 10, -1},
        {"below again", text_x(v), v.y + v.height + 20, 1},
    };
    for (const row& r : table) {
        SCOPED_TRACE(r.where);
        pointer(r.x, r.y);
        const int before = number(v, "Ystart");
        platform::headless::run_for(200);
        const int after = number(v, "Ystart");
        // The sign of the change (1, 0 or -1) must match the direction expected while the pointer
        // waits there.
        EXPECT_EQ((after > before) - (after < before), r.direction);
        // The scroll leaves the selection alone: the drop moves the folder that was dragged.
        EXPECT_THAT(selected(m), ElementsAre(1));
    }
    // Released on the last row shown in full: p00 moves there, and the scrolling stops.
    const int top = number(v, "Ystart");
    // Yend - 1 is the last row shown in full, so the drop hits a whole row.
    const int target = number(v, "Yend") - 1;
    ASSERT_GT(target, 1);
    const std::string target_path = property(m, target, "FullPath");
    pointer(text_x(v), row_y(v, target - top));
    calls().clear();
    release();
    EXPECT_FALSE(tree.drag_scroll);
    EXPECT_EQ(tree.get("CommandTarget"), target_path);
    EXPECT_THAT(writes("Move"), ElementsAre("PC_PlayerCommand:Move=DND_MP3Player"));
    EXPECT_EQ(manager().get("DragDrop", "DND_MP3Player", "Target.What"), "1");
    // After the release, waiting below the tree no longer scrolls: Ystart stays at top.
    pointer(text_x(v), v.y + v.height + 20);
    platform::headless::run_for(200);
    EXPECT_EQ(number(v, "Ystart"), top);
}

TEST_F(tree_drag_test, pictures_dropped_on_a_folder_row_are_copied_into_it) {
    make({"music/Beta/", "music/Gamma/"});
    // Four files: a picture whose extension is in capitals, a music file, a name that is only
    // "jpg" with no full stop, and a name where "jpg" is not the last extension.
    folder.write("pics/Cover.JPG", "picture");
    folder.write("pics/x.mp3", "music");
    folder.write("pics/jpg", "no full stop");
    folder.write("pics/a.jpg.txt", "text");
    open();
    ArchivTree& tree = archiv();
    tree.activate("Visible", "screenupdate");
    ListView& v = view_of(tree);
    struct row {
        std::vector<std::string> files;
        int taken;
        std::vector<std::string> in_gamma;  // what the folder holds afterwards
    };
    // The rows run in order against the same folder. Dropping Cover.JPG a second time finds it
    // already there, and the copy is named "Cover (2).JPG".
    const row table[] = {
        {{"C:\\pics\\x.mp3"}, 0, {}},
        {{"C:\\pics\\jpg", "C:\\pics\\a.jpg.txt"}, 0, {}},
        {{"C:\\pics\\x.mp3", "C:\\pics\\Cover.JPG"}, 1, {"Cover.JPG"}},
        {{"C:\\pics\\Cover.JPG"}, 1, {"Cover (2).JPG", "Cover.JPG"}},
    };
    for (const row& r : table) {
        SCOPED_TRACE(r.files.back());
        // Every drop lands on row 1, which is Gamma, as the listing of music/Gamma shows.
        auto e = files_at(text_x(v), row_y(v, 1), r.files);
        EXPECT_TRUE(tree.dispatch(e));
        EXPECT_EQ(e.taken, r.taken);
        std::vector<std::string> held;
        for (const auto& item : std::filesystem::directory_iterator(folder.path() / "music" / "Gamma"))
            held.push_back(item.path().filename().string());
        std::sort(held.begin(), held.end());
        EXPECT_EQ(held, r.in_gamma);
    }
    // The renamed copy holds the content of the dropped file.
    EXPECT_EQ(read_file(folder.path() / "music" / "Gamma" / "Cover (2).JPG"), "picture");
    // Outside the tree, or below its rows.
    auto outside = files_at(v.x + v.width + 5, row_y(v, 1), {"C:\\pics\\Cover.JPG"});
    // Outside the view the event is not handled at all. Below the rows it is handled, but no file
    // is taken.
    EXPECT_FALSE(tree.dispatch(outside));
    auto below = files_at(text_x(v), v.y + v.height - 2, {"C:\\pics\\Cover.JPG"});
    EXPECT_TRUE(tree.dispatch(below));
    EXPECT_EQ(below.taken, 0);
}

TEST_F(tree_drag_test, the_quick_tip_shows_the_pictures_of_the_folder_under_the_pointer) {
    make({"music/Beta/inner/", "music/Gamma/"});
    // Gamma holds a picture, with a capitalised "Jpeg" extension, directly; Beta holds one only in
    // its sub-folder.
    folder.write("music/Gamma/front.Jpeg", "picture");
    folder.write("music/Beta/inner/back.jpg", "picture");
    open();
    ArchivTree& tree = archiv();
    tree.activate("Visible", "screenupdate");
    ListView& v = view_of(tree);
    control& box = *manager().get_control("Probe", "S_PictureBox");
    struct row {
        int row;
        bool shown;
    };
    // Beta's picture lies in a sub-folder only; below the rows there is no folder.
    const row table[] = {{0, false}, {3, false}, {1, true}};
    for (const row& r : table) {
        SCOPED_TRACE("row " + std::to_string(r.row));
        calls().clear();
        tree.set_path("QuickTip.X", std::to_string(text_x(v)));
        tree.set_path("QuickTip.Y", std::to_string(row_y(v, r.row)));
        // Setting QuickTipFunction shows the tip at the QuickTip point set just before it.
        manager().set("ArchivTree", "C_Archiv", "QuickTipFunction", "true");
        std::vector<std::string> shown;
        for (const std::string& line : calls())
            if ((line.rfind("D_Dialog:", 0) == 0 || line.rfind("AX_Image:", 0) == 0) &&
                line.find(":Engine=") == std::string::npos)
                shown.push_back(line);
        if (!r.shown) {
            EXPECT_THAT(shown, IsEmpty());
            continue;
        }
        // The picture control gets the folder's path, not a file. The box is prepared before the
        // picture is set and made visible after it.
        EXPECT_THAT(shown, ElementsAre("D_Dialog:Prepare=S_PictureBox", "AX_Image:ActiveXCall:SetPicture=C:\\music\\Gamma",
                                       "D_Dialog:Visible=S_PictureBox"));
        EXPECT_EQ(box.get_path("Dialog.X"), std::to_string(text_x(v)));
        EXPECT_EQ(box.get_path("Dialog.Y"), std::to_string(row_y(v, 1)));
    }
    calls().clear();
    manager().set("ArchivTree", "C_Archiv", "QuickTipFunction", "false");
    // Turning the function off closes the picture box.
    EXPECT_THAT(calls(), ElementsAre("D_Dialog:Close=S_PictureBox"));
}

TEST_F(tree_drag_test, a_cd_change_lists_the_drive_again_only_when_the_lister_shows_it) {
    make({"cd/"});
    folder.write("cd/toc.txt", "track 1 00:02:00\ntrack 2 03:30:10\nleadout 07:05:40\n");
    // Drive D: is a CD drive over the temporary "cd" folder; C: stays the fixture's fixed drive.
    platform::set_drive({"D:", platform::drive_kind::cdrom, (folder.path() / "cd").string(), ""});
    open();
    ExplorerTree& tree = explorer();
    tree.activate("Visible", "screenupdate");
    ListView& v = view_of(tree);
    struct row {
        int clicked;  // -1: nothing clicked yet
        const char* command;
        bool result;
        std::vector<std::string> fills;
    };
    // The rows build on each other: row 1 stays clicked for the last pass. A CD command is taken
    // only once the lister shows drive D:, and only "cdremoved" refills it here; "timer" returns
    // true without a fill.
    const row table[] = {
        {-1, "cdchanged", false, {}},
        {0, "cdchanged", false, {}},
        {1, "cdremoved", true, {"C_ExplorerLister:Fill=CDROM:D:"}},
        {1, "timer", true, {}},
    };
    for (const row& r : table) {
        SCOPED_TRACE(std::to_string(r.clicked) + " " + r.command);
        if (r.clicked >= 0) {
            auto e = click(text_x(v), row_y(v, r.clicked));
            tree.dispatch(e);
        }
        calls().clear();
        auto c = base::make<base::commandevent>();
        c.command = r.command;
        EXPECT_EQ(tree.dispatch(c), r.result);
        EXPECT_EQ(writes("Fill"), r.fills);
    }
    // A key move that fills the lister with the drive counts as well.
    auto e = click(text_x(v), row_y(v, 0));
    tree.dispatch(e);
    auto down = base::make<base::keydownevent>();
    down.key_code = base::key_down;
    tree.dispatch(down);
    calls().clear();
    auto c = base::make<base::commandevent>();
    c.command = "cdchanged";
    EXPECT_TRUE(tree.dispatch(c));
    EXPECT_THAT(writes("Fill"), ElementsAre("C_ExplorerLister:Fill=CDROM:D:"));
}

}  // namespace
}  // namespace orvix::test

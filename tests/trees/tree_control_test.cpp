// The tree controls' life cycle, display and navigation, and their answers to other controls.
#include <gmock/gmock.h>

#include "tests/trees/tree_control_fixture.h"

namespace orvix::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Every test here starts from the same folder set, so the row lists and indices expected in each
// test are traced from it.
class tree_display_test : public tree_control_test {
protected:
    void SetUp() override {
        tree_control_test::SetUp();
        // Beta holds One and Two, Two holds Deep, and Musicals holds Cats; Music is a text prefix
        // of Musicals, which the Goto prefix case relies on.
        make({"music/Beta/One/", "music/Beta/Two/Deep/", "music/Gamma/", "music/Musicals/Cats/", "music/Music/"});
    }
};

TEST_F(tree_display_test, new_lends_the_model_to_its_list_view_and_takes_its_place) {
    // The extra skin defines a list view whose name holds full stops, and a playlist tree that
    // names it by typ and then everything after the first full stop.
    open("(ListView\n(LV.With.Dots\n.Window = W_Test\n.X = 5\n.Y = 6\n.Width = 70\n.Height = 80\n)\n)\n"
         "(PlaylistTree\n(C_Dotted\n.View = ListView.LV.With.Dots\n.Window = W_Test\n)\n)\n");
    ArchivTree& tree = archiv();
    // The archive tree takes its view typ and name from its own definition; its view must point at
    // the tree's model and carry the tree's window.
    EXPECT_EQ(tree.view_typ, "ListView");
    EXPECT_EQ(tree.view_name, "LV_Archiv");
    ASSERT_NE(tree.view, nullptr);
    EXPECT_EQ(tree.view->model, tree.model.get());
    EXPECT_EQ(tree.view->get("Window"), "W_Test");
    // Top-level folders come in name order, Music before Musicals since it is the shorter prefix,
    // then New.
    EXPECT_THAT(rows(*tree.model), ElementsAre("Beta", "Gamma", "Music", "Musicals", "New"));

    // A view name may hold further full stops; the tree takes the view's rectangle.
    PlaylistTree& dotted = tree_of<PlaylistTree>("PlaylistTree", "C_Dotted");
    EXPECT_EQ(dotted.view_name, "LV.With.Dots");
    const char* const geometry[][2] = {{"X", "5"}, {"Y", "6"}, {"Width", "70"}, {"Height", "80"}};
    // Each geometry value the tree reports must equal the one written on LV.With.Dots.
    for (const auto& [key, value] : geometry) EXPECT_EQ(dotted.get(key), value) << key;

    // "delete" twice is harmless, and the view no longer refers to the model.
    tree.activate("Engine", "delete");
    tree.activate("Engine", "delete");
    // After the first delete the model pointer is null, and the view must no longer point at the
    // model it was lent.
    EXPECT_EQ(tree.model, nullptr);
    EXPECT_EQ(tree.view->model, nullptr);
}

TEST_F(tree_display_test, a_tree_without_a_list_view_does_nothing) {
    // The view names a Probe control, not a ListView, so the tree gets no view.
    open("(ArchivTree\n(C_Blind\n.View = Probe.P_Update\n.Window = W_Test\n)\n)\n");
    ArchivTree& blind = tree_of<ArchivTree>("ArchivTree", "C_Blind");
    EXPECT_EQ(blind.view, nullptr);
    // Goto, reload and a click must each do nothing without a view; the click still counts as
    // handled, and no lister is filled.
    blind.activate("Goto", "C:\\music\\Gamma");
    blind.activate("Visible", "reload");
    auto e = click(20, 30);
    EXPECT_TRUE(blind.dispatch(e));
    EXPECT_THAT(writes("Fill"), IsEmpty());
}

TEST_F(tree_display_test, answers_name_the_selected_entries_or_any_entry) {
    open();
    ArchivTree& tree = archiv();
    model& m = *tree.model;
    // One case: the property written on the tree, the question written into it, the selected
    // indices, and the answers expected afterwards.
    struct row {
        const char* property;
        const char* question;
        std::vector<int> selection;
        const char* drag_drop;  // the stored "DragDrop" afterwards
        const char* own;        // the stored value of the property itself
    };
    // Rows are Beta 0, Gamma 1, Music 2, Musicals 3, New 4. DragDrop and Selection ask about the
    // selected entries in order, so Text.1 with {1, 3} is the second selected entry, row 3,
    // Musicals, and an index past them gives an empty text. Model asks about all entries and
    // leaves DragDrop alone: Count is 5, Text.4 is New, and a missing or non-numeric index counts
    // as 0, so Text and Text.x give Beta.
    const row table[] = {
        {"DragDrop", "Count", {1, 3}, "2", "2"},
        {"DragDrop", "Count", {}, "0", "0"},
        {"DragDrop", "Text.1", {1, 3}, "Musicals", "Musicals"},
        {"DragDrop", "Text.0", {1, 3}, "Gamma", "Gamma"},
        {"DragDrop", "Text", {3}, "Musicals", "Musicals"},
        {"DragDrop", "Text.2", {1, 3}, "", ""},
        {"DragDrop", "FullPath.1", {0, 2}, "C:\\music\\Music", "C:\\music\\Music"},
        {"Model", "Count", {}, "", "5"},
        {"Model", "Text.4", {}, "", "New"},
        {"Model", "Text", {}, "", "Beta"},
        {"Model", "Text.x", {}, "", "Beta"},
        {"Model", "Text.5", {}, "", ""},
        {"Model", "Missing.1", {}, "", ""},
        {"Selection", "Count", {0, 1, 2}, "3", "3"},
        {"Selection", "Text.2", {0, 1, 2}, "Music", "Music"},
    };
    for (const row& r : table) {
        SCOPED_TRACE(std::string(r.property) + " = " + r.question);
        // DragDrop is cleared first, so an answer left from the previous case cannot pass for this
        // one.
        tree.set("DragDrop", "");
        m.selection.clear();
        for (int i : r.selection) m.selection.insert(i);
        // A question past the entries never answers with the entry the cursor stood on.
        m.go_to(1);
        // Writing through the manager is what makes the tree answer; the answer replaces the
        // question in the property.
        manager().set("ArchivTree", "C_Archiv", r.property, r.question);
        EXPECT_EQ(tree.get("DragDrop"), r.drag_drop);
        EXPECT_EQ(tree.get(r.property), r.own);
    }
    // control::call returns the stored answer.
    EXPECT_EQ(tree.call("ArchivTree", "C_Archiv", "Model", "FullPath.1"), "C:\\music\\Gamma");
}

// The tree's current folder does not depend on a chosen entry.
TEST_F(tree_display_test, current_answers_with_or_without_a_selection) {
    open();
    ArchivTree& tree = archiv();
    model& m = *tree.model;
    // Once with nothing selected and once with Music selected; Current.0 must name the tree's root
    // folder both times.
    for (const std::vector<int>& chosen : {std::vector<int>{}, std::vector<int>{2}}) {
        SCOPED_TRACE(chosen.size());
        m.selection.clear();
        for (int i : chosen) m.selection.insert(i);
        manager().set("ArchivTree", "C_Archiv", "DragDrop", "Current.0");
        EXPECT_EQ(tree.get("DragDrop"), "C:\\music");
    }
}

TEST_F(tree_display_test, goto_opens_the_way_down_selects_and_fills_the_lister) {
    open();
    ArchivTree& tree = archiv();
    model& m = *tree.model;
    // Capitals and forward slashes find the folder; every closed ancestor on the way opens,
    // the deepest folder of a file's path included.
    tree.activate("Goto", "c:/MUSIC/beta/two/deep/song.mp3");
    // Beta and Two opened on the way, so Deep is row 3; One was not opened and still shows Plus.
    EXPECT_THAT(rows(m), ElementsAre("Beta", "One", "Two", "Deep", "Gamma", "Music", "Musicals", "New"));
    EXPECT_THAT(selected(m), ElementsAre(3));
    // Only the folder gone to is marked ShowOpen; its ancestor Two is ShowClosed.
    EXPECT_EQ(property(m, 3, "ShowStatus"), "ShowOpen");
    EXPECT_EQ(property(m, 2, "ShowStatus"), "ShowClosed");
    EXPECT_EQ(property(m, 1, "TreeNodeStatus"), "Plus");
    EXPECT_EQ(tree.view->get("Selected"), "3");
    // The lister gets the folder's path as the model holds it, with its own capitals and
    // backslashes and without the file name.
    EXPECT_THAT(writes("Fill"), ElementsAre("C_ArchivLister:Fill=C:\\music\\Beta\\Two\\Deep"));

    // The target itself stays closed.
    tree.activate("Goto", "C:\\music\\Gamma");
    // Going to Two after Gamma leaves Two as it was: open since the first Goto.
    tree.activate("Goto", "C:\\music\\Beta\\Two");
    EXPECT_EQ(property(m, 2, "Text"), "Two");
    EXPECT_EQ(property(m, 2, "TreeNodeStatus"), "Minus");  // still open from before
    // After a reload every folder is closed again, so the next Goto opens only Beta on the way and
    // Two stays closed.
    tree.activate("Visible", "reload");
    tree.activate("Goto", "C:\\music\\Beta\\Two");
    EXPECT_EQ(property(m, 2, "TreeNodeStatus"), "Plus");

    // A folder whose path is only a text prefix of the target matches too; the last wins.
    calls().clear();
    // The rows now are Beta, One, Two, Gamma, Music, Musicals, New. C:\music\Music is a text
    // prefix of the target, so Music at row 4 opens too, and the later match, Cats, is the one
    // selected.
    tree.activate("Goto", "C:\\music\\Musicals\\Cats");
    EXPECT_EQ(property(m, 4, "Text"), "Music");
    EXPECT_EQ(property(m, 4, "TreeNodeStatus"), "Minus");
    EXPECT_EQ(property(m, m.selection.nth(0), "FullPath"), "C:\\music\\Musicals\\Cats");
    EXPECT_THAT(writes("Fill"), ElementsAre("C_ArchivLister:Fill=C:\\music\\Musicals\\Cats"));
}

TEST_F(tree_display_test, goto_scrolls_to_the_match_or_its_parent) {
    open();
    ArchivTree& tree = archiv();
    // The view draws nothing, so the rows it would show are the ones written here.
    tree.view->activate("Visible", "disable");
    // Ysize is the number of rows the view says it shows, written before each Goto; Ystart is the
    // first row the Goto leaves.
    struct row {
        const char* ysize;
        const char* target;
        const char* ystart;
    };
    // "Deep" at 3 below "Two" at 2 below "Beta" at 0.
    const row table[] = {
        {"", "C:\\music\\Beta\\Two\\Deep", "3"},
        {"20", "C:\\music\\Beta\\Two\\Deep", "2"},
        {"1", "C:\\music\\Beta\\Two\\Deep", "3"},
        {"3", "C:\\music\\Beta\\Two", "0"},
        {"2", "C:\\music\\Beta\\Two", "2"},
        {"2", "C:\\music\\Gamma", "4"},
    };
    for (const row& r : table) {
        SCOPED_TRACE(std::string(r.target) + ", Ysize " + r.ysize);
        tree.view->set("Ysize", r.ysize);
        tree.activate("Goto", r.target);
        EXPECT_EQ(tree.view->get("Ystart"), r.ystart);
    }
}

TEST_F(tree_display_test, goto_without_a_match_falls_back_only_in_the_archive) {
    make({"lists/Party/"});
    open();
    ArchivTree& archive = archiv();
    // Selection and scroll are set away from the top, so the fallback's reset can be seen.
    archive.model->selection.insert(2);
    archive.view->set("Ystart", "3");
    archive.activate("Goto", "D:\\elsewhere");
    // The archive falls back to its first row, Beta: it is selected, scrolled to the top and sent
    // to the lister.
    EXPECT_THAT(selected(*archive.model), ElementsAre(0));
    EXPECT_EQ(archive.view->get("Selected"), "0");
    EXPECT_EQ(archive.view->get("Ystart"), "0");
    EXPECT_THAT(writes("Fill"), ElementsAre("C_ArchivLister:Fill=C:\\music\\Beta"));

    calls().clear();
    PlaylistTree& lists = playlist();
    // The playlist tree keeps its selection at 1 and fills nothing when no folder matches.
    lists.model->selection.insert(1);
    lists.activate("Goto", "D:\\elsewhere");
    EXPECT_THAT(selected(*lists.model), ElementsAre(1));
    EXPECT_THAT(writes("Fill"), IsEmpty());
}

TEST_F(tree_display_test, explorer_goto_remembers_the_entry_it_filled_the_lister_with) {
    open();
    ExplorerTree& tree = explorer();
    // Empty until a Goto has filled the lister.
    EXPECT_EQ(tree.lister_index, "");
    tree.activate("Goto", "c:\\music\\gamma");
    // lister_index holds the filled entry's row as text; that row's path must be the Gamma folder
    // even though the target was written in small letters.
    EXPECT_EQ(property(*tree.model, std::stoi(tree.lister_index), "FullPath"), "C:\\music\\Gamma");
    EXPECT_THAT(writes("Fill"), ElementsAre("C_ExplorerLister:Fill=C:\\music\\Gamma"));
}

TEST_F(tree_display_test, reload_reads_again_and_keeps_what_it_can) {
    make({"music/Alpha/"});
    open();
    ArchivTree& tree = archiv();
    model& m = *tree.model;
    // Alpha, Beta, One, Two, Gamma, Music, Musicals, New, Zeta, with Beta open.
    make({"music/Zeta/"});
    struct row {
        const char* name;
        const char* value;
        std::vector<int> before;
        std::vector<std::string> fills;
        std::vector<int> after;
        bool reopened;  // Beta is open again after the re-read
    };
    // Each case selects `before`, writes `value`, and then checks the Fill writes, the selection
    // left, and whether Beta is open again. Row 4 is Gamma and row 8 is Zeta.
    const row table[] = {
        {"the first entry: re-read from the top", "reload.0", {0}, {}, {0}, false},
        {"the last entry: selection cleared, open folders kept", "reload.0", {8}, {}, {}, true},
        {"an entry inside: open folders kept, lister filled", "reload.0", {4}, {"C_ArchivLister:Fill=C:\\music\\Gamma"},
         {4}, true},
        {"the second selected one decides", "reload.1", {4, 5}, {"C_ArchivLister:Fill=C:\\music\\Gamma"}, {4, 5},
         true},
        {"no second selected one", "reload.1", {4}, {}, {4}, false},
    };
    for (const row& r : table) {
        SCOPED_TRACE(r.name);
        // Each case starts from a fresh read with Beta opened by going to One; the assert checks
        // both through Zeta landing at row 8.
        tree.activate("Visible", "reload");
        tree.activate("Goto", "C:\\music\\Beta\\One");
        ASSERT_EQ(property(m, 8, "Text"), "Zeta");
        calls().clear();
        m.selection.clear();
        for (int i : r.before) m.selection.insert(i);
        tree.activate("Visible", r.value);
        EXPECT_EQ(writes("Fill"), r.fills);
        EXPECT_EQ(selected(m), r.after);
        // Row 1 is Beta; Minus there means the open folders came back.
        EXPECT_EQ(property(m, 1, "TreeNodeStatus") == "Minus", r.reopened);
        if (r.reopened) {
            // Row 5, Music, is marked ShowOpen only in the case that leaves two entries selected.
            EXPECT_EQ(property(m, 5, "ShowStatus"), r.after.size() > 1 ? "ShowOpen" : "ShowClosed");
        }
    }
    // A plain "reload" reads the folder again and starts over from the top.
    make({"music/Omega/"});
    // Selection and horizontal scroll are set, so the reset of both can be seen.
    m.selection.insert(3);
    tree.view->set("Xstart", "7");
    tree.activate("Visible", "reload");
    // With Beta closed the rows are Alpha, Beta, Gamma, Music, Musicals, New, Omega, Zeta, so
    // Omega sorts in at 6 and Zeta stays last.
    EXPECT_EQ(rows(m).back(), "Zeta");
    EXPECT_EQ(property(m, 6, "Text"), "Omega");
    EXPECT_THAT(selected(m), IsEmpty());
    EXPECT_EQ(tree.view->get("Xstart"), "0");
    EXPECT_EQ(tree.view->get("Ystart"), "0");
    EXPECT_EQ(property(m, 1, "TreeNodeStatus"), "Plus");
}

TEST_F(tree_display_test, activate_fills_the_lister_with_the_selected_row_except_in_the_archive) {
    make({"lists/Party/", "lists/Rock/"});
    open();
    struct row {
        // One case: the tree, the value written to its view's Selected, and the Fill writes
        // expected.
        tree_control* tree;
        const char* selected;
        std::vector<std::string> fills;
    };
    // The archive fills nothing even with a row selected, and the playlist tree fills nothing with
    // an empty Selected; the explorer's row 0 is the drive C: itself.
    const row table[] = {
        {&archiv(), "1", {}},
        {&playlist(), "", {}},
        {&playlist(), "2", {"C_PlaylistLister:Fill=C:\\lists\\Rock"}},
        {&explorer(), "0", {"C_ExplorerLister:Fill=C:"}},
    };
    for (const row& r : table) {
        SCOPED_TRACE(r.tree->name + " " + r.selected);
        calls().clear();
        r.tree->view->set("Selected", r.selected);
        r.tree->activate("Visible", "activate");
        EXPECT_EQ(writes("Fill"), r.fills);
    }
}

TEST_F(tree_display_test, browse_shows_another_folder_but_the_explorer_reads_its_drives_again) {
    make({"other/Jazz/"});
    open();
    ArchivTree& tree = archiv();
    // Selection and scroll are set, so Browse can be seen to clear them.
    tree.model->selection.insert(1);
    tree.view->set("Ystart", "2");
    tree.activate("Browse", "C:\\other");
    // Only the browsed folder's contents are listed.
    EXPECT_THAT(rows(*tree.model), ElementsAre("Jazz"));
    EXPECT_THAT(selected(*tree.model), IsEmpty());
    EXPECT_EQ(tree.view->get("Ystart"), "0");

    ExplorerTree& drives = explorer();
    // The Goto opens the drive first, so the count after Browse shows the explorer went back to
    // its one mapped drive, closed.
    drives.activate("Goto", "c:\\music");
    drives.activate("Browse", "C:\\other");
    EXPECT_EQ(drives.model->count(), 1);
    EXPECT_EQ(property(*drives.model, 0, "TreeNodeStatus"), "Plus");
}

}  // namespace
}  // namespace orvix::test

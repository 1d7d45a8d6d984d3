// The scripted lister over a stand-in script control ("Rows" class) that supplies the rows and
// logs what the lister tells it, drawn by a real ListView in a scene of the headless window
// system.
#include "listers/scripted_lister.h"

#include "models/scripted_model.h"
#include "tests/listers/lister_fixture.h"

namespace orvix::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The script: `rows()` rows "Row k" with the path "C:\rows\row<k>.mp3" (row 3 has none) and
// the icon "BM_Even" or "BM_Odd". Logs "Name:Property=Value" for the writes it receives, and "ask" for
// every count the model asks for.
class rows_script : public control {
public:
    // Binds "Count" and "Get" to handlers that answer from the shared row count, and every other
    // listed property to record, so the log holds only the writes to those names.
    rows_script() {
        bind("Count", &rows_script::count);
        bind("Get", &rows_script::get_row);
        for (const char* property : {"Visible", "Selection", "Action", "Play", "PlaySong", "Stop", "Delete",
                                     "AddToList", "Rename", "PrevSong", "NextSong"})
            bind(property, &rows_script::record);
    }
    // A function-local static, so every rows_script instance shares one row count; tests change
    // it, and statics outlive a test, so SetUp puts it back to 20.
    static int& rows() {
        static int n = 20;
        return n;
    }
    // One log shared by every instance; record prefixes each line with the control's name so
    // writes to PY_Rows and PC_PlayerCommand can be told apart.
    static std::vector<std::string>& log() {
        static std::vector<std::string> lines;
        return lines;
    }
    // Logs "ask" before answering, so a test sees each time the lister reloads; the answer is the
    // current shared count, written to "Count".
    bool count(const std::string&, const std::string&) {
        log().push_back("ask");
        set_int("Count", rows());
        return true;
    }
    // The value is the row index as text: "2" yields "Row 2", "C:\rows\row2.mp3" and BM_Even,
    // while "3" yields "Row 3", an empty FullPath and BM_Odd, which the quick tip test relies on.
    bool get_row(const std::string&, const std::string& value) {
        set_path("Model.Name", "Row " + value);
        set_path("Model.FullPath", value == "3" ? std::string() : "C:\\rows\\row" + value + ".mp3");
        set_path("Model.Icon", decimal_value(value) % 2 == 0 ? "BM_Even" : "BM_Odd");
        return true;
    }
    // E.g. the lister writing "4" to Selection on PY_Rows logs "PY_Rows:Selection=4".
    bool record(const std::string& property, const std::string& value) {
        log().push_back(name + ":" + property + "=" + value);
        return true;
    }
};

// C_ScriptedLister sits in the scene's window with a DropCommand. C_NoView names the ListView
// class but no instance, and C_NotAList points View at the script control; these are the two
// listers with no usable view. BM_Even and BM_Odd match the icon names get_row hands out.
const char* const skin =
    "(Window\n(W_Test\n.Title = Test\n.Width = 240\n.Height = 400\n)\n)\n"
    "(Szene\n(S_Test\n.Window = W_Test\n)\n)\n"
    "(ListView\n"
    "(LV_ScriptedLister\n.Window = W_Test\n.X = 10\n.Y = 20\n.Width = 150\n.Height = 300\n.Font.Size = 12\n)\n"
    ")\n"
    "(ScriptedLister\n(C_ScriptedLister\n.View = ListView.LV_ScriptedLister\n.Window = W_Test\n"
    ".Script = Rows.PY_Rows\n.DropCommand = PlayerCommand.PC_PlayerCommand.AddToList\n)\n"
    "(C_NoView\n.View = ListView\n.Script = Rows.PY_Rows\n)\n"
    "(C_NotAList\n.View = Rows.PY_Rows\n.Script = Rows.PY_Rows\n)\n)\n"
    "(Rows\n(PY_Rows\n.X = 0\n)\n)\n"
    "(PlayerCommand\n(PC_PlayerCommand\n.X = 0\n)\n)\n"
    "(Bitmap\n(BM_Even\n.File = even.bmp\n)\n(BM_Odd\n.File = odd.bmp\n)\n)\n";

// Runs every test against C_ScriptedLister, whose script and player are both rows_script objects
// logging to one place.
class scripted_lister_test : public lister_fixture<ScriptedLister> {
protected:
    // The shared count and log are reset before load, because loading wakes the script and the
    // lister asks it for rows at once.
    void SetUp() override {
        scene_fixture::SetUp();
        rows_script::log().clear();
        rows_script::rows() = 20;
        // These pictures give the files named by BM_Even and BM_Odd, made before the skin loads
        // them.
        picture("even.bmp", 12, 10, 0x3050A0);
        picture("odd.bmp", 12, 10, 0xA05030);
        load(skin);
        // Showing the scene and running pending headless work lays the view out, which gives it
        // the row height asserted below.
        scene("S_Test")->activate("Visible", "true");
        platform::headless::run_pending();
        lister = dynamic_cast<ScriptedLister*>(manager().get_control("ScriptedLister", "C_ScriptedLister"));
        ASSERT_NE(lister, nullptr);
        ASSERT_NE(lister->view, nullptr);
        ASSERT_GT(view().row_height, 0);
        // The player is live, so that anything sent to it would show in the log.
        manager().get_control("PlayerCommand", "PC_PlayerCommand");
        log().clear();
    }
    // Shorthand for the log shared by the script and the player.
    static std::vector<std::string>& log() { return rows_script::log(); }
    // Makes the view show `full` whole rows (and part of one more) from `top`, then draws.
    void shape(int full, int top) {
        // With a pitch of 16, five full rows give a height of 5*16 + 8 = 88, so five rows show
        // whole and half of a sixth; layout runs before Ystart is set so the new height applies.
        view().set_int("Height", full * pitch() + pitch() / 2);
        view().layout();
        view().set_int("Ystart", top);
        manager().set("ListView", "LV_ScriptedLister", "Visible", "screenupdate");
    }
    // True when the ListView drew since the last call (a draw writes "Ytotal" back).
    bool drew() {
        // -5 is a total no draw writes, so any other value means a draw happened; putting it back
        // arms the next call.
        const bool d = view().get("Ytotal") != "-5";
        view().set("Ytotal", "-5");
        return d;
    }

    // Both script classes in the skin are built as rows_script, so the player's writes land in the
    // same log under PC_PlayerCommand.
    class_override classes[2] = {{"Rows", &make_control<rows_script>},
                                 {"PlayerCommand", &make_control<rows_script>}};
};

// --- life cycle and display --------------------------------------------------------------------

TEST_F(scripted_lister_test, engine_wakes_the_script_and_shows_its_rows) {
    // ".Script = Rows.PY_Rows" is split into class and instance name.
    EXPECT_EQ(lister->script_typ, "Rows");
    EXPECT_EQ(lister->script_name, "PY_Rows");
    // The view draws the lister's model, and the lister reports the view's geometry (X 10, Height
    // 300).
    EXPECT_EQ(view().model, lister->list_model.get());
    EXPECT_EQ(view().get("Window"), "W_Test");
    EXPECT_EQ(view().get("Ytotal"), "20");
    EXPECT_EQ(lister->get("X"), "10");
    EXPECT_EQ(lister->get("Height"), "300");
    ASSERT_EQ(entries().count(), 20);
    // Row 2 read back through the model matches what get_row wrote for index "2".
    entries().go_to(2);
    EXPECT_EQ(entries().text(), "Row 2");
    EXPECT_EQ(entries().get("FullPath"), "C:\\rows\\row2.mp3");

    // A second lister over the same script: "Visible" = "true" reaches the script first.
    auto* again = dynamic_cast<ScriptedLister*>(manager().get_control("ScriptedLister", "C_NoView"));
    // Creating C_NoView makes the script visible before it is asked for its count, and only the
    // script's writes from this creation are in the log.
    ASSERT_NE(again, nullptr);
    EXPECT_THAT(log(), ElementsAre("PY_Rows:Visible=true", "ask"));

    // After "delete" the model is gone and the view is detached; keys, clicks and a reload still
    // return true but reach the script no more, so the log is unchanged.
    lister->activate("Engine", "delete");
    EXPECT_EQ(lister->list_model, nullptr);
    EXPECT_EQ(view().model, nullptr);
    EXPECT_TRUE(key(base::key_down));
    EXPECT_TRUE(press_row(1, 1));
    lister->activate("Visible", "reload");
    EXPECT_THAT(log(), ElementsAre("PY_Rows:Visible=true", "ask"));
}

// Engine("new") returns false when View names no instance or names a non-list control, yet the
// rows are still fetched, and the other handlers run without a view.
TEST_F(scripted_lister_test, engine_fails_without_a_list_view_but_keeps_the_rows) {
    for (const char* name : {"C_NoView", "C_NotAList"}) {
        SCOPED_TRACE(name);
        auto* l = dynamic_cast<ScriptedLister*>(manager().get_control("ScriptedLister", name));
        ASSERT_NE(l, nullptr);
        EXPECT_FALSE(l->Engine("Engine", "new"));
        EXPECT_EQ(l->view, nullptr);
        ASSERT_NE(l->list_model, nullptr);
        EXPECT_EQ(l->list_model->count(), 20);
        // Without a ListView every handler is harmless.
        EXPECT_TRUE(l->GotoStart("GotoStart", ""));
        l->activate("Visible", "reload");
        l->activate("QuickTipFunction", "true");
        EXPECT_EQ(l->get("DynamicQuickTip"), "false");
    }
}

// Columns: whether the script is asked again, whether scroll and selection reset, and whether the
// view redraws; "refresh" resets without asking and "true" only redraws.
TEST_F(scripted_lister_test, visible_reloads_from_the_script_or_only_resets_the_view) {
    struct row {
        const char* value;
        bool asks_script;
        bool resets;
        bool redraws;
    };
    const row rows[] = {
        {"reload", true, true, true},
        {"refresh", false, true, true},
        {"true", false, false, true},
        // Left to the framework: the lister's own action does nothing with it.
        {"screenupdate", false, false, false},
        {"reload.0", false, false, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.value);
        shape(5, 6);
        select({7, 8});
        // Twelve rows make a reload visible as the count falling from 20.
        rows_script::rows() = 12;
        log().clear();
        drew();
        lister->activate("Visible", r.value);
        EXPECT_EQ(!log().empty(), r.asks_script);
        EXPECT_EQ(entries().count(), r.asks_script ? 12 : 20);
        EXPECT_EQ(view().get("Ystart"), r.resets ? "0" : "6");
        EXPECT_EQ(selected(), (r.resets ? std::vector<int>() : std::vector<int>{7, 8}));
        EXPECT_EQ(drew(), r.redraws);
        // Restores 20 rows and reloads so the next row of the table starts from the same state.
        rows_script::rows() = 20;
        lister->activate("Visible", "reload");
    }
}

// --- mouse, wheel, focus ---------------------------------------------------------------------------

TEST_F(scripted_lister_test, clicks_tell_the_script_the_row) {
    // Nine full rows from the top, so row 4 is on screen at a single click.
    shape(9, 0);
    EXPECT_TRUE(press_row(4));
    EXPECT_THAT(selected(), ElementsAre(4));
    EXPECT_THAT(log(), ElementsAre("PY_Rows:Selection=4"));

    // A double-click asks the script for the rows again before it hears the row.
    log().clear();
    // Six rows and a double-click: the log shows "ask" before "Action=4", and the model then holds
    // six entries.
    rows_script::rows() = 6;
    EXPECT_TRUE(press_row(4, 1));
    EXPECT_THAT(log(), ElementsAre("ask", "PY_Rows:Action=4"));
    EXPECT_EQ(entries().count(), 6);

    // Beside the rows: nothing.
    log().clear();
    // A double-click five pixels right of the view returns true but reaches nothing.
    EXPECT_TRUE(press(view().x + view().width + 5, row_y(2), 1));
    EXPECT_THAT(log(), IsEmpty());
}

// From top 5, up to three notches of 120 move one row the wheel's way (-360 to 6, 240 to 4), four
// notches move four (-480 to 9, 480 to 1), and zero stays. Inside the view the delta is printed;
// outside nothing is printed and false is returned.
TEST_F(scripted_lister_test, the_wheel_writes_its_delta_and_scrolls_fast_only_past_three_notches) {
    struct row {
        int delta;
        bool inside;
        int top_after;
        const char* printed;
    };
    const row rows[] = {
        {-480, true, 9, "-480\n"}, {-360, true, 6, "-360\n"}, {-120, true, 6, "-120\n"},
        {480, true, 1, "480\n"},   {240, true, 4, "240\n"},   {0, true, 5, "0\n"},
        {-480, false, 5, ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.delta);
        shape(5, 5);
        select({1});
        auto e = base::make<base::mousewheelevent>();
        e.x = r.inside ? view().x + 5 : view().x - 5;
        e.y = view().y + 5;
        e.delta = r.delta;
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(lister->dispatch(e), r.inside);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), r.printed);
        EXPECT_EQ(view().get("Ystart"), std::to_string(r.top_after));
        EXPECT_THAT(selected(), ElementsAre(1));
    }
}

// Focus sets the entries' focused flag from gained, never picks a row, and redraws when gained by
// tab or lost, but not on a mouse gain or when disabled.
TEST_F(scripted_lister_test, focus_redraws_but_never_chooses_a_row) {
    struct row {
        const char* name;
        unsigned char gained;
        int cause;
        bool enabled;
        bool redraws;
    };
    const row rows[] = {
        {"by the keyboard", 1, base::fokus_tab, true, true},
        {"by a click", 1, base::fokus_mouse, true, false},
        {"lost", 0, base::fokus_mouse, true, true},
        {"switched off", 1, base::fokus_tab, false, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        select({});
        lister->enabled = r.enabled;
        drew();
        auto e = base::make<base::fokusevent>();
        e.gained = r.gained;
        e.cause = r.cause;
        lister->dispatch(e);
        EXPECT_EQ(entries().focused, r.gained == 1);
        EXPECT_THAT(selected(), IsEmpty());
        EXPECT_EQ(drew(), r.redraws);
    }
}

// --- keys --------------------------------------------------------------------------------------

TEST_F(scripted_lister_test, arrow_keys_move_the_selection_and_tell_the_script) {
    // Each row loads a count, shapes the view, picks a row (or none), presses a key and checks the
    // selection, the top and the AtEnd/AtStart flags.
    struct row {
        const char* name;
        int code;
        int rows;
        int full_rows;
        int top;
        int chosen;  // -1: nothing selected
        int chosen_after;
        int top_after;
        const char* at_end;
        const char* at_start;
    };
    const row rows[] = {
        {"down on the last shown row scrolls", base::key_down, 20, 9, 0, 9, 10, 1, "false", "-"},
        {"right onto the top row of a view at the end", base::key_right, 5, 1, 4, 1, 4, 4, "true", "-"},
        {"down on the last entry does nothing", base::key_down, 5, 9, 0, 4, 4, 0, "-", "-"},
        {"right with nothing selected", base::key_right, 20, 9, 0, -1, 0, 0, "false", "-"},
        {"up on the top row scrolls", base::key_up, 20, 9, 5, 5, 4, 4, "-", "false"},
        {"left onto row 0", base::key_left, 20, 9, 1, 1, 0, 0, "-", "true"},
        {"up on row 0 does nothing", base::key_up, 20, 9, 0, 0, 0, 0, "-", "-"},
        {"up with nothing selected", base::key_up, 20, 9, 0, -1, 0, 0, "-", "true"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        rows_script::rows() = r.rows;
        // Reload with the new count first, so shape scrolls over the right number of rows.
        lister->activate("Visible", "reload");
        shape(r.full_rows, r.top);
        if (r.chosen >= 0) select({r.chosen});
        // "-" is a value neither flag is given by a move, so a flag left at "-" shows the key
        // moved nothing.
        lister->set("AtEnd", "-");
        lister->set("AtStart", "-");
        log().clear();
        EXPECT_TRUE(key(r.code));
        EXPECT_EQ(selected(), std::vector<int>{r.chosen_after});
        EXPECT_EQ(view().get("Ystart"), std::to_string(r.top_after));
        EXPECT_EQ(lister->get("AtEnd"), r.at_end);
        EXPECT_EQ(lister->get("AtStart"), r.at_start);
        // A move writes one of the two flags; then the view's Selected and one Selection write to
        // the script both carry the new row, and otherwise the script hears nothing.
        const bool moved = std::string(r.at_end) != "-" || std::string(r.at_start) != "-";
        if (moved) {
            EXPECT_EQ(view().get("Selected"), std::to_string(r.chosen_after));
            EXPECT_THAT(log(), ElementsAre("PY_Rows:Selection=" + std::to_string(r.chosen_after)));
        } else {
            EXPECT_THAT(log(), IsEmpty());
        }
    }
}

// With five full rows from top 4, page keys move the top by one, F5 asks the script and returns to
// the top, space writes the view's Selected to the script, and delete, insert, F2 and apps are
// taken but change nothing.
TEST_F(scripted_lister_test, other_keys) {
    struct row {
        const char* name;
        int code;
        int modifier;
        const char* shown_selected;
        std::vector<std::string> writes;
        int top_after;
    };
    const row rows[] = {
        {"space tells the script", base::key_space, base::key_none, "7", {"PY_Rows:Selection=7"}, 4},
        {"space with shift as well", base::key_space, base::key_shift, "7", {"PY_Rows:Selection=7"}, 4},
        {"space with nothing selected", base::key_space, base::key_none, "", {}, 4},
        {"page up", base::key_page_up, base::key_none, "7", {}, 3},
        {"page down", base::key_page_down, base::key_none, "7", {}, 5},
        {"F5 asks the script again", base::key_f5, base::key_none, "7", {"ask"}, 0},
        {"delete", base::key_delete, base::key_none, "7", {}, 4},
        {"insert", base::key_insert, base::key_none, "7", {}, 4},
        {"F2", base::key_f2, base::key_none, "7", {}, 4},
        {"apps", base::key_apps, base::key_none, "7", {}, 4},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        shape(5, 4);
        // Space reads the view's Selected property, so an empty value makes it write nothing.
        view().set("Selected", r.shown_selected);
        log().clear();
        EXPECT_TRUE(key(r.code, r.modifier));
        EXPECT_EQ(log(), r.writes);
        EXPECT_EQ(view().get("Ystart"), std::to_string(r.top_after));
    }
    // Switched off, the lister ignores every key.
    lister->enabled = false;
    // Disabled, page down returns false and the top stays at 4.
    shape(5, 4);
    EXPECT_FALSE(key(base::key_page_down));
    EXPECT_EQ(view().get("Ystart"), "4");
}

// Unlike the arrows, both ways select row 0, scroll to the top and redraw without writing
// Selection to the script.
TEST_F(scripted_lister_test, home_and_goto_start_select_row_0_without_telling_the_script) {
    for (const char* how : {"Home", "GotoStart"}) {
        SCOPED_TRACE(how);
        shape(5, 6);
        select({8});
        view().set("Selected", "8");
        log().clear();
        drew();
        if (std::string(how) == "Home")
            EXPECT_TRUE(key(base::key_home));
        else
            lister->activate("GotoStart", "");
        EXPECT_THAT(selected(), ElementsAre(0));
        EXPECT_EQ(view().get("Ystart"), "0");
        EXPECT_EQ(view().get("Selected"), "0");
        EXPECT_TRUE(drew());
        EXPECT_THAT(log(), IsEmpty());
    }
    // "Goto" succeeds and does nothing.
    select({5});
    // Goto with row 0's path returns and leaves the selection at 5.
    lister->activate("Goto", "C:\\rows\\row0.mp3");
    EXPECT_THAT(selected(), ElementsAre(5));
}

// --- drag and drop, queries, quick tip -------------------------------------------------------

TEST_F(scripted_lister_test, a_drag_always_shows_the_entry_icon) {
    // The drag icon is the selected row's Icon: row 2 gives BM_Even, and with rows 5 and 6 the
    // first, row 5, gives BM_Odd; no selection or a start outside the rows carry nothing.
    check_drags({{"one entry", "2", {2}, true, "ScriptedLister", "2", "BM_Even"},
                 {"several entries", "5", {5, 6}, true, "ScriptedLister", "5", "BM_Odd"},
                 {"nothing selected", "", {}, true, "", "", ""},
                 {"outside the rows", "2", {2}, false, "", "", ""}},
                "C_ScriptedLister");
}

// dispatch returns true for every drop; a drop from another lister inside the rows, even a moving
// probe, is rewritten to this lister, row 0's path and the DropCommand, while one from itself or
// outside is left as sent.
TEST_F(scripted_lister_test, a_drop_is_always_taken_and_names_the_first_entry) {
    struct row {
        const char* name;
        std::string typ, source;
        bool probe;
        bool inside;
        bool taken;
    };
    const row rows[] = {
        {"from the playlist", "PlaylistFileLister", "C_PlaylistFileLister", false, true, true},
        {"a moving pointer", "ExplorerLister", "C_ExplorerLister", true, true, true},
        {"onto itself", "ScriptedLister", "C_ScriptedLister", false, true, false},
        {"outside the rows", "ExplorerLister", "C_ExplorerLister", false, false, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        log().clear();
        drop_request d = drop_from(r.typ, r.source, r.probe, r.inside);
        d.what = "3";
        EXPECT_TRUE(lister->dispatch(d));
        EXPECT_EQ(d.typ, r.taken ? "ScriptedLister" : r.typ);
        EXPECT_EQ(d.name, r.taken ? "C_ScriptedLister" : r.source);
        EXPECT_EQ(d.what, r.taken ? "C:\\rows\\row0.mp3" : "3");
        EXPECT_EQ(d.command, r.taken ? "PlayerCommand.PC_PlayerCommand.AddToList" : "");
        // Nothing goes to the player: playlist entries are not removed.
        EXPECT_THAT(log(), IsEmpty());
    }
}

// The selection {9, 2, 5} is read in ascending order: plain Name gives Row 2, index 1 gives row 5
// and index 2 gives row 9; Model queries cover all 20 entries.
TEST_F(scripted_lister_test, queries_answer_about_the_selection_and_the_entries) {
    select({9, 2, 5});
    struct row {
        const char* action;
        const char* query;
        const char* answer;
    };
    const row rows[] = {
        {"DragDrop", "Count", "3"},
        {"DragDrop", "FullPath.1", "C:\\rows\\row5.mp3"},
        {"DragDrop", "Name", "Row 2"},
        // No selection numbers here: taken as a field the entries lack.
        {"DragDrop", "SelectionNr.1", ""},
        {"Selection", "FullPath.2", "C:\\rows\\row9.mp3"},
        {"Model", "Count", "20"},
        {"Model", "FullPath.12", "C:\\rows\\row12.mp3"},
        {"Model", "Icon", "BM_Even"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.action) + " " + r.query);
        lister->activate(r.action, r.query);
        EXPECT_EQ(lister->get(r.action), r.answer);
    }
    // The Selection action's answer lands in DragDrop.
    lister->activate("Selection", "Count");
    EXPECT_EQ(lister->get("DragDrop"), "3");
}

// Six rows with three full rows shown from top 1, so shown position 1 is entry 2 with a path, and
// position 2 is entry 3 with none.
TEST_F(scripted_lister_test, the_quick_tip_gives_the_full_path_of_the_row_under_the_pointer) {
    rows_script::rows() = 6;
    lister->activate("Visible", "reload");
    shape(3, 1);
    struct row {
        const char* name;
        int y;
        const char* value;
        const char* tip;
    };
    const row rows[] = {
        {"a row", row_y(1), "true", "C:\\rows\\row2.mp3"},
        {"a row without a path", row_y(2), "true", "false"},
        {"below the entries", row_y(7), "true", "false"},
        {"above the rows", view().y - 3 * pitch(), "true", "false"},
        {"not asked", row_y(1), "false", "-"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // "-" is reset before each query, so a "false" value visibly leaves the tip untouched.
        lister->set("DynamicQuickTip", "-");
        lister->set_path("QuickTip.X", std::to_string(view().x + 5));
        lister->set_path("QuickTip.Y", std::to_string(r.y));
        lister->activate("QuickTipFunction", r.value);
        EXPECT_EQ(lister->get("DynamicQuickTip"), r.tip);
    }
}

}  // namespace
}  // namespace orvix::test

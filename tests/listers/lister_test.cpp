// The archive lister (and with it the lister base the other listers share) on real folders
// of a temporary drive, drawn by a real ListView in a scene of the headless window system.
// The controls it writes to are stood in by a `listener`, which logs every write.
#include "listers/archiv_lister.h"

#include <filesystem>

#include "graphics/popup_control.h"
#include "platform/paths.h"
#include "core/play_state.h"
#include "tests/listers/lister_fixture.h"

namespace orvix::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Logs the writes to the properties a lister sends.
class lister_listener : public listener {
public:
    // More than the explorer's set: the archive lister sends player commands (Play, Stop, Delete,
    // AddToList, Rename), the script's PrevSong and NextSong, and the Update target's Show.
    lister_listener()
        : listener({"Visible", "State", "Play", "PlaySong", "Stop", "Delete", "AddToList", "Rename", "PrevSong",
                    "NextSong", "Show", "Option.LastListerPath"}) {}
};

// ".Update" points at P_Target's Show, which the tests see after a double click or a key move.
// ".DropCommand" is what a drop from another lister carries. The explorer and playlist views exist
// so Fill can switch them off.
const char* const skin =
    "(Window\n(W_Test\n.Title = Test\n.Width = 240\n.Height = 400\n)\n)\n"
    "(Szene\n(S_Test\n.Window = W_Test\n)\n)\n"
    "(ListView\n"
    "(LV_ArchivLister\n.Window = W_Test\n.X = 10\n.Y = 20\n.Width = 150\n.Height = 300\n.Font.Size = 12\n)\n"
    "(LV_ExplorerLister\n.Window = W_Test\n.Width = 10\n.Height = 10\n)\n"
    "(LV_PlaylistLister\n.Window = W_Test\n.Width = 10\n.Height = 10\n)\n"
    ")\n"
    "(ArchivLister\n(C_ArchivLister\n.View = ListView.LV_ArchivLister\n.Window = W_Test\n"
    ".Update = Probe.P_Target.Show\n.DropCommand = PlayerCommand.PC_PlayerCommand.Copy\n)\n)\n"
    "(ExplorerLister\n(C_ExplorerLister\n.X = 0\n)\n)\n"
    "(PlaylistLister\n(C_PlaylistLister\n.X = 0\n)\n)\n"
    "(Scroller\n(SBV_ExplorerLister\n.X = 0\n)\n(SBH_ExplorerLister\n.X = 0\n)\n(SBV_ArchivLister\n.X = 0\n)\n"
    "(SBH_ArchivLister\n.X = 0\n)\n(SBV_PlaylistLister\n.X = 0\n)\n(SBH_PlaylistLister\n.X = 0\n)\n)\n"
    "(PlayerCommand\n(PC_PlayerCommand\n.X = 0\n)\n)\n"
    "(Script\n(PY_Player\n.X = 0\n)\n(PY_Options\n.X = 0\n)\n)\n"
    "(Button\n(B_MusicFiles\n.X = 0\n)\n)\n"
    "(Probe\n(P_Target\n.X = 0\n)\n)\n"
    "(ArchivTree\n(C_Archiv\n.X = 0\n)\n)\n"
    "(Bitmap\n(BM_MP3\n.File = mp3.bmp\n)\n)\n";

// Builds the path a song gets through the drive mapping, its number two digits wide: ("music", 3)
// gives "C:\music\song03.mp3".
std::string song_path(const std::string& folder, int k) {
    return "C:\\" + folder + "\\song" + (k < 10 ? "0" : "") + std::to_string(k) + ".mp3";
}

class lister_test : public lister_fixture<ArchivLister> {
protected:
    void SetUp() override {
        scene_fixture::SetUp();
        listener::log().clear();
        now_playing() = {};
        // C: is mapped on the temporary folder itself, so its "music" is C:\music.
        platform::set_drive({"C:", platform::drive_kind::fixed, folder.path().string(), ""});
        // The folders hold 20, 10, 5 and no songs, and tests pick the one whose count they need.
        songs("music", 20);
        songs("ten", 10);
        songs("five", 5);
        std::filesystem::create_directories(folder.path() / "empty");
        picture("mp3.bmp", 12, 10, 0x3050A0);
        load(skin);
        // ArchivPath is set after the skin is loaded and before the scene opens.
        manager().set_value("Script.PY_Options.Option.ArchivPath", "C:\\music");
        scene("S_Test")->activate("Visible", "true");
        platform::headless::run_pending();
        lister = dynamic_cast<ArchivLister*>(manager().get_control("ArchivLister", "C_ArchivLister"));
        ASSERT_NE(lister, nullptr);
        ASSERT_NE(lister->view, nullptr);
        // Every test starts with C:\music listed and an empty log.
        fill("music");
    }
    void TearDown() override {
        platform::reset_drives();
        now_playing() = {};
        scene_fixture::TearDown();
    }
    void songs(const std::string& name, int n) {
        std::filesystem::create_directories(folder.path() / name);
        // Names run song00, song01, and so on; the leading zero below 10 matches what song_path
        // builds.
        for (int k = 0; k < n; ++k) folder.write(name + "/song" + (k < 10 ? "0" : "") + std::to_string(k) + ".mp3", "");
    }
    // Shows a folder and clears the log.
    void fill(const std::string& name) {
        lister->activate("Fill", "C:\\" + name);
        listener::log().clear();
    }
    // Makes the view show `full` whole rows (and part of one more) from `top`, then draws.
    void shape(int full, int top) {
        // With pitch the distance from one row to the next, the height holds `full` rows and half
        // of one more; for example, pitch 16 and full 9 give 152. The ASSERT keeps that half row
        // at least 2 pixels. After layout the top row is set and "screenupdate" redraws.
        ASSERT_GT(pitch(), 4);
        view().set_int("Height", full * pitch() + pitch() / 2);
        view().layout();
        view().set_int("Ystart", top);
        lister->activate("Visible", "screenupdate");
    }
    static std::vector<std::string>& log() { return listener::log(); }
    // The log lines of one control.
    static std::vector<std::string> log_of(const std::string& control_name) {
        std::vector<std::string> lines;
        // A line belongs to the control only if it starts with the name and a colon, so "P_Target"
        // does not match a line of "P_TargetX".
        for (const std::string& line : log())
            if (line.compare(0, control_name.size() + 1, control_name + ":") == 0) lines.push_back(line);
        return lines;
    }

    // Built with the fixture, before SetUp loads the skin, so each of these classes is created as
    // lister_listener.
    class_override classes[8] = {
        {"PlayerCommand", &make_control<lister_listener>},  {"Script", &make_control<lister_listener>},
        {"Button", &make_control<lister_listener>},         {"ExplorerLister", &make_control<lister_listener>},
        {"PlaylistLister", &make_control<lister_listener>}, {"Scroller", &make_control<lister_listener>},
        {"Probe", &make_control<lister_listener>},          {"ArchivTree", &make_control<lister_listener>},
    };
};

// --- life cycle and display --------------------------------------------------------------------

TEST_F(lister_test, engine_binds_the_list_view_and_covers_its_rows) {
    // The lister binds the view named by ".View" and copies its place and size: 10,20 and 150 by
    // 300.
    EXPECT_EQ(lister->view_typ, "ListView");
    EXPECT_EQ(lister->view_name, "LV_ArchivLister");
    EXPECT_EQ(view().model, lister->list_model.get());
    EXPECT_EQ(view().get("Window"), "W_Test");
    EXPECT_EQ(lister->get("X"), "10");
    EXPECT_EQ(lister->get("Y"), "20");
    EXPECT_EQ(lister->get("Width"), "150");
    EXPECT_EQ(lister->get("Height"), "300");

    // "Engine" with "delete" drops the model and the view's link to it. Afterwards a key, a press
    // and a reload still report handled but write nothing.
    lister->activate("Engine", "delete");
    EXPECT_EQ(lister->list_model, nullptr);
    EXPECT_EQ(view().model, nullptr);
    // Without a model every handler is a no-op.
    EXPECT_TRUE(key(base::key_right));
    EXPECT_TRUE(press_row(0));
    lister->activate("Visible", "reload.0");
    EXPECT_THAT(log(), IsEmpty());
}

TEST_F(lister_test, fill_lists_the_folder_and_shows_this_lister_in_place_of_the_others) {
    // "five" gives 5 entries, the last being song04, and the view's Ytotal becomes the count. The
    // log shows the explorer and the playlist switched off, this lister's scrollers on, and the
    // path stored with the prefix "1.".
    lister->activate("Fill", "C:\\five");
    EXPECT_EQ(entries().count(), 5);
    entries().go_to(4);
    EXPECT_EQ(entries().get("FullPath"), song_path("five", 4));
    EXPECT_EQ(lister->get("WorkingDirectory"), "C:\\five");
    EXPECT_EQ(view().get("Ytotal"), "5");
    EXPECT_THAT(log(), ElementsAre("C_ExplorerLister:Visible=disable", "SBV_ExplorerLister:Visible=disable",
                                   "SBH_ExplorerLister:Visible=disable", "B_MusicFiles:State=Archiv",
                                   "SBV_ArchivLister:Visible=enable", "SBH_ArchivLister:Visible=enable",
                                   "C_PlaylistLister:Visible=disable", "SBV_PlaylistLister:Visible=disable",
                                   "SBH_PlaylistLister:Visible=disable",
                                   "PY_Options:Option.LastListerPath=1.C:\\five"));
    auto* explorer_view = manager().find_control("LV_ExplorerLister");
    auto* playlist_view = manager().find_control("LV_PlaylistLister");
    ASSERT_TRUE(explorer_view && playlist_view);
    EXPECT_FALSE(explorer_view->enabled);
    EXPECT_FALSE(playlist_view->enabled);
    EXPECT_TRUE(view().enabled);
    EXPECT_TRUE(lister->enabled);
}

TEST_F(lister_test, visible_reports_the_entry_count_and_the_button_state) {
    struct row {
        const char* value;
        const char* view_value;
        std::vector<std::string> writes;
    };
    // ViewValue is set to "-" before each value. Only "Model.Size" writes a count into it, 20.
    // "enable" writes the button state "Archiv", and the rest write nothing.
    const row rows[] = {
        {"Model.Size", "20", {}},
        {"Model", "-", {}},
        {"Modelx", "-", {}},
        {"enable", "-", {"B_MusicFiles:State=Archiv"}},
        {"reload", "-", {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.value);
        lister->set("ViewValue", "-");
        log().clear();
        lister->activate("Visible", r.value);
        EXPECT_EQ(lister->get("ViewValue"), r.view_value);
        EXPECT_EQ(log(), r.writes);
    }
}

TEST_F(lister_test, reload_keeps_the_top_entry_of_the_view_in_place) {
    struct row {
        const char* name;
        std::vector<int> selection;
        int removed;  // file number deleted before the reload
        int top_after;
    };
    // Each row uses its own new folder of 20 songs, shown from top 5 with 9 whole rows, and F5
    // reads it again. Removing song02, above the top, shifts the entries up to top 4. Removing the
    // unselected top song05 goes back to 0, while a selected song05 keeps top 5 on the entry that
    // moved into its place. Every reload empties the selection.
    const row rows[] = {
        {"an entry above the top goes", {}, 2, 4},
        {"the top entry goes: back to the start", {}, 5, 0},
        {"the selected top entry: the one below it is kept", {5}, 5, 5},
        {"nothing changed", {7}, -1, 5},
        {"nothing changed, the top entry selected: it stays the top", {5}, -1, 5},
        {"an entry above the selected top entry goes: it stays the top", {5}, 2, 4},
    };
    int round = 0;
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string name = "reload" + std::to_string(round++);
        songs(name, 20);
        fill(name);
        shape(9, 5);
        ASSERT_EQ(view().get("Ystart"), "5");
        select({});
        for (int s : r.selection) entries().selection.insert(s);
        if (r.removed >= 0)
            std::filesystem::remove(folder.path() / name / ("song0" + std::to_string(r.removed) + ".mp3"));
        EXPECT_TRUE(key(base::key_f5));
        EXPECT_EQ(view().get("Ystart"), std::to_string(r.top_after));
        EXPECT_EQ(entries().count(), r.removed >= 0 ? 19 : 20);
        EXPECT_THAT(selected(), IsEmpty());
    }
}

TEST_F(lister_test, positions_count_entries_with_the_same_value) {
    // Values: a b a c a ...; the top row 2 is the second "a".
    const char* tags[] = {"a", "b", "a", "c", "ab"};
    for (int i = 0; i < 20; ++i) {
        entries().go_to(static_cast<std::uint32_t>(i));
        entries().set("Tag", tags[i % 5]);
    }
    view().set("Ystart", "2");
    EXPECT_TRUE(lister->SavePosition("SavePosition", "Tag"));
    EXPECT_EQ(lister->saved_key, "a");
    EXPECT_EQ(lister->saved_occurrence, 1);
    view().set("Ystart", "9");
    lister->LoadPosition("LoadPosition", "Tag");
    EXPECT_EQ(view().get("Ystart"), "2");
    // The counter is used up: a second load goes to the first match.
    lister->LoadPosition("LoadPosition", "Tag");
    EXPECT_EQ(view().get("Ystart"), "0");

    // "ab" also counts entries whose value is a leading part of it ("a", and an empty one).
    view().set("Ystart", "9");
    // From top 9, an "ab", the earlier entries whose value leads "ab" are 0, 2, 4 (an "ab"
    // itself), 5 and 7: five in all.
    EXPECT_TRUE(lister->SavePosition("SavePosition", "Tag"));
    EXPECT_EQ(lister->saved_key, "ab");
    EXPECT_EQ(lister->saved_occurrence, 5);

    struct failure {
        const char* name;
        const char* top;
        const char* property;
    };
    // SavePosition fails and clears the key without a start row, past entry 19, or on an entry
    // lacking the property; the next load then goes to row 0.
    const failure failures[] = {
        {"no start row", "", "Tag"},
        {"past the last entry", "20", "Tag"},
        {"the entry has no such value", "3", "Missing"},
    };
    for (const failure& f : failures) {
        SCOPED_TRACE(f.name);
        view().set("Ystart", f.top);
        EXPECT_FALSE(lister->SavePosition("SavePosition", f.property));
        EXPECT_EQ(lister->saved_key, "");
        view().set("Ystart", "7");
        lister->LoadPosition("LoadPosition", f.property);
        EXPECT_EQ(view().get("Ystart"), "0");
    }
}

TEST_F(lister_test, goto_selects_the_entry_with_that_path_in_any_letter_case) {
    view().set("Selected", "");
    // The drive letter and the name differ from song03's in case, yet Goto finds it, scrolls it to
    // the top and selects it in the model, while the view's "Selected" stays empty.
    lister->activate("Goto", "c:\\MUSIC\\SONG03.mp3");
    EXPECT_EQ(view().get("Ystart"), "3");
    EXPECT_THAT(selected(), ElementsAre(3));
    EXPECT_EQ(view().get("Selected"), "");

    // A path that is not listed leaves the top and the selection as they were.
    lister->activate("Goto", "C:\\music\\nothing.mp3");
    EXPECT_EQ(view().get("Ystart"), "3");
    EXPECT_THAT(selected(), ElementsAre(3));
}

TEST_F(lister_test, next_song_restarts_the_list_only_when_its_selected_entry_plays) {
    struct row {
        const char* name;
        std::vector<int> selection;
        std::string playing;
        std::vector<int> selection_after;
        std::vector<std::string> writes;
    };
    // Only when the selected entry's path matches the playing one, here with a different drive
    // letter case, does NextSong go back to entry 0 and send Play naming the lister. "NextSong"
    // reads "true" afterwards in every row, although "x" was activated.
    const row rows[] = {
        {"the selected entry plays", {3}, "c:\\music\\song03.mp3", {0}, {"PC_PlayerCommand:Play=C_ArchivLister"}},
        {"another song plays", {3}, "c:\\music\\song04.mp3", {3}, {}},
        {"nothing selected, nothing plays", {}, "", {}, {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        select({});
        for (int s : r.selection) entries().selection.insert(s);
        now_playing().current_song_path = r.playing;
        log().clear();
        lister->activate("NextSong", "x");
        EXPECT_EQ(selected(), r.selection_after);
        EXPECT_EQ(log(), r.writes);
        EXPECT_EQ(lister->get("NextSong"), "true");
    }
}

TEST_F(lister_test, model_answers_about_any_entry) {
    struct row {
        const char* folder;
        const char* query;
        std::string answer;
    };
    // "Name" without a number and "Name.x" both answer for entry 0. An unknown property gives "",
    // and so does FullPath.0 in the empty folder.
    const row rows[] = {
        {"music", "Count", "20"},
        {"music", "FullPath.2", song_path("music", 2)},
        {"music", "Name", "song00.mp3"},
        {"music", "Name.x", "song00.mp3"},
        {"music", "Missing.4", ""},
        {"empty", "Count", "0"},
        {"empty", "FullPath.0", ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.folder) + " " + r.query);
        fill(r.folder);
        lister->activate("Model", r.query);
        EXPECT_EQ(lister->get("Model"), r.answer);
    }
}

// --- mouse, wheel, focus, timer ------------------------------------------------------------------

TEST_F(lister_test, a_double_click_plays_and_a_single_click_only_selects) {
    // Top 0 with 9 whole rows, so row 3 is entry 3. AtEnd set to "-" shows whether a press writes
    // it.
    shape(9, 0);
    lister->set("AtEnd", "-");
    // A single press selects and sets "Status" to "changed" but sends nothing.
    EXPECT_TRUE(press_row(3));
    EXPECT_THAT(selected(), ElementsAre(3));
    EXPECT_EQ(lister->get("Status"), "changed");
    EXPECT_EQ(lister->get("AtEnd"), "-");
    EXPECT_THAT(log(), IsEmpty());

    // A double click sends PlaySong and the Update target's Show with the entry's name. It sets
    // AtEnd "false" because entry 3 is not the last.
    EXPECT_TRUE(press_row(3, 1));
    EXPECT_THAT(log(), ElementsAre("PC_PlayerCommand:PlaySong=true", "P_Target:Show=song03.mp3"));
    EXPECT_EQ(lister->get("AtEnd"), "false");

    // Outside the rows nothing changes, not even "Status".
    log().clear();
    lister->set("Status", "-");
    // Five pixels right of the view is outside the rows, yet the double click there is still
    // reported handled.
    EXPECT_TRUE(press(view().x + view().width + 5, view().y + 5, 1));
    EXPECT_EQ(lister->get("Status"), "-");
    EXPECT_THAT(selected(), ElementsAre(3));
    EXPECT_THAT(log(), IsEmpty());
}

TEST_F(lister_test, a_double_click_on_the_last_row_sets_at_end) {
    // Row 4 is the last entry of "five", so its double click sets AtEnd "true".
    fill("five");
    shape(9, 0);
    press_row(4);
    press_row(4, 1);
    EXPECT_EQ(lister->get("AtEnd"), "true");
}

TEST_F(lister_test, the_wheel_scrolls_without_moving_the_selection) {
    struct row {
        const char* name;
        const char* folder;
        int full_rows;
        int top;
        int delta;
        bool inside;
        int top_after;
    };
    // One notch is delta 120 and moves one row, up when positive, so 3 goes to 2. 480 is four
    // rows, so 3 stops at 0 and 0 goes to 4 in "ten". With 7 whole rows, "ten" can start no later
    // than 3, where entries 3 to 9 fill them. A point left of the view scrolls nothing, and in
    // every row the wheel is handled and entry 1 stays selected.
    const row rows[] = {
        {"one notch up", "music", 9, 3, 120, true, 2},
        {"fast up stops at the top", "music", 9, 3, 480, true, 0},
        {"one notch down", "ten", 5, 0, -120, true, 1},
        {"fast down", "ten", 5, 0, -480, true, 4},
        {"fast down near the end shows the last page", "ten", 7, 0, -480, true, 3},
        {"no delta", "music", 9, 3, 0, true, 3},
        {"outside the rows", "music", 9, 3, 120, false, 3},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        fill(r.folder);
        shape(r.full_rows, r.top);
        select({1});
        auto e = base::make<base::mousewheelevent>();
        e.x = r.inside ? view().x + 5 : view().x - 5;
        e.y = view().y + 5;
        e.delta = r.delta;
        EXPECT_TRUE(lister->dispatch(e));
        EXPECT_EQ(view().get("Ystart"), std::to_string(r.top_after));
        EXPECT_THAT(selected(), ElementsAre(1));
    }
}

TEST_F(lister_test, focus_by_keyboard_or_loss_shows_a_selection) {
    struct row {
        const char* name;
        unsigned char gained;
        int cause;
        bool enabled;
        std::vector<int> selection_after;
    };
    // Gaining focus by Tab selects entry 0 when nothing is selected, and so does losing it. A
    // click or SetFokus selects nothing, nor does Tab on a switched-off lister. The model's
    // "focused" follows `gained` whether the lister is on or off.
    const row rows[] = {
        {"by the keyboard", 1, base::fokus_tab, true, {0}},
        {"by a click", 1, base::fokus_mouse, true, {}},
        {"by SetFokus", 1, base::fokus_set, true, {}},
        {"lost", 0, base::fokus_mouse, true, {0}},
        {"switched off", 1, base::fokus_tab, false, {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        select({});
        lister->enabled = r.enabled;
        auto e = base::make<base::fokusevent>();
        e.gained = r.gained;
        e.cause = r.cause;
        lister->dispatch(e);
        EXPECT_EQ(entries().focused, r.gained == 1);
        EXPECT_EQ(selected(), r.selection_after);
    }
}

TEST_F(lister_test, the_timer_redraws_only_when_the_playing_song_changes) {
    // Sets Ytotal to -5 and dispatches the command; any other value afterwards means the lister
    // drew.
    auto tick = [this](const std::string& command = "timer") {
        view().set("Ytotal", "-5");  // a draw writes it back
        auto e = base::make<base::commandevent>();
        e.command = command;
        lister->dispatch(e);
        return view().get("Ytotal") != "-5";
    };
    now_playing().song_playing = true;
    now_playing().current_song_path = "c:\\timer\\first.mp3";
    // A new playing path draws once; the same path again, or a "cdchanged" command, does not.
    EXPECT_TRUE(tick());
    EXPECT_FALSE(tick());
    EXPECT_FALSE(tick("cdchanged"));
    now_playing().current_song_path = "c:\\timer\\second.mp3";
    EXPECT_TRUE(tick());
    now_playing().current_song_path = "c:\\timer\\third.mp3";
    now_playing().song_playing = false;
    // A new path with no song playing draws nothing, and once playing again a switched-off lister
    // still draws nothing.
    EXPECT_FALSE(tick());
    now_playing().song_playing = true;
    lister->enabled = false;
    EXPECT_FALSE(tick());
}

// --- keys --------------------------------------------------------------------------------------

TEST_F(lister_test, right_and_left_move_the_selection_by_one_row) {
    struct row {
        const char* name;
        int code;
        const char* folder;
        int full_rows;
        int top;
        int chosen;  // -1: nothing selected
        int chosen_after;
        int top_after;
        const char* at_end;
    };
    // With 9 whole rows from top 0, right from entry 9 goes to 10 and scrolls the top to 1. Right
    // on the last entry changes nothing and leaves AtEnd "-". A selection above or below the view
    // moves to its top row, 0 or 6, but left from 15 comes back to 8, the last whole row. With
    // nothing selected either key picks entry 0.
    const row rows[] = {
        {"right on the last shown row scrolls", base::key_right, "music", 9, 0, 9, 10, 1, "false"},
        {"right on the last entry does nothing", base::key_right, "five", 9, 0, 4, 4, 0, "-"},
        {"right onto the last entry", base::key_right, "five", 9, 0, 3, 4, 0, "false"},
        {"right below the view comes to its top", base::key_right, "music", 9, 0, 15, 0, 0, "false"},
        {"right above the view comes to its top", base::key_right, "music", 9, 6, 2, 6, 6, "false"},
        {"right with nothing selected", base::key_right, "music", 9, 0, -1, 0, 0, "false"},
        {"left on the top row scrolls", base::key_left, "music", 9, 5, 5, 4, 4, "false"},
        {"left on row 0 does nothing", base::key_left, "music", 9, 0, 0, 0, 0, "-"},
        {"left with nothing selected", base::key_left, "music", 9, 0, -1, 0, 0, "false"},
        {"left below the view comes back inside", base::key_left, "music", 9, 0, 15, 8, 0, "false"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        fill(r.folder);
        shape(r.full_rows, r.top);
        if (r.chosen >= 0) select({r.chosen});
        // Set to "-" so a key that moves nothing is seen leaving it alone.
        lister->set("AtEnd", "-");
        EXPECT_TRUE(key(r.code));
        EXPECT_EQ(selected(), std::vector<int>{r.chosen_after});
        EXPECT_EQ(view().get("Ystart"), std::to_string(r.top_after));
        EXPECT_EQ(lister->get("AtEnd"), r.at_end);
        // When the selection moved, the view's "Selected" follows and the Update target gets
        // exactly one Show.
        if (std::string(r.at_end) != "-") {
            EXPECT_EQ(view().get("Selected"), std::to_string(r.chosen_after));
            EXPECT_EQ(log_of("P_Target").size(), 1u);
        }
    }
}

TEST_F(lister_test, keys_send_their_commands) {
    struct row {
        const char* name;
        int code;
        int modifier;
        const char* shown_selected;
        bool playing;
        std::vector<std::string> writes;
    };
    // Each row starts with entry 2 selected in the model, while `shown_selected` sets only the
    // view's value. Shift space plays only with a shown selection, plain space stops a playing
    // song, ctrl space plays when nothing plays, and Delete is sent even with none shown. Up and
    // Down go to the script PY_Player.
    const row rows[] = {
        {"shift space plays", base::key_space, base::key_shift, "2", true, {"PC_PlayerCommand:Play=C_ArchivLister"}},
        {"shift space without a selection", base::key_space, base::key_shift, "", false, {}},
        {"space stops a song that plays", base::key_space, base::key_none, "2", true,
         {"PC_PlayerCommand:Stop=true"}},
        {"ctrl space plays when nothing plays", base::key_space, base::key_ctrl, "2", false,
         {"PC_PlayerCommand:Play=C_ArchivLister"}},
        {"delete without a selection", base::key_delete, base::key_none, "", false,
         {"PC_PlayerCommand:Delete=C_ArchivLister"}},
        {"insert", base::key_insert, base::key_shift, "", false, {"PC_PlayerCommand:AddToList=C_ArchivLister"}},
        {"F2", base::key_f2, base::key_none, "1", false, {"PC_PlayerCommand:Rename=C_ArchivLister"}},
        {"up asks the script", base::key_up, base::key_none, "1", false, {"PY_Player:PrevSong=true"}},
        {"down asks the script", base::key_down, base::key_none, "1", false, {"PY_Player:NextSong=true"}},
        {"end does nothing", base::key_end, base::key_none, "1", false, {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        select({2});
        view().set("Selected", r.shown_selected);
        now_playing().song_playing = r.playing;
        log().clear();
        EXPECT_TRUE(key(r.code, r.modifier));
        // Only the lines of PC_PlayerCommand and PY_Player are compared, so a Show to P_Target
        // does not count.
        std::vector<std::string> sent = log_of("PC_PlayerCommand");
        for (const std::string& line : log_of("PY_Player")) sent.push_back(line);
        EXPECT_EQ(sent, r.writes);
    }
}

TEST_F(lister_test, page_keys_scroll_by_one_row_and_home_goes_to_the_top) {
    struct row {
        const char* name;
        int code;
        const char* folder;
        int top;
        int top_after;
    };
    // Page keys move the top by one row rather than a page: 0 to 1 and 3 to 2. They do not move it
    // at the top, or when all five entries are shown. The selected entry 7 stays.
    const row rows[] = {
        {"page down", base::key_page_down, "music", 0, 1},
        {"page down with every row shown", base::key_page_down, "five", 0, 0},
        {"page up", base::key_page_up, "music", 3, 2},
        {"page up at the top", base::key_page_up, "music", 0, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        fill(r.folder);
        shape(9, r.top);
        select({7});
        EXPECT_TRUE(key(r.code));
        EXPECT_EQ(view().get("Ystart"), std::to_string(r.top_after));
        EXPECT_THAT(selected(), ElementsAre(7));
    }

    // The folder is still "music" from the last row. Home from top 5 brings the top and the
    // selection to entry 0, in the model and the view, and shows its name once on P_Target.
    shape(9, 5);
    select({7});
    EXPECT_TRUE(key(base::key_home));
    EXPECT_EQ(view().get("Ystart"), "0");
    EXPECT_EQ(view().get("Selected"), "0");
    EXPECT_THAT(selected(), ElementsAre(0));
    EXPECT_THAT(log_of("P_Target"), ElementsAre("P_Target:Show=song00.mp3"));
}

TEST_F(lister_test, a_switched_off_lister_ignores_keys) {
    lister->enabled = false;
    view().set("Selected", "1");
    // A switched-off lister reports each key unhandled with shift held, and writes nothing
    // although the view shows a selection.
    for (int code : {base::key_space, base::key_delete, base::key_right, base::key_f5}) {
        SCOPED_TRACE(code);
        EXPECT_FALSE(key(code, base::key_shift));
    }
    EXPECT_THAT(log(), IsEmpty());
}

TEST_F(lister_test, apps_opens_the_menu_at_the_selected_row_or_closes_an_open_popup) {
    shape(9, 0);
    view().set("Selected", "1");
    entries().go_to(1);
    // Entry 1's X and Y are known from the draw done by shape(); the menu must open at that point.
    const std::string row_x = entries().get("X"), row_y = entries().get("Y");
    ASSERT_FALSE(row_y.empty());
    std::vector<std::string> menus;
    const auto saved = window_links().on_menu;
    window_links().on_menu = [&menus](control& c, base::event& e) {
        const auto& m = base::as<base::menuevent>(e);
        menus.push_back(c.name + " " + std::to_string(m.x) + " " + std::to_string(m.y));
        return true;
    };
    EXPECT_TRUE(key(base::key_apps));
    EXPECT_THAT(menus, ElementsAre("C_ArchivLister " + row_x + " " + row_y));

    menus.clear();
    // With a popup open, Apps cancels it and opens no menu; both flags are reset afterwards.
    popup_open = true;
    popup_cancelled = false;
    EXPECT_TRUE(key(base::key_apps));
    EXPECT_TRUE(popup_cancelled);
    EXPECT_THAT(menus, IsEmpty());
    popup_open = false;
    popup_cancelled = false;
    window_links().on_menu = saved;
}

// --- drag and drop, selection queries -------------------------------------------------------

TEST_F(lister_test, a_drag_carries_the_selected_row) {
    // A drag on the rows carries the view's "Selected" value, with BM_MP3 for one chosen entry and
    // BM_MULTI for more. With none chosen, or left of the rows, the record stays empty while the
    // event still reports handled.
    check_drags({{"one entry", "2", {2}, true, "ArchivLister", "2", "BM_MP3"},
                 {"several entries", "2", {2, 3}, true, "ArchivLister", "2", "BM_MULTI"},
                 {"nothing selected", "", {}, true, "", "", ""},
                 {"outside the rows", "2", {2}, false, "", "", ""}},
                "C_ArchivLister");
}

TEST_F(lister_test, a_drop_from_another_control_takes_the_drop_command) {
    struct row {
        const char* name;
        std::string typ, source;
        bool probe;
        bool inside;
        std::string typ_after, name_after, command;
        std::vector<std::string> writes;
    };
    const std::string copy = "PlayerCommand.PC_PlayerCommand.Copy";
    // A release on the rows from another lister is taken over: the record names this lister and
    // carries the drop command. Entries from C_PlaylistFileLister instead send the player a Delete
    // naming their source and keep their record. A drop onto itself, a moving pointer or a point
    // left of the rows changes nothing.
    const row rows[] = {
        {"from the explorer", "ExplorerLister", "C_ExplorerLister", false, true, "ArchivLister", "C_ArchivLister", copy,
         {}},
        {"playlist entries leave the playlist", "PlaylistFileLister", "C_PlaylistFileLister", false, true,
         "PlaylistFileLister", "C_PlaylistFileLister", "", {"PC_PlayerCommand:Delete=C_PlaylistFileLister"}},
        {"onto itself", "ArchivLister", "C_ArchivLister", false, true, "ArchivLister", "C_ArchivLister", "", {}},
        {"a moving pointer", "ExplorerLister", "C_ExplorerLister", true, true, "ExplorerLister", "C_ExplorerLister",
         "", {}},
        {"outside the rows", "ExplorerLister", "C_ExplorerLister", false, false, "ExplorerLister",
         "C_ExplorerLister", "", {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        log().clear();
        drop_request d = drop_from(r.typ, r.source, r.probe, r.inside);
        EXPECT_TRUE(lister->dispatch(d));
        EXPECT_EQ(d.typ, r.typ_after);
        EXPECT_EQ(d.name, r.name_after);
        EXPECT_EQ(d.command, r.command);
        EXPECT_EQ(log(), r.writes);
    }
}

TEST_F(lister_test, selection_queries_answer_about_the_selected_entries) {
    // The selection answers in index order, 2, 5, 9, not the insert order. "SelectionNr.2" is 9,
    // one past the end gives -1, and no number gives the first. "FullPath.1" is the second
    // selected entry, 5.
    select({9, 2, 5});
    struct row {
        const char* query;
        std::string answer;
    };
    const row rows[] = {
        {"Count", "3"},
        {"SelectionNr.2", "9"},
        {"SelectionNr.3", "-1"},
        {"SelectionNr", "2"},
        {"FullPath.1", song_path("music", 5)},
        {"FullPath", song_path("music", 2)},
        {"MimeType.2", "audio/mp3"},
        {"Missing.0", ""},
        {"FullPath.3", ""},  // past the selection: no entry, whatever the cursor stands on
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.query);
        lister->activate("DragDrop", r.query);
        EXPECT_EQ(lister->get("DragDrop"), r.answer);
    }
    // "Selection" answers the same query and also leaves its answer in "DragDrop".
    lister->activate("Selection", "Count");
    EXPECT_EQ(lister->get("Selection"), "3");
    EXPECT_EQ(lister->get("DragDrop"), "3");
}

// "NewFolder" asks for the listed folder: it is there whether or not a row is chosen.
TEST_F(lister_test, current_names_the_listed_folder_with_or_without_a_selection) {
    // Only FullPath.0 depends on the selection: it is empty with none chosen and gives entry 3's
    // path with it.
    for (const std::vector<int>& chosen : {std::vector<int>{}, std::vector<int>{3}}) {
        SCOPED_TRACE(chosen.size());
        entries().selection.clear();
        for (int r : chosen) entries().selection.insert(r);
        lister->activate("DragDrop", "Current.0");
        EXPECT_EQ(lister->get("DragDrop"), "C:\\music");
        lister->activate("DragDrop", "FullPath.0");
        EXPECT_EQ(lister->get("DragDrop"), chosen.empty() ? "" : song_path("music", 3));
    }
}

}  // namespace
}  // namespace orvix::test

// The lister of the current playlist ("PlaylistFileLister") and the lister of the playlist
// files of a folder ("PlaylistLister"), on a small skin of the headless window system. The
// controls they talk to are stood in by `recorder`.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/process_values.h"
#include "framework/native_window.h"
#include "graphics/drag_drop_control.h"
#include "graphics/list_view_control.h"
#include "listers/playlist_file_lister.h"
#include "listers/playlist_lister.h"
#include "models/playlist_document.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "tests/framework/scene_skin.h"

namespace orvix::test {
namespace {

// Records every write to a bound property as "Name:Property=Value". "DragDrop" answers
// "answer of Name"; the player's "Burn" records how many rows its caller has selected.
class recorder : public control {
public:
    recorder() {
        for (const char* n : {"Visible", "State", "Text.Color", "SetText", "PlaySong", "Play", "Stop", "Delete",
                              "AddToList", "Rename", "Burn", "SavePlaylist", "Option.LastListerPath", "PrevSong",
                              "NextSong", "ShowFade", "Fill", "Song", "DragDrop", "Engine"})
            bind(n, &recorder::on_write);
    }
    static std::vector<std::string>& log() {
        static std::vector<std::string> lines;
        return lines;
    }
    // Every branch returns true. "Engine" writes leave no line. A "DragDrop" write stores "answer
    // of <name>" back into the property, so a caller reading it gets, for example, "answer of
    // C_Playlist" from the playlist tree.
    bool on_write(const std::string& property, const std::string& value) {
        if (property == "Engine") return true;
        if (property == "DragDrop") {
            set(property, "answer of " + name);
            return true;
        }
        // For example, "BM_TimeList:SetText=00:24" when the time display gets the total of two
        // songs.
        std::string line = name + ":" + property + "=" + value;
        // For "Burn" the recorder asks the caller for its DragDrop "Count", so the line shows how
        // many rows were handed over. The burn test selects one row of three and still expects
        // "with 3 rows".
        if (property == "Burn")
            line += " from " + get_path("Caller.Name") + " with " +
                    call_own_typ(get_path("Caller.Name"), "DragDrop", "Count") + " rows";
        log().push_back(line);
        return true;
    }
};

// Both list views have the same geometry, at (10,20) and 200 by 150, so row_y and press hit the
// same rows in either lister. The listers' DropCommand and Update point at a PlayerCommand and a
// Recorder object, which stand_ins turn into recorders. Every other object carries only ".X = 0"
// so that it exists under its name.
const char* const skin =
    "(Window\n(W_Test\n.Title = Test\n.Width = 300\n.Height = 240\n)\n)\n"
    "(Szene\n(S_Test\n.Window = W_Test\n)\n)\n"
    "(ListView\n"
    "(LV_PlaylistFileLister\n.Window = W_Test\n.X = 10\n.Y = 20\n.Width = 200\n.Height = 150\n.Font.Size = 12\n)\n"
    "(LV_PlaylistLister\n.Window = W_Test\n.X = 10\n.Y = 20\n.Width = 200\n.Height = 150\n.Font.Size = 12\n)\n"
    "(LV_ExplorerLister\n.Window = W_Test\n)\n(LV_ArchivLister\n.Window = W_Test\n)\n"
    ")\n"
    "(PlaylistFileLister\n(C_PlaylistFileLister\n.View = ListView.LV_PlaylistFileLister\n.Window = W_Test\n"
    ".DropCommand = PlayerCommand.PC_PlayerCommand.AddToList\n.Update = Recorder.R_Update.Song\n)\n)\n"
    "(PlaylistLister\n(C_PlaylistLister\n.View = ListView.LV_PlaylistLister\n.Window = W_Test\n"
    ".Update = Recorder.R_Update.Song\n)\n)\n"
    "(PlayerCommand\n(PC_PlayerCommand\n.X = 0\n)\n)\n"
    "(Recorder\n(R_Update\n.X = 0\n)\n)\n"
    "(Button\n(B_MusicFiles\n.X = 0\n)\n)\n"
    "(Bitmap\n(BM_TimeList\n.X = 0\n)\n(BM_MP3\n.X = 0\n)\n)\n"
    "(PlaylistTree\n(C_Playlist\n.X = 0\n)\n)\n"
    "(Script\n(PY_Options\n.X = 0\n)\n(PY_Player\n.X = 0\n)\n(PY_FadeSzene\n.X = 0\n)\n)\n"
    "(ExplorerLister\n(C_ExplorerLister\n.X = 0\n)\n)\n(ArchivLister\n(C_ArchivLister\n.X = 0\n)\n)\n"
    "(Scroller\n(SBV_ExplorerLister\n.X = 0\n)\n(SBH_ExplorerLister\n.X = 0\n)\n(SBV_ArchivLister\n.X = 0\n)\n"
    "(SBH_ArchivLister\n.X = 0\n)\n(SBV_PlaylistLister\n.X = 0\n)\n(SBH_PlaylistLister\n.X = 0\n)\n)\n";

class playlist_listers_test : public scene_fixture {
protected:
    // The order matters. Global state is reset and the "lists" folder is created before the skin
    // loads. The scene is shown and pending headless work is run so the views are laid out. The
    // focus name is cleared afterwards, so a later check of it sees only what the lister set.
    void SetUp() override {
        scene_fixture::SetUp();
        // The working playlist, its file name and the duration cache are globals shared across
        // tests, so each test starts from empty ones.
        current_playlist = playlist_document();
        current_playlist_file.clear();
        duration_cache.clear();
        recorder::log().clear();
        // Drains message boxes left by an earlier test so they cannot be taken for this one's.
        platform::take_shown_message_boxes();
        std::filesystem::create_directories(folder.path() / "lists");
        load(skin);
        manager().set_value("Script.PY_Options.Option.PlaylistPath", lists_folder());
        scene("S_Test")->activate("Visible", "true");
        platform::headless::run_pending();
        focused_control_name.clear();
        // Live as in the program: the time display and the playlist tree.
        manager().get_control("Bitmap", "BM_TimeList");
        manager().get_control("PlaylistTree", "C_Playlist");
    }
    void TearDown() override {
        // Message boxes are drained and screen updates are switched back on here as well, so a
        // test that stops midway does not leave them for the next.
        platform::take_shown_message_boxes();
        screen_updates_off = false;
        scene_fixture::TearDown();
        current_playlist = playlist_document();
    }
    // The working copy with songs "s0.mp3" .. of 10 seconds each.
    void songs(int n) {
        // For n = 2 the text is "#EXTM3U\r\n#EXTINF:10,-\r\ns0.mp3\r\n#EXTINF:10,-\r\ns1.mp3\r\n".
        // Each call overwrites temp.m3u, which is what "reload.0" reads back.
        std::string text = "#EXTM3U\r\n";
        for (int i = 0; i < n; ++i) {
            text += "#EXTINF:10,-\r\ns" + std::to_string(i) + ".mp3\r\n";
            folder.write("s" + std::to_string(i) + ".mp3", "");  // there, so none shows as missing
        }
        // The fade and move tests read this file back to see what the lister saved.
        folder.write("temp.m3u", text);
    }
    // The tests append Windows-style "\\" separators to this path, for example lists_folder() +
    // "\\party.m3u".
    std::string lists_folder() { return platform::from_native((folder.path() / "lists").string()); }

    // The lister, created from the skin, shown once so that its rows have a height.
    template <class L>
    L& lister(const std::string& name) {
        // Only the name "C_PlaylistLister" is looked up as a PlaylistLister; any other name is
        // looked up as a PlaylistFileLister. A control of the wrong class makes dynamic_cast yield
        // null.
        auto* l = dynamic_cast<L*>(manager().get_control(name == "C_PlaylistLister" ? "PlaylistLister"
                                                                                     : "PlaylistFileLister",
                                                         name));
        EXPECT_NE(l, nullptr);
        l->activate("Visible", "true");
        // row_y computes positions from row_height, so a zero height would put every row at the
        // same y.
        EXPECT_GT(l->view->row_height, 0);
        // Showing the lister writes to the time display; clearing the log here keeps those lines
        // out of each test's expectations.
        recorder::log().clear();
        return *l;
    }
    PlaylistFileLister& file_lister() { return lister<PlaylistFileLister>("C_PlaylistFileLister"); }
    PlaylistLister& playlist_lister() { return lister<PlaylistLister>("C_PlaylistLister"); }

    // Window y in the upper or the lower part of shown row k.
    static int row_y(const ListView& lv, int k, bool lower) {
        // k counts shown rows, not entries. With the view scrolled so that Ystart is 10, shown row
        // 2 is entry 12, as the insertion test expects. The upper point is 2 pixels below the row
        // top and the lower point is 2 pixels above its bottom.
        const int top = lv.y + k * (lv.row_height + lv.row_gap);
        return lower ? top + lv.row_height - 2 : top + 2;
    }
    static base::mousedownevent press(const ListView& lv, int row, bool twice) {
        auto e = base::make<base::mousedownevent>();
        // The press lands 5 pixels inside the left edge, in the upper part of the row, with the
        // left button; double_click is 1 only when twice is set.
        e.x = lv.x + 5;
        e.y = row_y(lv, row, false);
        e.button = base::button_left;
        e.double_click = twice ? 1 : 0;
        return e;
    }
    static base::keydownevent key(int code, int modifier = base::key_none) {
        auto e = base::make<base::keydownevent>();
        e.key_code = code;
        e.modifier = modifier;
        return e;
    }
    static drop_request drop(int x, int y, const std::string& typ, const std::string& name, bool probe, bool moved) {
        // probe stands for a pointer still moving: dragging is set and dropped is cleared. moved
        // is set separately, so a drop released without a move can be sent as well.
        drop_request d;
        d.type = base::type_of<base::dropevent>();
        d.x = x;
        d.y = y;
        d.typ = typ;
        d.name = name;
        d.dragging = probe;
        d.moved = moved;
        d.dropped = !probe;
        return d;
    }
    // The paths of the current playlist in order.
    static std::vector<std::string> order() {
        std::vector<std::string> out;
        // Collects paths in the order entries() yields them, which is the order the tests compare
        // against paths().
        for (const auto& [key, entry] : current_playlist.entries()) out.push_back(entry.path);
        return out;
    }
    static std::vector<std::int32_t> selected(const lister_control& l) {
        // Copies the selection indices so they can be compared with a plain vector in EXPECT_EQ.
        const auto& s = l.list_model->selection.indices;
        return {s.begin(), s.end()};
    }
    static std::vector<std::string>& writes() { return recorder::log(); }
    static bool wrote(const std::string& line) {
        return std::find(writes().begin(), writes().end(), line) != writes().end();
    }

    // Turns every object of these nine skin classes into a recorder. The listers' writes to the
    // player, the time display, the scripts and the other listers' groups are then logged instead
    // of carried out.
    class_override stand_ins[9] = {
        {"PlayerCommand", &make_control<recorder>}, {"Recorder", &make_control<recorder>},
        {"Button", &make_control<recorder>},        {"Bitmap", &make_control<recorder>},
        {"PlaylistTree", &make_control<recorder>},  {"Script", &make_control<recorder>},
        {"ExplorerLister", &make_control<recorder>}, {"ArchivLister", &make_control<recorder>},
        {"Scroller", &make_control<recorder>},
    };
};

std::vector<std::string> paths(std::initializer_list<int> songs) {
    // For example, paths({1, 2, 0}) gives "s1.mp3", "s2.mp3", "s0.mp3".
    std::vector<std::string> out;
    for (int s : songs) out.push_back("s" + std::to_string(s) + ".mp3");
    return out;
}

// --- PlaylistFileLister ---------------------------------------------------------------------

TEST_F(playlist_listers_test, a_row_dropped_within_the_list_moves_its_entry) {
    struct move_case {
        const char* what;
        int from;
        int row;     // shown row under the pointer
        bool lower;  // in its lower part
        bool probe, moved;
        std::vector<std::string> order;
        std::vector<std::int32_t> selected;
    };
    // Moving row 0 into the upper half of row 3 inserts it before the old row 3. Once row 0 is
    // taken out, that gap is index 2, which gives 1,2,0,3,4. Row 7 lies below the five rows, so
    // the entry goes to the end. The lower half of its own row and the upper half of the next row
    // both name the gap right after row 0, so nothing changes.
    const move_case cases[] = {
        {"down into the upper half of row 3", 0, 3, false, false, true, paths({1, 2, 0, 3, 4}), {2}},
        {"up into the upper half of row 1", 4, 1, false, false, true, paths({0, 4, 1, 2, 3}), {1}},
        {"below the last row: to the end", 0, 7, false, false, true, paths({1, 2, 3, 4, 0}), {4}},
        {"lower half of its own row", 0, 0, true, false, true, paths({0, 1, 2, 3, 4}), {0}},
        {"upper half of the next row", 0, 1, false, false, true, paths({0, 1, 2, 3, 4}), {0}},
        {"a pointer still moving", 0, 3, false, true, true, paths({0, 1, 2, 3, 4}), {0}},
        {"released without a move", 0, 3, false, false, false, paths({0, 1, 2, 3, 4}), {0}},
    };
    // Fetching the script creates it as a recorder, so the lister's ShowFade write is logged.
    manager().get_control("Script", "PY_FadeSzene");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        songs(5);
        PlaylistFileLister& l = file_lister();
        // "reload.0" reads the working copy that songs(5) has just written.
        l.activate("Visible", "reload.0");
        l.list_model->selection.clear();
        // The selection is the source of an internal move, so it is set to the row being dragged.
        l.list_model->selection.insert(c.from);
        writes().clear();
        const ListView& lv = *l.view;
        auto d = drop(lv.x + 5, row_y(lv, c.row, c.lower), "PlaylistFileLister", "C_PlaylistFileLister", c.probe,
                      c.moved);
        l.on_drop(d);
        EXPECT_EQ(order(), c.order);
        EXPECT_EQ(selected(l), c.selected);
        EXPECT_EQ(l.list_model->count(), 5);
        // A move is counted only when the expected order differs from the start. ShowFade=0 is
        // therefore expected exactly for the cases that reorder.
        const bool moved = c.order != paths({0, 1, 2, 3, 4});
        EXPECT_EQ(wrote("PY_FadeSzene:ShowFade=0"), moved);
        // A move within the list issues no command and leaves InsertAt empty, unlike a drop from
        // another control.
        EXPECT_TRUE(d.command.empty());
        EXPECT_EQ(l.get("InsertAt"), "");
    }
}

TEST_F(playlist_listers_test, a_drop_from_another_control_records_the_insertion_row) {
    songs(20);
    PlaylistFileLister& l = file_lister();
    struct insert_case {
        const char* what;
        int ystart, row;
        bool lower, probe;
        const char* insert_at;
    };
    // Upper part of shown row 2 means "insert before entry 2"; lower part means "after it", so
    // "3". With Ystart 10 these become 12 and 13. The probe case expects the previous case's "13",
    // so a moving pointer leaves InsertAt unchanged.
    const insert_case cases[] = {
        {"upper part of row 2", 0, 2, false, false, "2"},
        {"lower part of row 2", 0, 2, true, false, "3"},
        {"scrolled by 10, upper part", 10, 2, false, false, "12"},
        {"scrolled by 10, lower part", 10, 2, true, false, "13"},
        {"a pointer still moving takes nothing", 0, 5, false, true, "13"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        l.view->set_int("Ystart", c.ystart);
        auto d = drop(l.view->x + 5, row_y(*l.view, c.row, c.lower), "ArchivLister", "C_ArchivLister", c.probe,
                      false);
        l.on_drop(d);
        EXPECT_EQ(l.get("InsertAt"), c.insert_at);
        // A real drop is rewritten: its command becomes the skin's DropCommand and its name
        // becomes the lister's own. A probe leaves both as sent.
        EXPECT_EQ(d.command, c.probe ? "" : "PlayerCommand.PC_PlayerCommand.AddToList");
        EXPECT_EQ(d.name, c.probe ? "C_ArchivLister" : "C_PlaylistFileLister");
    }
    // The lister only records where to insert. The AddToList command goes to a recorder, so all 20
    // entries remain.
    EXPECT_EQ(order().size(), 20u);
}

TEST_F(playlist_listers_test, fade_actions_set_the_selected_entries_and_keep_the_selection) {
    struct fade_case {
        const char* property;
        const char* value;
        const char* info;  // the info line of rows 1 and 4 afterwards
    };
    // A type of 3 gives FADE(3,0) and a time of 500 gives FADE(0,500). The non-numeric type "x"
    // gives FADE(0,0).
    const fade_case cases[] = {
        {"SetFadeTyp", "3", "#EXTINF:10,-,FADE(3,0)"},
        {"SetFadeTime", "500", "#EXTINF:10,-,FADE(0,500)"},
        {"SetFadeTyp", "x", "#EXTINF:10,-,FADE(0,0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.property) + "=" + c.value);
        songs(5);
        PlaylistFileLister& l = file_lister();
        l.activate("Visible", "reload.0");
        // Row 9 is beyond the five entries. Only entries 1 and 4 are expected to change.
        for (int row : {1, 4, 9}) l.list_model->selection.insert(row);
        l.activate(c.property, c.value);
        for (const auto& [key, entry] : current_playlist.entries())
            EXPECT_EQ(entry.info, key == 1 || key == 4 ? c.info : "#EXTINF:10,-") << key;
        // The change must also reach temp.m3u on disk, not only the in-memory playlist.
        EXPECT_NE(read_file(folder.path() / "temp.m3u").find(c.info), std::string::npos);
        // The row outside the list is dropped from the selection by the reload.
        EXPECT_EQ(selected(l), (std::vector<std::int32_t>{1, 4}));
        // After go_to(4) the model reports a fade type for the current row.
        l.list_model->go_to(4);
        EXPECT_FALSE(l.list_model->get("FadeTyp").empty());
        // Screen updates are expected to be back on once the fade action has finished.
        EXPECT_FALSE(screen_updates_off);
    }
}

TEST_F(playlist_listers_test, burn_hands_every_row_to_the_burn_command_then_selects_none) {
    songs(3);
    PlaylistFileLister& l = file_lister();
    l.list_model->selection.insert(1);
    // Although one row is selected, the recorder reports all three rows. The lister is expected to
    // choose every row before it hands them to "Burn" and to select none afterwards.
    l.activate("Burn", "CD");
    EXPECT_TRUE(wrote("PC_PlayerCommand:Burn=CD from C_PlaylistFileLister with 3 rows"));
    EXPECT_EQ(l.list_model->selection.count(), 0);
    EXPECT_EQ(l.view->get("Selected"), "0");
    EXPECT_EQ(focused_control_name, "C_PlaylistFileLister");
    // Each 10-second song of these lists adds 12 seconds to the time display: two songs give
    // 00:24, three give 00:36 and four give 00:48.
    EXPECT_TRUE(wrote("BM_TimeList:SetText=00:36"));
}

TEST_F(playlist_listers_test, visible_reload_and_the_time_list) {
    songs(2);
    PlaylistFileLister& l = file_lister();
    // "true": the time list, then the rows.
    l.activate("Visible", "true");
    // Showing the lister writes the display's color first and then its total.
    EXPECT_EQ(writes(), (std::vector<std::string>{"BM_TimeList:Text.Color=0x000000", "BM_TimeList:SetText=00:24"}));
    EXPECT_EQ(l.view->get("Visible"), "true");
    // "screenupdate" does not reach the rows.
    l.activate("Visible", "screenupdate");
    EXPECT_EQ(l.view->get("Visible"), "true");
    // "Model.Size" answers through ViewValue with the row count, here 2.
    l.activate("Visible", "Model.Size");
    EXPECT_EQ(l.get("ViewValue"), "2");
    // "reload.0" takes up what an edit left in the working copy.
    songs(4);
    writes().clear();
    l.activate("Visible", "reload.0");
    EXPECT_EQ(l.list_model->count(), 4);
    EXPECT_TRUE(wrote("BM_TimeList:SetText=00:48"));
    // Without a live display nothing makes one.
    manager().reset();
    load(skin);
    scene("S_Test")->activate("Visible", "true");
    PlaylistFileLister& again = file_lister();
    again.activate("Visible", "reload.0");
    // BM_TimeList was created by SetUp. After reset nothing fetches it, and reloading the lister
    // does not create it.
    EXPECT_EQ(manager().find_control("BM_TimeList"), nullptr);
}

TEST_F(playlist_listers_test, fill_opens_a_playlist_file_unless_the_user_cancels) {
    // The list names its song relatively, so once opened the entry becomes lists_folder() +
    // "\\x.mp3".
    folder.write("lists/party.m3u", "#EXTM3U\r\n#EXTINF:100,-\r\nx.mp3\r\n");
    const std::string party = lists_folder() + "\\party.m3u";
    // Opened, the list names its songs below its own folder.
    const std::string x = lists_folder() + "\\x.mp3";
    struct fill_case {
        const char* what;
        bool modified;
        platform::box_answer answer;
        std::vector<std::string> order;
    };
    // An unedited working copy is replaced without a question, so no answer is queued. An edited
    // one asks first: Cancel keeps s0 and s1, while No discards the edits and opens party.m3u.
    const fill_case cases[] = {
        {"unedited list", false, platform::box_answer::none, {x}},
        {"edited list, Cancel", true, platform::box_answer::cancel, paths({0, 1})},
        {"edited list, No", true, platform::box_answer::no, {x}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        songs(2);
        PlaylistFileLister& l = file_lister();
        l.activate("Visible", "reload.0");
        l.list_model->selection.insert(1);
        l.view->set_int("Ystart", 1);
        current_playlist.modified = c.modified;
        // The queued answer is what the next headless message box returns.
        if (c.answer != platform::box_answer::none) platform::push_message_box_answer(c.answer);
        writes().clear();
        l.activate("Fill", party);
        EXPECT_EQ(order(), c.order);
        EXPECT_EQ(l.list_model->count(), static_cast<std::int32_t>(c.order.size()));
        // Even when the user cancels, the selection is cleared, the view scrolls back to the top
        // and the time display is recolored. Opening a file here never records a last lister path.
        EXPECT_EQ(l.list_model->selection.count(), 0);
        EXPECT_EQ(l.view->get("Ystart"), "0");
        EXPECT_FALSE(std::any_of(writes().begin(), writes().end(),
                                 [](const std::string& w) { return w.find("LastListerPath") != std::string::npos; }));
        EXPECT_TRUE(wrote("BM_TimeList:Text.Color=0x000000"));
        platform::take_shown_message_boxes();
    }
}

TEST_F(playlist_listers_test, file_lister_clicks_keys_and_queries) {
    songs(3);
    PlaylistFileLister& l = file_lister();
    ListView& lv = *l.view;
    // A double-click announces the row first, then plays it.
    auto twice = press(lv, 1, true);
    l.on_mousedown(twice);
    // A double-click on row 1 announces the song with its time, updates the time display and only
    // then plays.
    EXPECT_EQ(writes(), (std::vector<std::string>{"R_Update:Song=s1.mp3(00:12)", "BM_TimeList:Text.Color=0x000000",
                                                  "BM_TimeList:SetText=00:36", "PC_PlayerCommand:PlaySong=true"}));
    EXPECT_EQ(l.get("Status"), "changed");
    writes().clear();
    auto once = press(lv, 2, false);
    l.on_mousedown(once);
    // A single click only selects; nothing is written.
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(selected(l), (std::vector<std::int32_t>{2}));

    // Keys: Insert adds nothing here; the others are the family's.
    struct key_case {
        int code, modifier;
        const char* sent;  // "" when nothing goes to the player
    };
    // Each key is expected to report itself as handled. Insert sends nothing from this lister,
    // while each of the other three sends exactly one command naming the lister.
    const key_case keys[] = {
        {base::key_insert, base::key_none, ""},
        {base::key_delete, base::key_none, "PC_PlayerCommand:Delete=C_PlaylistFileLister"},
        {base::key_f2, base::key_none, "PC_PlayerCommand:Rename=C_PlaylistFileLister"},
        {base::key_space, base::key_shift, "PC_PlayerCommand:Play=C_PlaylistFileLister"},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.code);
        writes().clear();
        auto e = key(k.code, k.modifier);
        EXPECT_TRUE(l.on_keydown(e));
        EXPECT_EQ(std::count_if(writes().begin(), writes().end(),
                                [](const std::string& w) { return w.rfind("PC_PlayerCommand:", 0) == 0; }),
                  *k.sent ? 1 : 0);
        if (*k.sent) {
            EXPECT_TRUE(wrote(k.sent));
        }
    }
    // A disabled lister does not handle keys; it is enabled again so the queries below can run.
    l.activate("Visible", "disable");
    auto ignored = key(base::key_insert);
    EXPECT_FALSE(l.on_keydown(ignored));
    l.activate("Visible", "enable");

    // "FullPath" alone names the playlist tree's folder; with an index, a selected entry.
    l.list_model->selection.insert(0);
    const std::pair<const char*, const char*> queries[] = {
        {"FullPath", "answer of C_Playlist"}, {"FullPath.0", "s0.mp3"}, {"FullPath.1", "s2.mp3"},
        {"Count", "2"},                       {"SelectionNr.1", "2"},
    };
    for (const auto& [query, answer] : queries) {
        SCOPED_TRACE(query);
        // The "DragDrop" and "Selection" queries are expected to answer alike.
        EXPECT_EQ(l.call("PlaylistFileLister", "C_PlaylistFileLister", "DragDrop", query), answer);
        EXPECT_EQ(l.call("PlaylistFileLister", "C_PlaylistFileLister", "Selection", query), answer);
    }
}

// --- several rows of the PlaylistFileLister -------------------------------------------------

// The playlist with its ListView taking Shift and Ctrl selections, as the default skin has it.
class playlist_rows_test : public playlist_listers_test {
protected:
    // "MultiSelection" is set on the view before the reload, so the lister starts out accepting
    // Shift and Ctrl choices.
    PlaylistFileLister& multi_lister(int n) {
        songs(n);
        PlaylistFileLister& l = file_lister();
        l.view->set("Selection", "MultiSelection");
        l.activate("Visible", "reload.0");
        writes().clear();
        return l;
    }
    // A click on shown row `row`, with Shift or Ctrl held (or neither).
    static void click(PlaylistFileLister& l, int row, int modifier = base::mouse_none) {
        auto e = press(*l.view, row, false);
        e.modifier = modifier;
        l.on_mousedown(e);
    }
    static base::keydownevent ctrl_a() {
        // Ctrl+A arrives as key code 0 with Ctrl held and character 1, the control character that
        // Ctrl+A produces.
        auto e = key(0, base::key_ctrl);
        e.character = 1;
        return e;
    }
    // What "PC_PlayerCommand" learns of the chosen rows: the count, then each row by rank.
    static std::vector<std::string> asked_rows(PlaylistFileLister& l, const char* property) {
        std::vector<std::string> rows;
        // The row count is read first, then property.0, property.1 and so on. A Count that is not
        // a number gives 0 rows. For rows {1, 3} and "FullPath" the result is s1.mp3 and s3.mp3.
        const int n = std::atoi(l.call("PlaylistFileLister", "C_PlaylistFileLister", "DragDrop", "Count").c_str());
        for (int k = 0; k < n; ++k)
            rows.push_back(
                l.call("PlaylistFileLister", "C_PlaylistFileLister", "DragDrop", property + ("." + std::to_string(k))));
        return rows;
    }
};

// Mouse modifiers, used as the second member of each click pair.
constexpr int shift = base::mouse_shift, ctrl = base::mouse_ctrl;

TEST_F(playlist_rows_test, clicks_with_shift_and_ctrl_choose_several_rows) {
    struct click_case {
        const char* what;
        bool multiple;                              // the ListView takes several rows
        std::vector<std::pair<int, int>> clicks;    // row, modifier
        std::vector<std::int32_t> selected;
        const char* shown;                          // the ListView's "Selected"
    };
    // The first plain click sets the anchor that "Selected" keeps showing. Shift on a row outside
    // the choice joins everything between it and the anchor. Shift on a row inside a chosen run
    // lets go of that run, so 2..4 plus 7 becomes {7}. Without "MultiSelection" the modifiers are
    // ignored and the last click wins.
    const click_case cases[] = {
        {"shift-click below the chosen row", true, {{2, 0}, {5, shift}}, {2, 3, 4, 5}, "2"},
        {"shift-click above the chosen row", true, {{5, 0}, {2, shift}}, {2, 3, 4, 5}, "5"},
        {"ctrl-clicks add rows", true, {{2, 0}, {4, ctrl}, {6, ctrl}}, {2, 4, 6}, "2"},
        {"ctrl-click takes a chosen row away", true, {{2, 0}, {4, ctrl}, {2, ctrl}}, {4}, "2"},
        {"shift-click joins the runs around it", true, {{2, 0}, {6, ctrl}, {4, shift}}, {2, 3, 4, 5, 6}, "2"},
        {"shift-click on a chosen run lets go of it", true, {{2, 0}, {4, shift}, {7, ctrl}, {3, shift}}, {7}, "2"},
        {"a plain click on a chosen row keeps them all", true, {{2, 0}, {4, shift}, {3, 0}}, {2, 3, 4}, "2"},
        {"a plain click elsewhere chooses that row alone", true, {{2, 0}, {4, shift}, {7, 0}}, {7}, "7"},
        {"one row at a time without the skin's consent", false, {{2, 0}, {5, shift}, {6, ctrl}}, {6}, "6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlaylistFileLister& l = multi_lister(8);
        if (!c.multiple) l.view->set("Selection", "");
        for (const auto& [row, modifier] : c.clicks) click(l, row, modifier);
        EXPECT_EQ(selected(l), c.selected);
        EXPECT_EQ(l.view->get("Selected"), c.shown);
    }
}

TEST_F(playlist_rows_test, ctrl_a_chooses_all_and_shift_with_right_or_left_stretches_a_range) {
    struct key_case {
        const char* what;
        bool multiple;
        int chosen;  // the row clicked first; -1: none
        std::vector<base::keydownevent> keys;
        std::vector<std::int32_t> selected;
        const char* shown;
    };
    const auto right = key(base::key_right, base::key_shift), left = key(base::key_left, base::key_shift);
    const auto all = ctrl_a();
    // Starting on row 2, one Shift+Right gives {2,3}. Shift+Left then gives {2}, {1,2} and
    // {0,1,2}, moving the free end past the anchor. On six rows the end stops at 5 or at 0.
    // Without a chosen row Shift+Right changes nothing and "Selected" stays empty.
    const key_case cases[] = {
        {"Ctrl+A with nothing chosen", true, -1, {all}, {0, 1, 2, 3, 4, 5}, "0"},
        {"Ctrl+A keeps the chosen row as the one shown", true, 3, {all}, {0, 1, 2, 3, 4, 5}, "3"},
        {"Ctrl+A twice still chooses all", true, 3, {all, all}, {0, 1, 2, 3, 4, 5}, "3"},
        {"Shift+Right twice", true, 2, {right, right}, {2, 3, 4}, "2"},
        {"Shift+Right, then Shift+Left back past the start", true, 2, {right, left, left, left}, {0, 1, 2}, "2"},
        {"Shift+Right stops at the last row", true, 4, {right, right, right}, {4, 5}, "4"},
        {"Shift+Left stops at the first row", true, 1, {left, left, left}, {0, 1}, "1"},
        {"Shift+Right with nothing chosen does nothing", true, -1, {right}, {}, ""},
        {"without the skin's consent Ctrl+A does nothing", false, 3, {all}, {3}, "3"},
        {"without the skin's consent Shift+Right moves the row", false, 3, {right}, {4}, "4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlaylistFileLister& l = multi_lister(6);
        if (!c.multiple) l.view->set("Selection", "");
        // "Selected" is cleared so that the shown value comes only from this case's click and
        // keys.
        l.view->set("Selected", "");
        if (c.chosen >= 0) click(l, c.chosen);
        for (auto k : c.keys) EXPECT_TRUE(l.on_keydown(k));
        EXPECT_EQ(selected(l), c.selected);
        EXPECT_EQ(l.view->get("Selected"), c.shown);
    }
}

TEST_F(playlist_rows_test, shift_with_right_keeps_the_moving_end_in_view) {
    PlaylistFileLister& l = multi_lister(40);
    // Yend is the last shown row. The asserts make sure the clicked row is visible and that three
    // more rows follow it.
    const int last_shown = std::atoi(l.view->get("Yend").c_str());
    ASSERT_GT(last_shown, 2);
    ASSERT_LT(last_shown, 39);
    click(l, last_shown - 1);
    auto right = key(base::key_right, base::key_shift);
    for (int k = 0; k < 3; ++k) l.on_keydown(right);
    EXPECT_EQ(selected(l), (std::vector<std::int32_t>{last_shown - 1, last_shown, last_shown + 1, last_shown + 2}));
    // The view scrolls so the moving end stays shown. For example, with Yend 9 the rows 8 to 11
    // are chosen, Ystart becomes 2 and Yend 11.
    EXPECT_EQ(l.view->get("Ystart"), std::to_string(2));
    EXPECT_EQ(l.view->get("Yend"), std::to_string(last_shown + 2));
}

TEST_F(playlist_rows_test, fade_marks_every_chosen_row) {
    PlaylistFileLister& l = multi_lister(6);
    click(l, 1);
    click(l, 3, shift);
    l.activate("SetFadeTyp", "1");
    // The type and the time are set by separate actions and both are kept, giving FADE(1,2000) on
    // rows 1 to 3.
    l.activate("SetFadeTime", "2000");
    for (const auto& [key, entry] : current_playlist.entries())
        EXPECT_EQ(entry.info, key >= 1 && key <= 3 ? "#EXTINF:10,-,FADE(1,2000)" : "#EXTINF:10,-") << key;
    const std::string written = read_file(folder.path() / "temp.m3u");
    EXPECT_NE(written.find("#EXTINF:10,-,FADE(1,2000)\r\ns3.mp3"), std::string::npos) << written;
    EXPECT_EQ(selected(l), (std::vector<std::int32_t>{1, 2, 3}));
    // "No fade" on a row of them and one more.
    click(l, 0);
    click(l, 1, ctrl);
    // Row 0 had no fade and gets FADE(0,0). Row 1 keeps its time and gets FADE(0,2000). Row 2 is
    // not chosen and is left as it was.
    l.activate("SetFadeTyp", "0");
    EXPECT_EQ(current_playlist.entries().at(0).info, "#EXTINF:10,-,FADE(0,0)");
    EXPECT_EQ(current_playlist.entries().at(1).info, "#EXTINF:10,-,FADE(0,2000)");
    EXPECT_EQ(current_playlist.entries().at(2).info, "#EXTINF:10,-,FADE(1,2000)");
}

TEST_F(playlist_rows_test, delete_removes_the_chosen_rows) {
    struct remove_case {
        const char* what;
        std::vector<std::pair<int, int>> clicks;
        std::vector<std::string> asked;
        std::vector<std::string> left;
    };
    const remove_case cases[] = {
        {"a range", {{2, 0}, {4, shift}}, {"2", "3", "4"}, paths({0, 1, 5, 6})},
        {"rows picked one by one", {{1, 0}, {3, ctrl}, {6, ctrl}}, {"1", "3", "6"}, paths({0, 2, 4, 5})},
        {"all of them", {{0, 0}, {6, shift}}, {"0", "1", "2", "3", "4", "5", "6"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlaylistFileLister& l = multi_lister(7);
        for (const auto& [row, modifier] : c.clicks) click(l, row, modifier);
        auto del = key(base::key_delete);
        l.on_keydown(del);
        // The lister only tells the player. The test then plays the player's part: it asks for the
        // rows, removes them and reloads.
        EXPECT_EQ(writes(), std::vector<std::string>{"PC_PlayerCommand:Delete=C_PlaylistFileLister"});
        // What the player's "Delete" does with the rows it learns.
        const std::vector<std::string> asked = asked_rows(l, "SelectionNr");
        EXPECT_EQ(asked, c.asked);
        playlist_remove_entries(asked);
        l.activate("Visible", "reload.0");
        EXPECT_EQ(order(), c.left);
        EXPECT_EQ(l.list_model->count(), static_cast<std::int32_t>(c.left.size()));
        EXPECT_TRUE(current_playlist.modified);
    }
}

TEST_F(playlist_rows_test, a_drag_carries_the_chosen_rows_and_moves_them_together) {
    PlaylistFileLister& l = multi_lister(5);
    click(l, 1);
    click(l, 3, ctrl);
    drag_request g;
    g.type = base::type_of<base::dragevent>();
    g.x = l.view->x + 5;
    g.y = l.view->y + 5;
    l.on_drag(g);
    // Two separate rows in one drag are expected to use the multi-row icon.
    EXPECT_EQ(g.icon, "BM_MULTI");
    EXPECT_EQ(asked_rows(l, "FullPath"), paths({1, 3}));

    struct move_case {
        const char* what;
        std::vector<std::pair<int, int>> clicks;
        int row;     // shown row under the pointer
        bool lower;  // in its lower part
        std::vector<std::string> order;
        std::vector<std::int32_t> selected;
    };
    // The drop gap is the one before the old row under the pointer, and the chosen rows land there
    // together. Rows 0 and 2 dropped on the upper half of row 2 give 1,0,2,3,4. Rows 1 and 2
    // dropped on the lower half of row 2 name a gap next to the run itself, so nothing moves. The
    // selection follows the moved rows.
    const move_case cases[] = {
        {"two rows down", {{0, 0}, {1, shift}}, 4, false, paths({2, 3, 0, 1, 4}), {2, 3}},
        {"two rows up", {{3, 0}, {4, shift}}, 0, false, paths({3, 4, 0, 1, 2}), {0, 1}},
        {"two apart, to between them", {{0, 0}, {2, ctrl}}, 2, false, paths({1, 0, 2, 3, 4}), {1, 2}},
        {"two apart, below the last row", {{0, 0}, {3, ctrl}}, 7, false, paths({1, 2, 4, 0, 3}), {3, 4}},
        {"a run onto itself stays", {{1, 0}, {2, shift}}, 2, true, paths({0, 1, 2, 3, 4}), {1, 2}},
        {"one row, as before", {{0, 0}}, 3, false, paths({1, 2, 0, 3, 4}), {2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlaylistFileLister& again = multi_lister(5);
        for (const auto& [row, modifier] : c.clicks) click(again, row, modifier);
        const ListView& lv = *again.view;
        auto d = drop(lv.x + 5, row_y(lv, c.row, c.lower), "PlaylistFileLister", "C_PlaylistFileLister", false, true);
        again.on_drop(d);
        EXPECT_EQ(order(), c.order);
        EXPECT_EQ(selected(again), c.selected);
        // The working copy must be saved again after the move, here checked by s0.mp3 still being
        // listed.
        EXPECT_EQ(read_file(folder.path() / "temp.m3u").find("s0.mp3") != std::string::npos, true);
    }
}

TEST_F(playlist_rows_test, moved_rows_keep_their_fade_and_title) {
    songs(4);
    folder.write("temp.m3u",
                 "#EXTM3U\r\n#EXTINF:10,Intro,FADE(1,2000)\r\ns0.mp3\r\n#EXTINF:10,-\r\ns1.mp3\r\n"
                 "#EXTINF:10,Slow,FADE(2,500)\r\ns2.mp3\r\n#EXTINF:10,-\r\ns3.mp3\r\n");
    // The first round moves row 0 alone, the second rows 0 and 2. Shown row 6 lies below the four
    // rows, so both drops go to the end.
    for (const std::vector<std::pair<int, int>>& clicks :
         {std::vector<std::pair<int, int>>{{0, 0}}, std::vector<std::pair<int, int>>{{0, 0}, {2, ctrl}}}) {
        SCOPED_TRACE(clicks.size());
        PlaylistFileLister& l = file_lister();
        l.view->set("Selection", "MultiSelection");
        l.activate("Visible", "reload.0");
        for (const auto& [row, modifier] : clicks) click(l, row, modifier);
        const ListView& lv = *l.view;
        auto d = drop(lv.x + 5, row_y(lv, 6, false), "PlaylistFileLister", "C_PlaylistFileLister", false, true);
        l.on_drop(d);
        const std::string written = read_file(folder.path() / "temp.m3u");
        EXPECT_NE(written.find("#EXTINF:10,Intro,FADE(1,2000)\r\ns0.mp3\r\n"), std::string::npos) << written;
        EXPECT_NE(written.find("#EXTINF:10,Slow,FADE(2,500)\r\ns2.mp3\r\n"), std::string::npos) << written;
        // Back as it was for the next round.
        folder.write("temp.m3u",
                     "#EXTM3U\r\n#EXTINF:10,Intro,FADE(1,2000)\r\ns0.mp3\r\n#EXTINF:10,-\r\ns1.mp3\r\n"
                     "#EXTINF:10,Slow,FADE(2,500)\r\ns2.mp3\r\n#EXTINF:10,-\r\ns3.mp3\r\n");
    }
}

TEST_F(playlist_rows_test, a_double_click_among_chosen_rows_plays_its_own_row) {
    PlaylistFileLister& l = multi_lister(5);
    click(l, 1);
    click(l, 3, shift);
    auto twice = press(*l.view, 2, true);
    l.on_mousedown(twice);
    EXPECT_TRUE(wrote("PC_PlayerCommand:PlaySong=true"));
    // A double-click narrows the choice to its own row before playing, so "FullPath.0" then names
    // s2.mp3.
    EXPECT_EQ(selected(l), (std::vector<std::int32_t>{2}));
    EXPECT_EQ(l.call("PlaylistFileLister", "C_PlaylistFileLister", "DragDrop", "FullPath.0"), "s2.mp3");
}

TEST_F(playlist_rows_test, the_chosen_rows_are_named_in_order_while_the_choice_changes) {
    // The player asks for one row after the other; the answers follow every change between.
    PlaylistFileLister& l = multi_lister(9);
    orvix::selection& chosen = l.list_model->selection;
    // nth(k) is expected to give the k-th chosen index in ascending order and -1 past the end.
    for (int row : {1, 3, 5, 7}) chosen.insert(row);
    struct step {
        const char* what;
        void (*change)(orvix::selection&);
        std::vector<std::int32_t> walk;
    };
    const step steps[] = {
        {"as chosen", [](orvix::selection&) {}, {1, 3, 5, 7}},
        {"one more below", [](orvix::selection& s) { s.insert(0); }, {0, 1, 3, 5, 7}},
        {"one fewer in the middle", [](orvix::selection& s) { s.erase(3); }, {0, 1, 5, 7}},
        {"swapped, same number", [](orvix::selection& s) { s.erase(1); s.insert(2); }, {0, 2, 5, 7}},
        {"a gap filled", [](orvix::selection& s) { s.extend_to(6); }, {0, 2, 5, 6, 7}},
        {"all", [](orvix::selection& s) { s.clear(); s.toggle_all(); }, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"none", [](orvix::selection& s) { s.toggle_all(); }, {}},
    };
    for (const auto& st : steps) {
        SCOPED_TRACE(st.what);
        // Half a walk before the change, then whole walks forwards and backwards after it.
        chosen.nth(0);
        chosen.nth(1);
        st.change(chosen);
        std::vector<std::int32_t> forwards, backwards;
        for (std::uint32_t k = 0; k < static_cast<std::uint32_t>(chosen.count()); ++k) forwards.push_back(chosen.nth(k));
        // `k-- > 0` counts the unsigned k down from count - 1 to 0 without wrapping below zero.
        for (std::uint32_t k = static_cast<std::uint32_t>(chosen.count()); k-- > 0;)
            backwards.insert(backwards.begin(), chosen.nth(k));
        EXPECT_EQ(forwards, st.walk);
        EXPECT_EQ(backwards, st.walk);
        EXPECT_EQ(chosen.nth(static_cast<std::uint32_t>(chosen.count())), -1);
    }
}

// --- PlaylistLister -------------------------------------------------------------------------

class playlist_lister_test : public playlist_listers_test {
protected:
    void SetUp() override {
        // Three playlists and one song go into the folder that Fill lists; only the three .m3u
        // files are expected as rows.
        playlist_listers_test::SetUp();
        for (const char* name : {"a.m3u", "b.m3u", "c.m3u", "song.mp3"}) folder.write(std::string("lists/") + name, "");
    }
    // The file lister becomes a recorder as well, so a double-click's "Fill" is logged instead of
    // opening the list.
    class_override file_lister_stand_in{"PlaylistFileLister", &make_control<recorder>};
};

TEST_F(playlist_lister_test, fill_lists_the_playlists_and_shows_this_group) {
    PlaylistLister& l = playlist_lister();
    l.activate("Fill", lists_folder());
    EXPECT_EQ(l.list_model->count(), 3);
    // The last path is stored with "2." in front of the folder.
    EXPECT_TRUE(wrote("PY_Options:Option.LastListerPath=2." + lists_folder()));
    EXPECT_TRUE(wrote("B_MusicFiles:State=Playlist"));
    EXPECT_EQ(l.get("WorkingDirectory"), "");
    for (const char* group : {"ExplorerLister", "ArchivLister", "PlaylistLister"}) {
        const bool own = std::string(group) == "PlaylistLister";
        // Each lister group has four controls. Only the PlaylistLister group is expected to be
        // enabled.
        for (const std::string prefix : {"C_", "LV_", "SBV_", "SBH_"}) {
            const control* c = manager().find_control(prefix + group);
            ASSERT_NE(c, nullptr) << prefix + group;
            EXPECT_EQ(c->enabled, own) << prefix + group;
        }
    }
    // The disables come first, so this group's "enable" is the last write of the twelve.
    std::vector<std::string> visible;
    for (const auto& w : writes())
        if (w.find(":Visible=") != std::string::npos) visible.push_back(w);
    ASSERT_FALSE(visible.empty());
    EXPECT_EQ(visible.back(), "SBH_PlaylistLister:Visible=enable");
}

TEST_F(playlist_lister_test, a_double_click_opens_the_playlist_and_keys_only_move) {
    PlaylistLister& l = playlist_lister();
    l.activate("Fill", lists_folder());
    ListView& lv = *l.view;
    writes().clear();
    auto once = press(lv, 1, false);
    l.on_mousedown(once);
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(selected(l), (std::vector<std::int32_t>{1}));
    auto twice = press(lv, 1, true);
    l.on_mousedown(twice);
    ASSERT_EQ(writes().size(), 2u);
    // The double-click announces the playlist by name without its extension, then asks the file
    // lister to open the file.
    EXPECT_EQ(writes()[0], "R_Update:Song=b");
    EXPECT_THAT(writes()[1], testing::StartsWith("C_PlaylistFileLister:Fill="));
    EXPECT_THAT(writes()[1], testing::EndsWith("b.m3u"));
    // A key move after the double-click opens nothing.
    struct key_case {
        const char* what;
        int code;
        std::vector<std::int32_t> before, after;
    };
    // Down and Up move one row and stop at either end. Down with nothing selected takes row 0.
    // Home, Space, Left and Right are handled but leave the selection as it was. No key writes
    // anything or sets AtEnd.
    const key_case keys[] = {
        {"Down: next row", base::key_down, {1}, {2}},
        {"Down on the last row", base::key_down, {2}, {2}},
        {"Down with nothing selected", base::key_down, {}, {0}},
        {"Up on the top row", base::key_up, {0}, {0}},
        {"Up", base::key_up, {2}, {1}},
        {"Home", base::key_home, {2}, {2}},
        {"Space", base::key_space, {2}, {2}},
        {"Left", base::key_left, {2}, {2}},
        {"Right", base::key_right, {2}, {2}},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.what);
        l.list_model->selection.clear();
        for (std::int32_t row : k.before) l.list_model->selection.insert(row);
        writes().clear();
        auto e = key(k.code);
        EXPECT_TRUE(l.on_keydown(e));
        EXPECT_EQ(selected(l), k.after);
        EXPECT_TRUE(writes().empty());
        EXPECT_EQ(l.get("AtEnd"), "");
    }
    // Unlike the file lister, Insert sends AddToList here; each key sends exactly one command
    // naming this lister.
    const std::pair<int, const char*> commands[] = {
        {base::key_insert, "PC_PlayerCommand:AddToList=C_PlaylistLister"},
        {base::key_delete, "PC_PlayerCommand:Delete=C_PlaylistLister"},
        {base::key_f2, "PC_PlayerCommand:Rename=C_PlaylistLister"},
    };
    for (const auto& [code, sent] : commands) {
        writes().clear();
        auto e = key(code);
        l.on_keydown(e);
        EXPECT_EQ(writes(), std::vector<std::string>{sent});
    }
}

TEST_F(playlist_lister_test, queries_answer_the_selected_playlists_or_the_tree_folder) {
    PlaylistLister& l = playlist_lister();
    l.activate("Fill", lists_folder());
    l.list_model->selection.insert(0);
    l.list_model->selection.insert(2);
    // Rows 0 and 2 are selected, so "Name.1" is "c", the second chosen playlist without its
    // extension. "SelectionNr" answers empty in this lister. "FullPath" alone again names the
    // tree's folder.
    const std::pair<const char*, std::string> queries[] = {
        {"Count", "2"},
        {"FullPath", "answer of C_Playlist"},
        {"Name.1", "c"},
        {"SelectionNr.0", ""},
        {"Name.0", "a"},
    };
    for (const auto& [query, answer] : queries) {
        SCOPED_TRACE(query);
        EXPECT_EQ(l.call("PlaylistLister", "C_PlaylistLister", "DragDrop", query), answer);
    }
    writes().clear();
    // Enabling the lister only marks the music-files button with the playlist state.
    l.activate("Visible", "enable");
    EXPECT_EQ(writes(), std::vector<std::string>{"B_MusicFiles:State=Playlist"});
}

}  // namespace
}  // namespace orvix::test

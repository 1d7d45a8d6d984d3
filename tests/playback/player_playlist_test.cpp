// The hub's playlist commands and the adding of chosen songs to the current playlist.
#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>

#include "core/path_utils.h"
#include "core/process_values.h"
#include "framework/window_procedure.h"
#include "models/playlist_document.h"
#include "platform/dialogs.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "playback/file_operation.h"
#include "tests/playback/player_fixture.h"

namespace orvix::test {
namespace {

using platform::box_answer;

class playlist_commands : public player_test {
protected:
    void SetUp() override {
        player_test::SetUp();
        // The loaded definitions name each control the commands reach, the SavePlaylistFailed text
        // whose two %s take the path and the system's cause, and the player command's drag-drop
        // rules: any source may add, and an item's FullPath is read by default.
        load(
            "(PlaylistFileLister\n(C_PlaylistFileLister\n.X = 0\n)\n)\n"
            "(PlaylistLister\n(C_PlaylistLister\n.X = 0\n)\n)\n"
            "(Button\n(B_NewList\n.X = 0\n)\n(B_SaveList\n.X = 0\n)\n)\n"
            "(Bitmap\n(BM_Playlist\n.X = 0\n)\n)\n"
            "(Window\n(W_MainScreen\n.X = 0\n)\n)\n"
            "(Probe\n(C_ExplorerLister\n.X = 0\n)\n(C_Archiv\n.X = 0\n)\n)\n"
            "(DragDrop\n(DND_Main\n.X = 0\n)\n)\n"
            "(Texte\n(T_Texte\n.SavePlaylistFailed.Type = Error\n"
            ".SavePlaylistFailed.Text = The playlist could not be saved as %s: %s.\n)\n)\n"
            "(PlayerCommand\n(PC_PlayerCommand\n.Window = W_MainScreen\n.DragDrop.AddToList.Allow = all\n"
            ".DragDrop.AddToList.Attribute.Default = FullPath\n)\n)\n",
            "stand_ins.db");
        // Drive C: is the test folder.
        platform::set_drive({"C:", platform::drive_kind::fixed, folder.path().string(), ""});
        // A fresh document whose working copy is temp.m3u in the test folder, which start_with
        // writes and load reads; clearing the saved-file path makes each test start with no saved
        // list, so a save asks the playlist lister for its folder first.
        current_playlist = playlist_document();
        current_playlist.set_file_name("temp.m3u");
        current_playlist_file.clear();
        // Draining both queues here means every count a test takes starts from zero, whatever the
        // base set-up showed.
        platform::take_shown_dialogs();
        platform::take_shown_message_boxes();
        // get_control creates these controls so the commands find them and their recorders answer;
        // C_PlaylistLister is left out on purpose, since one test checks that a save does not
        // create it.
        manager().get_control("Probe", "C_ExplorerLister");
        manager().get_control("Probe", "C_Archiv");
        manager().get_control("Bitmap", "BM_Playlist");
    }
    // The playlist, the saved-file path and the drop list are shared state that outlives a test,
    // so each is reset here before the base tear-down, and the drive table goes back to its
    // default.
    void TearDown() override {
        current_playlist = playlist_document();
        current_playlist_file.clear();
        procedure_state().drop_list.clear();
        platform::reset_drives();
        platform::take_shown_dialogs();
        platform::take_shown_message_boxes();
        player_test::TearDown();
    }
    // The working copy holding a0.mp3 ... a(n-1).mp3, read into the current playlist.
    void start_with(int n, bool modified = false) {
        // For n = 2 the file reads "#EXTM3U\r\na0.mp3\r\na1.mp3\r\n"; n = 0 leaves only the
        // header, an empty list.
        std::string text = "#EXTM3U\r\n";
        for (int i = 0; i < n; ++i) text += "a" + std::to_string(i) + ".mp3\r\n";
        folder.write("temp.m3u", text);
        // A fatal assertion inside a helper returns only from the helper, so the calling test goes
        // on even when the load fails.
        ASSERT_TRUE(current_playlist.load());
        // Set after loading, so a test can start from a changed list without the file itself
        // differing.
        current_playlist.modified = modified;
    }
    static std::vector<std::string> paths() {
        std::vector<std::string> out;
        // Entries are walked in key order and those with an empty path are skipped, so the vector
        // holds the rows in list order.
        for (const auto& [key, e] : current_playlist.entries())
            if (!e.path.empty()) out.push_back(e.path);
        return out;
    }
    static std::vector<std::string> writes_to(const std::string& name) {
        std::vector<std::string> out;
        // rfind at position 0 is a starts-with test on "name:"; the one "name:Engine=new" write is
        // left out, so the comparisons hold only the writes the commands make.
        for (const auto& w : writes())
            if (w.rfind(name + ":", 0) == 0 && w != name + ":Engine=new") out.push_back(w);
        return out;
    }
    static std::vector<std::string> shown_boxes() {
        std::vector<std::string> out;
        // Taking the boxes empties the queue, so a second call sees only the boxes shown since the
        // first.
        for (const auto& b : platform::take_shown_message_boxes()) out.push_back(b.caption);
        return out;
    }
    // The write that makes the playlist file lister read its rows again; most tests expect it as
    // the last write the lister gets.
    const std::string reload = "C_PlaylistFileLister:Visible=reload.0";

    // Texte controls stay plain so text lookups read the loaded definitions, while the seven
    // classes become recorders that log every write as "control:Property=value" and answer reads
    // from recorder::answers(); members are built before SetUp, so the overrides already apply
    // when it loads.
    class_override texts_class{"Texte", &make_control<control>};
    class_override classes_[7] = {{"PlaylistFileLister", &make_control<recorder>},
                                  {"PlaylistLister", &make_control<recorder>},
                                  {"Button", &make_control<recorder>},
                                  {"Bitmap", &make_control<recorder>},
                                  {"Window", &make_control<recorder>},
                                  {"Probe", &make_control<recorder>},
                                  {"DragDrop", &make_control<recorder>}};
};

// --- adding files -----------------------------------------------------------------------------

TEST_F(playlist_commands, dropped_music_files_are_appended_in_drop_order) {
    // One entry already there, so the test also shows the dropped files go after it, not in its
    // place.
    start_with(1);
    player();
    // Only the .mp3, .wav and .cda files are kept, the extension matched in any case; the text
    // file, the name without a dot and the dot in a folder name are all refused.
    procedure_state().drop_list = {"C:\\m\\Song.MP3",  "C:\\m\\clip.wav", "C:\\m\\Track01.cda",
                                   "C:\\m\\notes.txt", "C:\\m\\README",   "C:\\my.music\\song"};
    player().append_dropped_files();
    // Dropped paths come back with forward slashes.
    EXPECT_EQ(paths(), (std::vector<std::string>{"a0.mp3", "C:/m/Song.MP3", "C:/m/clip.wav", "C:/m/Track01.cda"}));
    EXPECT_TRUE(playlist_is_modified());
    EXPECT_EQ(writes_to("C_PlaylistFileLister"), std::vector<std::string>{reload});
    // The working copy is written at once with CRLF line ends.
    EXPECT_NE(read_file(folder.path() / "temp.m3u").find("C:/m/Track01.cda\r\n"), std::string::npos);
}

// Several files, one per line, join the end of the list, whose rows stay, and the first of them
// plays. A list replaces the list whatever its name, also that of the one such files once
// travelled in.
TEST_F(playlist_commands, several_handed_files_join_the_end_and_a_list_of_any_name_replaces_it) {
    start_with(2);
    // The lister reports four rows: the two old ones and the two handed in, so the first new one
    // sits at row 2 and the player writes Model=FullPath.2.
    recorder::answers()["C_PlaylistFileLister.Model.Count"] = "4";
    writes().clear();
    // One path per line; the trailing line break adds no empty entry, and handed-over paths keep
    // their backslashes.
    command("PlayShell", "C:\\m\\b.wav\nC:\\m\\c d.wav\n");
    EXPECT_EQ(paths(), (std::vector<std::string>{"a0.mp3", "a1.mp3", "C:\\m\\b.wav", "C:\\m\\c d.wav"}));
    // The first of them plays: the player asks for its row.
    EXPECT_THAT(writes_to("C_PlaylistFileLister"), testing::Contains("C_PlaylistFileLister:Model=FullPath.2"));

    // An .m3u handed over alone replaces the working copy, and its relative entry own.wav is
    // resolved against the list's own folder.
    folder.write("lists/command-line.m3u", "#EXTM3U\r\nown.wav\r\n");
    command("PlayShell", platform::from_native((folder.path() / "lists" / "command-line.m3u").string()));
    EXPECT_EQ(read_file(folder.path() / "temp.m3u"),
              "#EXTM3U\r\n" + (folder.path() / "lists" / "own.wav").string() + "\r\n");
}

TEST_F(playlist_commands, a_path_named_by_a_script_is_appended_in_its_cleaned_form) {
    start_with(0);
    // The doubled backslash collapses into one separator, and all separators become forward
    // slashes.
    command("InfoAddToList", "C:\\Music\\\\a.mp3");
    EXPECT_EQ(paths(), std::vector<std::string>{"C:/Music/a.mp3"});
    EXPECT_EQ(writes_to("C_PlaylistFileLister"), std::vector<std::string>{reload});
}

// --- emptying the playlist --------------------------------------------------------------------

TEST_F(playlist_commands, reset_asks_about_a_modified_playlist_and_keeps_it_unless_told) {
    // Each row is one pass: the box answers are queued before the command runs and taken in order
    // when the question is asked.
    struct row {
        const char* what;
        bool modified;
        std::vector<box_answer> answers;
        std::optional<std::string> dialog;  // the save dialog's answer, when it opens
        bool cleared;
        bool saved;
    };
    // Only Cancel and a cancelled save dialog keep the list; No clears it without saving.
    const row rows[] = {
        {"not modified: no question", false, {}, std::nullopt, true, false},
        {"No", true, {box_answer::no}, std::nullopt, true, false},
        {"Cancel", true, {box_answer::cancel}, std::nullopt, false, false},
        {"Yes, dialog cancelled", true, {box_answer::yes}, std::nullopt, false, false},
        {"Yes, saved", true, {box_answer::yes}, "C:\\kept", true, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        start_with(2, r.modified);
        // Removing kept.m3u first means the exists check reflects only this row.
        std::filesystem::remove(folder.path() / "kept.m3u");
        writes().clear();
        for (auto a : r.answers) platform::push_message_box_answer(a);
        // The save dialog opens only after Yes, so its answer is queued only then; nullopt stands
        // for a cancelled dialog.
        if (!r.answers.empty() && r.answers[0] == box_answer::yes) platform::push_dialog_answer({r.dialog, {}});
        // "C:\kept" lands as kept.m3u in the test folder, since C: is that folder and the
        // extension is added.
        command("ResetPlaylist", "true");
        EXPECT_EQ(shown_boxes().size(), r.modified ? 1u : 0u);
        EXPECT_EQ(paths().empty(), r.cleared);
        EXPECT_EQ(std::filesystem::exists(folder.path() / "kept.m3u"), r.saved);
        if (r.saved) {
            EXPECT_EQ(read_file(folder.path() / "kept.m3u"), "#EXTM3U\r\na0.mp3\r\na1.mp3\r\n");
        }
        EXPECT_EQ(playlist_is_modified(), !r.cleared);
        // Each row, even Cancel, sets the New button passive exactly once.
        EXPECT_EQ(writes_to("B_NewList"), std::vector<std::string>{"B_NewList:State=Passiv"});
        const auto lister = writes_to("C_PlaylistFileLister");
        // The reload comes last only when the list was cleared; a kept list may get no lister
        // writes at all.
        EXPECT_EQ(!lister.empty() && lister.back() == reload, r.cleared);
        if (r.cleared) {
            EXPECT_EQ(read_file(folder.path() / "temp.m3u"), "#EXTM3U\r\n");
        }
        // Even after a save the saved file is not kept as the current playlist once the list is
        // emptied.
        EXPECT_EQ(current_playlist_path(), "");
    }
}

// "Open..." asks this first and goes on only when the command's own property says "true".
TEST_F(playlist_commands, check_save_offers_saving_a_modified_playlist_and_says_whether_to_go_on) {
    // The command writes its answer back into its own CheckSavePlaylist property, which the test
    // reads with player().get.
    struct row {
        const char* what;
        bool modified;
        std::optional<box_answer> answer;   // the question's, when it is asked
        std::optional<std::string> dialog;  // the save dialog's, when it opens
        bool go_on;
    };
    const row rows[] = {
        {"not modified: no question", false, std::nullopt, std::nullopt, true},
        {"No", true, box_answer::no, std::nullopt, true},
        {"Cancel", true, box_answer::cancel, std::nullopt, false},
        {"Yes, dialog cancelled", true, box_answer::yes, std::nullopt, false},
        {"Yes, saved", true, box_answer::yes, "C:\\check", true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        start_with(1, r.modified);
        std::filesystem::remove(folder.path() / "check.m3u");
        if (r.answer) platform::push_message_box_answer(*r.answer);
        // As in the reset test, the dialog answer is queued only for Yes, because no dialog opens
        // otherwise.
        if (r.answer == box_answer::yes) platform::push_dialog_answer({r.dialog, {}});
        command("CheckSavePlaylist", "true");
        EXPECT_EQ(shown_boxes().size(), r.modified ? 1u : 0u);
        // Exactly one save dialog appears after Yes and none on any other path.
        EXPECT_EQ(platform::take_shown_dialogs().size(), r.answer == box_answer::yes ? 1u : 0u);
        EXPECT_EQ(player().get("CheckSavePlaylist"), r.go_on ? "true" : "false");
        // The file exists exactly when the dialog returned a name, and the list is never emptied
        // by this command.
        EXPECT_EQ(std::filesystem::exists(folder.path() / "check.m3u"), r.dialog.has_value());
        EXPECT_EQ(paths(), std::vector<std::string>{"a0.mp3"});
    }
}

// Escape, or closing the box's window, never gives the answer that loses the playlist or a
// file: each question backs out of its whole action.
TEST_F(playlist_commands, escape_on_a_question_that_guards_a_loss_backs_out_of_its_action) {
    std::filesystem::create_directories(folder.path() / "lists");
    struct row {
        const char* what;
        std::function<void()> act;
        std::function<void()> kept;  // expectations after the action
    };
    // The list, its modified flag and the working copy on disk must all be as start_with left
    // them.
    const auto list_kept = [this] {
        EXPECT_EQ(paths(), (std::vector<std::string>{"a0.mp3", "a1.mp3"}));
        EXPECT_TRUE(playlist_is_modified());
        EXPECT_EQ(read_file(folder.path() / "temp.m3u"), "#EXTM3U\r\na0.mp3\r\na1.mp3\r\n");
    };
    const row rows[] = {
        {"New: save the changed playlist first?", [&] { command("ResetPlaylist", "true"); }, list_kept},
        {"Open: save the changed playlist first?", [&] { command("CheckSavePlaylist", "true"); },
         [&] {
             list_kept();
             EXPECT_EQ(player().get("CheckSavePlaylist"), "false");
         }},
        {"Save: replace the existing list?",
         [&] {
             // "party" gains the extension and lands on the existing party.m3u, so the overwrite
             // question comes up and escape makes SavePlaylist return false.
             platform::push_dialog_answer({"C:\\lists\\party", {}});
             EXPECT_FALSE(player().SavePlaylist("SavePlaylist", ""));
         },
         [&] {
             list_kept();
             EXPECT_EQ(read_file(folder.path() / "lists" / "party.m3u"), "#EXTM3U\r\nkept.mp3\r\n");
             EXPECT_EQ(player().get("SavePlaylist"), "");
         }},
        {"Delete for good?",
         [&] {
             // A remove of party.m3u asks before deleting it for good; escape leaves the operation
             // aborted and the file untouched.
             file_operation op;
             op.function = file_function::remove;
             op.from = {(folder.path() / "lists" / "party.m3u").string()};
             EXPECT_TRUE(run_file_operation(op).aborted);
         },
         [&] { EXPECT_EQ(read_file(folder.path() / "lists" / "party.m3u"), "#EXTM3U\r\nkept.mp3\r\n"); }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // The file is rewritten for each row, so any row that changed it would fail its own check.
        folder.write("lists/party.m3u", "#EXTM3U\r\nkept.mp3\r\n");
        start_with(2, true);
        // Dialogs from the previous row are drained so the open-file check sees only this row's.
        platform::take_shown_dialogs();
        // Escape is queued as the answer to the one question each action asks.
        platform::push_message_box_escape();
        r.act();
        EXPECT_EQ(shown_boxes().size(), 1u) << "the question, and nothing after it";
        const auto dialogs = platform::take_shown_dialogs();
        // An open-file dialog after the question would mean "Open..." went on despite escape.
        EXPECT_TRUE(std::none_of(dialogs.begin(), dialogs.end(),
                                 [](const auto& d) { return d.kind == platform::dialog_kind::open_file; }));
        r.kept();
    }
}

// --- saving -----------------------------------------------------------------------------------

TEST_F(playlist_commands, save_adds_the_m3u_extension_when_missing) {
    // Pairs of the name the dialog returns and the file written: ".m3u" is added unless the name
    // already ends in lower-case m3u, a trailing dot does not double, and "party.M3U" shows the
    // check is case-sensitive.
    const std::pair<const char*, const char*> rows[] = {
        {"party", "party.m3u"},          {"party.", "party.m3u"},        {"party.m3u", "party.m3u"},
        {"party.xm3u", "party.xm3u"},    {"party.M3U", "party.M3U.m3u"}, {"party.txt", "party.txt.m3u"},
    };
    start_with(1, true);
    for (const auto& [chosen, saved] : rows) {
        SCOPED_TRACE(chosen);
        const std::string returned = std::string("C:\\lists\\") + chosen;
        std::filesystem::create_directories(folder.path() / "lists");
        writes().clear();
        current_playlist.modified = true;
        platform::push_dialog_answer({returned, {}});
        EXPECT_TRUE(player().SavePlaylist("SavePlaylist", ""));
        // The property holds the name as the dialog returned it, while the current path holds the
        // file actually written.
        EXPECT_EQ(player().get("SavePlaylist"), returned);
        EXPECT_TRUE(std::filesystem::exists(folder.path() / "lists" / saved));
        EXPECT_EQ(current_playlist_path(), std::string("C:\\lists\\") + saved);
        EXPECT_FALSE(playlist_is_modified());
        EXPECT_EQ(writes_to("B_SaveList"), std::vector<std::string>{"B_SaveList:State=Passiv"});
        EXPECT_THAT(writes(), testing::Contains(reload));
        // Removing the folder matters because three rows write party.m3u: left in place, it would
        // trigger the overwrite question on the next row.
        std::filesystem::remove_all(folder.path() / "lists");
    }
}

TEST_F(playlist_commands, save_proposes_the_lister_folder_first_then_the_saved_file) {
    // With no saved file yet, the dialog's first folder comes from the playlist lister's current
    // drag-drop entry.
    recorder::answers()["C_PlaylistLister.DragDrop.Current.0"] = "C:\\Lists";
    std::filesystem::create_directories(folder.path() / "Lists");
    start_with(1, true);
    platform::push_dialog_answer({"C:\\Party.m3u", {}});
    ASSERT_TRUE(player().SavePlaylist("SavePlaylist", ""));
    auto shown = platform::take_shown_dialogs();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].initial_folder, "C:\\Lists");
    EXPECT_EQ(shown[0].file_name, "");
    // The caption takes the saved file's name without its extension.
    EXPECT_EQ(writes_to("BM_Playlist"), std::vector<std::string>{"BM_Playlist:SetText=Party"});

    // Once a file is saved, the next dialog starts in that file's folder with its name filled in;
    // cancelling it returns false and empties the property.
    platform::push_dialog_answer({std::nullopt, {}});
    EXPECT_FALSE(player().SavePlaylist("SavePlaylist", ""));
    shown = platform::take_shown_dialogs();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].initial_folder, "C:");
    EXPECT_EQ(shown[0].file_name, "Party.m3u");
    EXPECT_EQ(player().get("SavePlaylist"), "");
}

// The lister may stand on an entry that is no folder ("New"): the dialog then starts in the
// user's playlists folder rather than in a folder that is not there.
TEST_F(playlist_commands, save_starts_in_the_playlists_folder_when_the_lister_names_no_folder) {
    // The lister's entry does not exist under the test folder, so the PlaylistPath option gives
    // the starting folder instead.
    manager().set_value("Script.PY_Options.Option.PlaylistPath", "C:\\Playlist");
    recorder::answers()["C_PlaylistLister.DragDrop.Current.0"] = "C:\\p\\Playlist\\New";
    start_with(1, true);
    platform::push_dialog_answer({std::nullopt, {}});
    EXPECT_FALSE(player().SavePlaylist("SavePlaylist", ""));
    const auto shown = platform::take_shown_dialogs();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].initial_folder, "C:\\Playlist");
    // The dialog itself is asked to check for overwriting and to add m3u by default.
    EXPECT_TRUE(shown[0].ask_overwrite);
    EXPECT_EQ(shown[0].default_extension, "m3u");
}

// The dialog asks about the name chosen; when the extension added after it lands on another
// file that exists, that file is not replaced unasked.
TEST_F(playlist_commands, save_asks_before_the_added_extension_replaces_a_file) {
    std::filesystem::create_directories(folder.path() / "lists");
    folder.write("lists/party.m3u", "#EXTM3U\r\nkept.mp3\r\n");
    start_with(1, true);
    struct row {
        box_answer answer;
        bool saved;
    };
    // No comes first, so the file is still the old one and the list still modified when the Yes
    // row runs.
    for (const row r : {row{box_answer::no, false}, row{box_answer::yes, true}}) {
        SCOPED_TRACE(r.saved);
        platform::push_message_box_answer(r.answer);
        platform::push_dialog_answer({"C:\\lists\\party", {}});
        EXPECT_EQ(player().SavePlaylist("SavePlaylist", ""), r.saved);
        EXPECT_EQ(shown_boxes().size(), 1u) << "the question";
        // The old entry kept.mp3 disappears exactly when the save went ahead.
        EXPECT_EQ(read_file(folder.path() / "lists" / "party.m3u").find("kept.mp3") == std::string::npos, r.saved);
        EXPECT_EQ(player().get("SavePlaylist"), r.saved ? "C:\\lists\\party" : "");
        EXPECT_EQ(playlist_is_modified(), !r.saved);
    }
    // Nothing to ask when the chosen name is the file.
    current_playlist.modified = true;
    platform::push_dialog_answer({"C:\\lists\\party.m3u", {}});
    EXPECT_TRUE(player().SavePlaylist("SavePlaylist", ""));
    EXPECT_TRUE(shown_boxes().empty());
}

// The box names the file as the user finds it and the system's cause.
TEST_F(playlist_commands, a_save_that_cannot_be_written_counts_as_not_saved) {
    start_with(2, true);
    platform::push_message_box_answer(box_answer::yes);
    // The folder does not exist, so writing fails after Yes and the reset stops with the list
    // kept.
    platform::push_dialog_answer({"C:\\no such folder\\x.m3u", {}});
    command("ResetPlaylist", "true");
    const auto boxes = platform::take_shown_message_boxes();
    ASSERT_EQ(boxes.size(), 2u) << "the question, then the failure";
    // The path is shown as found on disk: the native test folder followed by the chosen name with
    // forward slashes.
    EXPECT_EQ(boxes[1].text, "The playlist could not be saved as " + (folder.path() / "no such folder/x.m3u").string() +
                                 ": No such file or directory.");
    EXPECT_EQ(player().get("SavePlaylist"), "");
    EXPECT_EQ(paths(), (std::vector<std::string>{"a0.mp3", "a1.mp3"}));
    EXPECT_TRUE(playlist_is_modified());
    // A failed save leaves no saved file recorded.
    EXPECT_EQ(current_playlist_path(), "");
}

// A working copy that cannot be written (its folder is a file here) is told with its full
// path and the system's cause.
TEST_F(playlist_commands, a_working_copy_that_cannot_be_written_is_told_with_its_path_and_cause) {
    // Naming the working copy below a plain file makes every write to it fail with the system's
    // "Not a directory".
    folder.write("blocker", "a file, not a folder");
    current_playlist.set_file_name("blocker\\temp.m3u");
    command("InfoAddToList", "C:\\a.mp3");
    // finish_saving reports the failed write of the working copy after the first add.
    ASSERT_FALSE(current_playlist.finish_saving());
    command("InfoAddToList", "C:\\b.mp3");
    const auto boxes = platform::take_shown_message_boxes();
    ASSERT_FALSE(boxes.empty());
    // Only the last box is checked: the second add must name the full working-copy path and the
    // cause.
    EXPECT_EQ(boxes.back().text, "The playlist could not be saved as " + (folder.path() / "blocker/temp.m3u").string() +
                                     ": Not a directory.");
}

TEST_F(playlist_commands, save_reloads_the_playlist_lister_only_while_it_is_live_and_enabled) {
    const std::string lister_reload = "C_PlaylistLister:Visible=reload.0";
    auto lister_reloads = [&] {
        auto w = writes_to("C_PlaylistLister");
        return std::count(w.begin(), w.end(), lister_reload);
    };
    start_with(1, true);
    // With a saved file recorded, the dialog's folder comes from it, so the lister is never asked.
    current_playlist_file = "C:\\old.m3u";  // no need to ask the lister for a folder
    platform::push_dialog_answer({"C:\\one", {}});
    player().SavePlaylist("SavePlaylist", "");
    // The first save ran while the lister did not exist, and it did not create it.
    EXPECT_EQ(manager().find_control("C_PlaylistLister"), nullptr);
    control* lister = manager().get_control("PlaylistLister", "C_PlaylistLister");
    // A disabled lister gets no reload; once enabled, the next save reloads it exactly once.
    lister->enabled = false;
    platform::push_dialog_answer({"C:\\two", {}});
    player().SavePlaylist("SavePlaylist", "");
    EXPECT_EQ(lister_reloads(), 0);
    lister->enabled = true;
    platform::push_dialog_answer({"C:\\three", {}});
    player().SavePlaylist("SavePlaylist", "");
    EXPECT_EQ(lister_reloads(), 1);
}

TEST_F(playlist_commands, the_caption_shows_the_playlist_name_without_extension) {
    // A name saved without an extension gives a caption of a single space, the same caption
    // clearing the list gives.
    const std::pair<const char*, const char*> rows[] = {{"C:\\Party.m3u", "Party"}, {"C:\\mix", " "}};
    start_with(1);
    for (const auto& [file, caption] : rows) {
        SCOPED_TRACE(file);
        writes().clear();
        ASSERT_TRUE(playlist_save_as(file));
        EXPECT_EQ(writes_to("BM_Playlist"), std::vector<std::string>{std::string("BM_Playlist:SetText=") + caption});
    }
    writes().clear();
    playlist_clear();
    EXPECT_EQ(writes_to("BM_Playlist"), std::vector<std::string>{"BM_Playlist:SetText= "});
}

// --- playing a playlist file ------------------------------------------------------------------

TEST_F(playlist_commands, a_playlist_file_replaces_the_working_copy_and_its_first_entry_plays) {
    start_with(2, true);
    // The list file uses bare LF line ends, and its entry is relative.
    folder.write("lists/other.m3u", "#EXTM3U\nx.mp3\n");
    player().play_playlist_file("C:/lists/other.m3u");
    // The list's entries are found below its own folder; the working copy names them in full.
    const std::string full = "#EXTM3U\r\n" + (folder.path() / "lists" / "x.mp3").string() + "\r\n";
    EXPECT_EQ(read_file(folder.path() / "temp.m3u"), full);
    EXPECT_EQ(writes_to("C_PlaylistFileLister").front(), reload);
    // ForceNextSong is left "false" and the list counts as modified.
    EXPECT_EQ(player().get("ForceNextSong"), "false");
    EXPECT_TRUE(playlist_is_modified());

    // A missing list file leaves the working copy as it was.
    player().play_playlist_file("C:/lists/missing.m3u");
    EXPECT_EQ(read_file(folder.path() / "temp.m3u"), full);
}

// --- adding chosen entries --------------------------------------------------------------------

class add_to_list : public playlist_commands {
protected:
    void answer(const std::string& source, const std::vector<std::string>& full_paths) {
        // Fills the count and one FullPath answer per index for the source control, which
        // AddToList reads to learn its items.
        recorder::answers()[source + ".DragDrop.Count"] = std::to_string(full_paths.size());
        for (std::size_t k = 0; k < full_paths.size(); ++k)
            recorder::answers()[source + ".DragDrop.FullPath." + std::to_string(k)] = full_paths[k];
    }
    void insert_at(const std::string& row) {
        // Sets the value the playlist lister's insertion row is read from.
        manager().set_value("PlaylistFileLister.C_PlaylistFileLister.InsertAt", row);
    }
};

// A drop on the playlist inserts at its insertion row; the "Add" button after the selected row
// of the playlist, or at its end: never at the top because of an old drop.
TEST_F(add_to_list, chosen_files_are_inserted_in_order_where_the_user_points) {
    struct row {
        const char* what;
        bool dropped;
        const char* insert_at;
        const char* selected;  // the playlist's selected row, "" for none
        std::vector<std::string> expected;
    };
    // A drop on row 4 goes before a4, a drop with no row goes to the top and a drop on row 40 goes
    // to the end; the Add rows go after selection 1, after the last row, or to the end when
    // nothing is selected, whatever the old InsertAt says.
    const row rows[] = {
        {"drop on row 4", true, "4", "", {"a0.mp3", "a1.mp3", "a2.mp3", "a3.mp3", "x", "y", "z", "a4.mp3", "a5.mp3"}},
        {"drop without row", true, "", "", {"x", "y", "z", "a0.mp3", "a1.mp3", "a2.mp3", "a3.mp3", "a4.mp3", "a5.mp3"}},
        {"drop below the end", true, "40", "", {"a0.mp3", "a1.mp3", "a2.mp3", "a3.mp3", "a4.mp3", "a5.mp3", "x", "y", "z"}},
        {"after the selected row", false, "0", "1", {"a0.mp3", "a1.mp3", "x", "y", "z", "a2.mp3", "a3.mp3", "a4.mp3", "a5.mp3"}},
        {"after the last row", false, "0", "5", {"a0.mp3", "a1.mp3", "a2.mp3", "a3.mp3", "a4.mp3", "a5.mp3", "x", "y", "z"}},
        {"nothing selected", false, "2", "", {"a0.mp3", "a1.mp3", "a2.mp3", "a3.mp3", "a4.mp3", "a5.mp3", "x", "y", "z"}},
    };
    answer("C_ExplorerLister", {"x", "y", "z"});
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        start_with(6);
        insert_at(r.insert_at);
        // An empty selected string means no selection: a count of 0 and a selection number of -1.
        const bool any = *r.selected != '\0';
        recorder::answers()["C_PlaylistFileLister.DragDrop.Count"] = any ? "1" : "0";
        recorder::answers()["C_PlaylistFileLister.DragDrop.SelectionNr.0"] = any ? r.selected : "-1";
        // The drag-drop control's source and target tell AddToList that a drop went from the
        // explorer lister onto the playlist lister.
        control* dnd = manager().get_control("DragDrop", "DND_Main");
        dnd->set_path("Source.Typ", "Probe");
        dnd->set_path("Source.Name", "C_ExplorerLister");
        dnd->set_path("Target.Typ", "PlaylistFileLister");
        dnd->set_path("Target.Name", "C_PlaylistFileLister");
        writes().clear();
        // The value names either the drag-drop control, for a drop, or the source lister, for the
        // Add button.
        command("AddToList", r.dropped ? "DND_Main" : "C_ExplorerLister");
        EXPECT_EQ(paths(), r.expected);
        EXPECT_TRUE(playlist_is_modified());
        ASSERT_FALSE(writes_to("C_PlaylistFileLister").empty());
        EXPECT_EQ(writes_to("C_PlaylistFileLister").back(), reload);
    }
}

TEST_F(add_to_list, cd_tracks_are_inserted_by_drive_title_and_number) {
    // The items keep their given order: track 7 first, then track 3.
    answer("C_ExplorerLister", {"E:\\Track07.cda", "E:\\Track03.cda"});
    for (auto [question, reply] : std::map<std::string, std::string>{{"MimeType.0", "audio/cdda"},
                                                                      {"Track.0", "7"},
                                                                      {"CDDBName.0", "Intro"},
                                                                      {"Drive.0", "E:"},
                                                                      {"MimeType.1", "audio/cdda"},
                                                                      {"Track.1", "3"},
                                                                      {"CDDBName.1", ""},
                                                                      {"Drive.1", ""}})
        recorder::answers()["C_ExplorerLister.DragDrop." + question] = reply;
    start_with(0);
    command("AddToList", "C_ExplorerLister");
    // Track 7 with CDDB name Intro on drive E: becomes "E:\(Intro)7", while track 3 with no name
    // and no drive is just "3".
    EXPECT_EQ(paths(), (std::vector<std::string>{"E:\\(Intro)7", "3"}));
}

TEST_F(add_to_list, archive_folders_add_the_mp3_and_wav_files_below_them) {
    // Only the .mp3 and .wav files below the folder, subfolders included and in any case, are
    // added; the .ogg is skipped.
    folder.write("arch/One.MP3", "");
    folder.write("arch/sub/two.wav", "");
    folder.write("arch/sub/three.ogg", "");
    answer("C_Archiv", {platform::from_native((folder.path() / "arch").string())});
    start_with(0);
    command("AddToList", "C_Archiv");
    ASSERT_EQ(paths().size(), 2u);
    // The order is left open because a folder listing has no fixed order.
    EXPECT_THAT(paths(), testing::UnorderedElementsAre(testing::EndsWith("One.MP3"), testing::EndsWith("two.wav")));
}

// Stands in for the progress dialog: "Open" and "Close" set progress_open as it does; the
// stop button is pressed when the bar reaches `stop_at`.
class progress_stand_in : public recorder {
public:
    progress_stand_in() {
        // bind routes writes of each property to its handler in place of the plain recording.
        bind("Open", &progress_stand_in::on_open);
        bind("Close", &progress_stand_in::on_close);
        bind("SetProgress", &progress_stand_in::on_step);
    }
    // A function-local static, so a test can set it before the control exists and every instance
    // reads the same value.
    static std::string& stop_at() {
        static std::string value;
        return value;
    }
    bool on_open(const std::string& property, const std::string& value) {
        progress_open = true;
        // on_write keeps the write in the shared log, as for any recorder.
        return on_write(property, value);
    }
    bool on_close(const std::string& property, const std::string& value) {
        progress_open = false;
        return on_write(property, value);
    }
    bool on_step(const std::string& property, const std::string& value) {
        on_write(property, value);
        // On reaching the chosen value, "true" is sent to whatever the SetStopFunction property
        // names, as pressing stop would; the step is recorded first, so the log shows it.
        if (value == stop_at()) send(get("SetStopFunction"), "true");
        return true;
    }
};

class big_add : public add_to_list {
protected:
    void SetUp() override {
        add_to_list::SetUp();
        // The progress control is loaded after the base set-up so the class override below applies
        // to it.
        load("(Progress\n(P_Progress\n.X = 0\n)\n)\n", "progress.db");
    }
    void TearDown() override {
        // progress_open is shared state; resetting it keeps a test that ends with the dialog open
        // from affecting the next.
        progress_open = false;
        add_to_list::TearDown();
    }
    class_override progress_class{"Progress", &make_control<progress_stand_in>};
    std::vector<std::string> progress_writes() {
        std::vector<std::string> out;
        for (const auto& w : writes())
            if (w.rfind("P_Progress:", 0) == 0) out.push_back(w);
        return out;
    }
};

// Many songs go in with one write of the working copy, under the progress dialog; a few
// without it.
TEST_F(big_add, many_songs_show_progress_and_go_in_together) {
    struct row {
        std::size_t songs;
        bool progress;
    };
    // Three songs stay below the point where the dialog appears, 250 are above it.
    for (const row r : {row{3, false}, row{250, true}}) {
        SCOPED_TRACE(r.songs);
        std::vector<std::string> songs;
        for (std::size_t i = 0; i < r.songs; ++i) songs.push_back("s" + std::to_string(i) + ".mp3");
        answer("C_ExplorerLister", songs);
        start_with(2);
        writes().clear();
        command("AddToList", "C_ExplorerLister");
        const auto now = paths();
        ASSERT_EQ(now.size(), r.songs + 2);
        // The last added song sits at index songs + 1 because two entries came first.
        EXPECT_EQ(now[r.songs + 1], "s" + std::to_string(r.songs - 1) + ".mp3");
        const auto steps = progress_writes();
        EXPECT_EQ(!steps.empty(), r.progress);
        EXPECT_FALSE(progress_open);
        if (!r.progress) continue;
        // The dialog is opened and closed with the player command's name as the value.
        EXPECT_THAT(steps, testing::Contains("P_Progress:Open=PC_PlayerCommand"));
        EXPECT_EQ(steps.back(), "P_Progress:Close=PC_PlayerCommand");
        const auto bar = std::count_if(steps.begin(), steps.end(),
                                       [](const std::string& w) { return w.rfind("P_Progress:SetProgress=", 0) == 0; });
        // The bar runs from 0 to 1000, so one step per percent gives at most 101 SetProgress
        // writes, 0 included.
        EXPECT_THAT(steps, testing::Contains("P_Progress:SetProgress=0")) << "the bar shows from the start";
        EXPECT_THAT(steps, testing::Contains("P_Progress:SetProgress=1000"));
        EXPECT_LE(bar, 101) << "a step may wait for a message: at most one per percent";
        EXPECT_EQ(writes_to("C_PlaylistFileLister").back(), reload);
    }
}

TEST_F(big_add, stop_ends_the_add) {
    std::vector<std::string> songs;
    for (int i = 0; i < 200; ++i) songs.push_back("s" + std::to_string(i) + ".mp3");
    answer("C_ExplorerLister", songs);
    start_with(0);
    // Stop is pressed at the very first step, SetProgress=0, before any song goes in.
    progress_stand_in::stop_at() = "0";  // the first step
    command("AddToList", "C_ExplorerLister");
    // Cleared so later tests never press stop.
    progress_stand_in::stop_at().clear();
    // A stopped add adds nothing, leaves the list unmodified and still closes the dialog.
    EXPECT_TRUE(paths().empty());
    EXPECT_FALSE(playlist_is_modified());
    EXPECT_FALSE(progress_open);
    EXPECT_EQ(progress_writes().back(), "P_Progress:Close=PC_PlayerCommand");
}

// A list file cannot hold a name with a line break (it would come back as other entries):
// whichever way it comes, it is refused with a box that names it, the line break shown, and
// the list saves every other song. A hand-over carries such a name as a "file:" URI.
TEST_F(add_to_list, a_name_with_a_line_break_is_refused_by_every_way_in_and_named_in_a_box) {
    class_override texts{"Texte", &make_control<control>};
    // The singular text fills %s with the name; the plural text also takes a count with %d.
    load(
        "(Texte\n(T_Texte\n.AddRefusedLineBreak.Text = %s cannot be added\n"
        ".AddRefusedLineBreaks.Text = %s and %d more cannot be added\n)\n)\n",
        "texts.db");
    // The hand-over form percent-encodes the line break as %0A in a file: URI.
    const std::string broken = "x\ny.mp3", broken_uri = "file://" + (folder.path() / "m").string() + "/x%0Ay.mp3";
    const std::string a = platform::from_native((folder.path() / "m" / "a.mp3").string());
    const std::string b = platform::from_native((folder.path() / "m" / "b.mp3").string());
    const std::string bad = platform::from_native((folder.path() / "m" / broken).string());
    folder.write("m/a.mp3", "");
    folder.write("m/b.mp3", "");
    folder.write("m/" + broken, "");
    struct row {
        const char* way;
        std::function<void()> add;
        std::size_t added;
    };
    const row rows[] = {
        {"add from the explorer",
         [&] {
             // The comma operator fills the answers first, then runs the command.
             answer("C_ExplorerLister", {a, bad, b}), command("AddToList", "C_ExplorerLister");
         },
         2},
        {"folder added whole",
         [&] {
             answer("C_Archiv", {platform::from_native((folder.path() / "m").string())});
             command("AddToList", "C_Archiv");
         },
         2},
        {"drop",
         [&] {
             procedure_state().drop_list = {a, bad, b};
             player().append_dropped_files();
         },
         2},
        {"hand-over of several", [&] { command("PlayShell", a + "\n" + broken_uri + "\n" + b); }, 2},
        {"hand-over of one", [&] { command("PlayShell", broken_uri); }, 0},
        {"script", [&] { command("InfoAddToList", bad); }, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.way);
        start_with(1);
        r.add();
        // One entry came from start_with, the rest are the songs the row added.
        ASSERT_EQ(paths().size(), 1 + r.added);
        for (const std::string& path : paths()) EXPECT_EQ(path.find('\n'), std::string::npos) << path;
        const auto boxes = platform::take_shown_message_boxes();
        ASSERT_EQ(boxes.size(), 1u);
        // The box shows the line break written as backslash-n, so the name stays on one line.
        EXPECT_EQ(boxes[0].text, (folder.path() / "m").string() + "/x\\ny.mp3 cannot be added");
        // The saved list holds every song the list shows.
        ASSERT_TRUE(current_playlist.finish_saving());
        std::vector<playlist_entry> saved;
        // Reading the saved file back must give as many entries as the list holds, which would not
        // hold if a name had split into extra lines.
        read_m3u_lines(read_file(folder.path() / "temp.m3u"), saved);
        EXPECT_EQ(saved.size(), 1 + r.added);
    }
}

TEST_F(add_to_list, nothing_happens_without_items) {
    start_with(1);
    answer("C_ExplorerLister", {"x"});
    // Allowing only C_Other refuses the explorer lister, so the first command adds nothing.
    player().set_path("DragDrop.AddToList.Allow", "C_Other");
    command("AddToList", "C_ExplorerLister");
    answer("C_Archiv", {platform::from_native((folder.path() / "empty").string())});
    std::filesystem::create_directories(folder.path() / "empty");
    player().set_path("DragDrop.AddToList.Allow", "all");
    // With every source allowed again, an empty archive folder still yields no items.
    command("AddToList", "C_Archiv");
    EXPECT_EQ(paths(), std::vector<std::string>{"a0.mp3"});
    EXPECT_FALSE(playlist_is_modified());
    // Neither refused add touches the list, its flag or the lister: not even a reload is written.
    EXPECT_TRUE(writes_to("C_PlaylistFileLister").empty());
}

}  // namespace
}  // namespace orvix::test

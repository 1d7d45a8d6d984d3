// The hub's option switches: visualisation, quick tips, always on top, languages, file-type
// links, archive size, clean-up, restart and the shuffled play order.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <thread>

#include "app/registry_key.h"
#include "app/single_instance.h"
#include "app/startup_chores.h"
#include "core/process_values.h"
#include "core/random_generator.h"
#include "framework/window_control.h"
#include "framework/window_map.h"
#include "models/playlist_document.h"
#include "platform/headless.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/window.h"
#include "tests/playback/player_fixture.h"

namespace orvix::test {
namespace {

namespace fs = std::filesystem;

// Replaces the Script, Bitmap, Animation and MultiBitmap classes with recorders, so the commands'
// writes to those controls land in writes(). TearDown puts back the process-wide switches that the
// tests change.
class player_options : public player_test {
protected:
    void SetUp() override {
        player_test::SetUp();
        install_application_links();
    }
    // Resets the shared globals and drains leftover message boxes before the base teardown, so
    // that one test's switches, program path or boxes do not carry over into the next test.
    void TearDown() override {
        application_links() = {};
        animations_on = true;
        quick_tips_on = true;
        program_path.clear();
        platform::take_shown_message_boxes();
        player_test::TearDown();
    }
    // The value that a trigger into the hub carried.
    void trigger_value(const std::string& value) { player().set_path("OnTrigger.Value", value); }

    // Each override lasts as long as the test object, so every control of that class created
    // during a test is a recorder.
    class_override scripts{"Script", &make_control<recorder>};
    class_override bitmaps{"Bitmap", &make_control<recorder>};
    class_override animations{"Animation", &make_control<recorder>};
    class_override volume{"MultiBitmap", &make_control<recorder>};
};

TEST_F(player_options, switch_animation_starts_the_visualisation_only_while_a_song_plays) {
    struct row {
        const char* value;
        bool playing;
        bool enabled;
        std::vector<std::string> writes;
    };
    // Case by case: "true" while playing enables the visualisation and writes start. "true" while
    // idle enables it and writes nothing. "false" writes stop even while playing. Capitalised
    // "True" counts as not true, so it disables and writes stop.
    const row rows[] = {
        {"true", true, true, {"A_WaveVisual:Visible=start"}},
        {"true", false, true, {}},
        {"false", true, false, {"A_WaveVisual:Visible=stop"}},
        {"True", false, false, {"A_WaveVisual:Visible=stop"}},
    };
    load("(Animation\n(A_WaveVisual\n.X = 0\n)\n)\n");
    // Creates the live A_WaveVisual control so that the command has a control to write Visible to.
    manager().get_control("Animation", "A_WaveVisual");
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.value) + (r.playing ? " playing" : " idle"));
        // Starts each row from the opposite state, so a passing check proves that the command
        // itself set the switch.
        animations_on = !r.enabled;
        now_playing().song_playing = r.playing;
        trigger_value(r.value);
        // Cleared after trigger_value so that only the command's own writes are compared with the
        // row.
        writes().clear();
        // The command's own value "x" plays no part; the table shows that the outcome follows the
        // trigger value set just before.
        command("SwitchAnimation", "x");
        EXPECT_EQ(animations_on, r.enabled);
        EXPECT_EQ(writes(), r.writes);
    }
}

TEST_F(player_options, quick_tips_stay_on_only_for_exactly_true) {
    // The match is exact and case-sensitive: capitalised, trailing-space and empty values all
    // switch the tips off.
    const std::pair<const char*, bool> rows[] = {{"true", true}, {"True", false}, {"true ", false}, {"", false}};
    for (const auto& [value, on] : rows) {
        SCOPED_TRACE(value);
        // Starts from the opposite value, so each row proves that the command wrote the switch.
        quick_tips_on = !on;
        trigger_value(value);
        command("SwitchQuickTips", "x");
        EXPECT_EQ(quick_tips_on, on);
    }
}

TEST_F(player_options, always_on_top_only_for_exactly_on) {
    // Resets the headless window state and the stored main handle, so the window created below is
    // the only native window in play.
    platform::headless::reset();
    main_window_handle = 0;
    load("(Window\n(W_MainScreen\n.Title = Ombrel ORVIX\n.Width = 50\n.Height = 40\n)\n)\n");
    Window* main = as_window(manager().get_control("Window", "W_MainScreen"));
    ASSERT_NE(main, nullptr);
    // Creating the window gives it a native handle, whose extended style the rows read back.
    main->set_visible("Visible", "create");
    player();
    // Lower-case "on" clears topmost, so the match is case-sensitive. The later "On" sets topmost
    // again, which shows the command sets the style from the value rather than toggling it.
    const std::pair<const char*, bool> rows[] = {{"On", true}, {"on", false}, {"On", true}, {"Off", false}};
    for (const auto& [value, topmost] : rows) {
        SCOPED_TRACE(value);
        command("SwitchAlwaysOnTop", value);
        // Masks the extended style with the topmost flag and compares the result with the row.
        EXPECT_EQ((platform::get_window_ex_style(main->native.handle) & platform::ws_ex::topmost) != 0, topmost);
    }
    // Drops the controls and the headless windows so that the native window does not outlive this
    // test.
    manager().reset();
    platform::headless::reset();
}

TEST_F(player_options, shutdown_removes_the_named_temporary_folder_and_file) {
    PlayerCommand& p = player();
    // With neither a temporary folder nor a temporary file named, the command returns without
    // touching the disk.
    command("Shutdown", "true");  // nothing named: nothing to do
    folder.write("scratch/deep/a.wav", "x");
    folder.write("left.tmp", "x");
    folder.write("keep.txt", "x");
    // The names are stored in Windows form, as the player keeps its paths.
    p.temp_folder = platform::from_native((folder.path() / "scratch").string());
    p.temp_file = platform::from_native((folder.path() / "left.tmp").string());
    // Removes the folder together with its nested subfolder and file, and removes the named file.
    // keep.txt surviving shows that nothing else in the parent folder is touched.
    command("Shutdown", "true");
    EXPECT_FALSE(fs::exists(folder.path() / "scratch"));
    EXPECT_FALSE(fs::exists(folder.path() / "left.tmp"));
    EXPECT_TRUE(fs::exists(folder.path() / "keep.txt"));

    folder.write("music/a.mp3", "x");
    p.temp_folder.clear();
    // Here the file name points at a folder; the check below shows the file removal leaves a
    // folder and its contents in place.
    p.temp_file = platform::from_native((folder.path() / "music").string());  // a file name only
    command("Shutdown", "true");
    EXPECT_TRUE(fs::exists(folder.path() / "music" / "a.mp3"));
}

// --- languages --------------------------------------------------------------------------------

class player_languages : public player_options {
protected:
    // Writes a text table for de, en and fr but help pages only for de and en, so fr lacks help.
    // It then loads the language names, the language button and the options script set to en.
    void SetUp() override {
        player_options::SetUp();
        for (std::string code : {"de", "en", "fr"}) folder.write("lang/texte." + code, "table " + code);
        folder.write("lang/ombrel.de.html", "help de");
        folder.write("lang/ombrel.en.html", "help en");
        load("(PlayerCommand\n(PC_PlayerCommand\n.Language.de = Deutsch\n.Language.en = English\n"
             ".Language.fr = Francais\n)\n)\n(Bitmap\n(BM_LANGUAGE_BUTTON_P\n.X = 0\n)\n)\n"
             "(Script\n(PY_Options\n.Option.Language = en\n)\n)\n");
        player();
        manager().get_control("Script", "PY_Options");
        manager().get_control("Bitmap", "BM_LANGUAGE_BUTTON_P");
        // Clears the writes made while creating the controls, so each test compares only its own
        // commands' writes.
        writes().clear();
    }
    // The language in force and the files that the next start reads.
    std::string files() {
        // Missing files read as empty, so "||" means that none of the three files was written.
        return read_file(folder.path() / "language") + "|" + read_file(folder.path() / "texte.txt") + "|" +
               read_file(folder.path() / "ombrel.html");
    }
    std::string current() { return player().current_language; }
};

TEST_F(player_languages, set_language_shows_the_text_and_writes_no_file) {
    // Only shows the mapped name on the button and redraws it; no file for the next start is
    // written.
    command("SetLanguage", "fr");
    EXPECT_EQ(current(), "fr");
    EXPECT_EQ(writes(), (std::vector<std::string>{"BM_LANGUAGE_BUTTON_P:SetText=Francais",
                                                  "BM_LANGUAGE_BUTTON_P:Visible=screenupdate"}));
    EXPECT_EQ(files(), "||");

    writes().clear();
    // An unknown code still becomes current and is added to the map with empty text. With no text
    // to show, the button gets no write.
    command("SetLanguage", "xx");  // unknown: chosen, added without a text, nothing shown
    EXPECT_EQ(current(), "xx");
    EXPECT_TRUE(writes().empty());
    ASSERT_EQ(player().language_map.count("xx"), 1u);
    EXPECT_EQ(player().language_map["xx"], "");
    // The map orders the codes as de, en, fr, xx. Stepping on from the last code, xx, wraps to the
    // first, de.
    command("NextLanguage", "true");  // moves on from the new code, round to the first
    EXPECT_EQ(current(), "de");
}

TEST_F(player_languages, next_and_previous_walk_the_codes_in_order_and_wrap_round) {
    struct row {
        const char* from;
        const char* command;
        const char* to;
    };
    // In map order de, en, fr: en goes forward to fr and back to de, fr goes forward and wraps to
    // de, and de goes back and wraps to fr.
    const row rows[] = {
        {"en", "NextLanguage", "fr"}, {"en", "PrevLanguage", "de"},
        {"fr", "NextLanguage", "de"}, {"de", "PrevLanguage", "fr"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.from) + " " + r.command);
        player().current_language = r.from;
        command(r.command, "true");
        EXPECT_EQ(current(), r.to);
    }
}

TEST_F(player_languages, a_step_copies_the_tables_for_the_next_start_and_tells_the_options) {
    struct row {
        const char* command;
        const char* files;
    };
    // Each step writes the code with CRLF to "language" and copies texte.<code> to texte.txt. It
    // also copies the help page when one exists; fr has none, so ombrel.html keeps the en help
    // from the step before.
    const row rows[] = {
        {"PrevLanguage", "de\r\n|table de|help de"},
        {"NextLanguage", "en\r\n|table en|help en"},
        {"NextLanguage", "fr\r\n|table fr|help en"},
    };
    // From en the steps reach de, then en again, then fr.
    player().current_language = "en";
    for (const auto& r : rows) {
        SCOPED_TRACE(r.files);
        writes().clear();
        command(r.command, "true");
        EXPECT_EQ(files(), r.files);
        // Each step also stores the new code in the options script, so both places agree.
        EXPECT_EQ(get_property("Script", "PY_Options", "Option.Language"), current());
        EXPECT_EQ(writes().size(), 2u);  // the button's text and its redraw
    }
}

TEST_F(player_languages, a_code_without_text_or_an_unknown_current_code_changes_nothing) {
    PlayerCommand& p = player();
    // Giving de empty text makes it a target the step refuses. PrevLanguage from en then stays on
    // en rather than moving past de to fr, though it still returns true.
    p.language_map["de"] = "";
    p.current_language = "en";
    // Run twice to show that a repeated step does not move on either.
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(p.PrevLanguage("PrevLanguage", "true"));
        EXPECT_EQ(current(), "en");
    }
    // A current code missing from the map makes both directions return false, with no writes and
    // no files.
    p.current_language = "it";
    EXPECT_FALSE(p.NextLanguage("NextLanguage", "true"));
    EXPECT_FALSE(p.PrevLanguage("PrevLanguage", "true"));
    EXPECT_EQ(current(), "it");
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(files(), "||");
}

// --- file-type links --------------------------------------------------------------------------

class player_register : public player_options {
protected:
    // Points XDG_CONFIG_HOME at the test folder and hides any ORVIX_CONFIG_HOME, so the emulated
    // registry is kept in the test folder (it appears as the orvix folder checked below). The own
    // value is saved for TearDown.
    void SetUp() override {
        player_options::SetUp();
        if (const char* own = std::getenv("ORVIX_CONFIG_HOME")) saved_config = own;
        unsetenv("ORVIX_CONFIG_HOME");
        setenv("XDG_CONFIG_HOME", folder.path().string().c_str(), 1);
        program_path = "C:\\opt\\orvix\\orvix";
    }
    void TearDown() override {
        unsetenv("XDG_CONFIG_HOME");
        // Puts back the caller's ORVIX_CONFIG_HOME, if it had one, before the base teardown.
        if (saved_config) setenv("ORVIX_CONFIG_HOME", saved_config->c_str(), 1);
        player_options::TearDown();
    }
    static std::string link(const std::string& ext) {
        registry_value v;
        return registry_key(platform::registry_root::classes_root).read(ext, "", v) ? v.text() : "<none>";
    }
    std::optional<std::string> saved_config;
};

TEST_F(player_register, links_and_unlinks_each_extension_by_its_option) {
    // One option of each kind: true, false, true and a value that is neither.
    load("(Script\n(PY_Options\n.Option.Toggle.LinkMP3 = true\n.Option.Toggle.LinkWAV = false\n"
         ".Option.Toggle.LinkCDA = true\n.Option.Toggle.LinkM3U = maybe\n)\n)\n");
    player();
    // The options script is only loaded, not yet created as a live control, so Register finds no
    // options and links nothing.
    command("Register", "true");  // no live options control: nothing happens
    EXPECT_EQ(link(".mp3"), "<none>");

    manager().get_control("Script", "PY_Options");
    command("Register", "true");
    EXPECT_TRUE(fs::exists(folder.path() / "orvix"));
    EXPECT_EQ(link(".mp3"), "ORVIX.File");
    // A false option gives .wav the value SoundRec; no earlier link is restored.
    EXPECT_EQ(link(".wav"), "SoundRec");  // unlinked, nothing kept from before
    EXPECT_EQ(link(".cda"), "ORVIX.File");
    // A value other than true or false leaves .m3u without any link.
    EXPECT_EQ(link(".m3u"), "<none>");
}

// --- archive size -----------------------------------------------------------------------------

class player_archive_size : public player_options {
protected:
    void SetUp() override {
        player_options::SetUp();
        const auto sized = [this](const std::string& name, std::uintmax_t bytes) {
            // resize_file makes the file sparse, so gigabyte sizes cost no disk space or time.
            fs::resize_file(folder.write(name, ""), bytes);  // sparse: big and quick
        };
        // Music totals 1.5 MiB plus 1 MiB (upper-case extension, in a subfolder) plus 3072 MiB.
        // The jpg and the .mp3.txt do not count because their final extension is not music.
        sized("a/one.mp3", 3 * mib / 2);
        sized("a/deep/two.WAV", mib);
        sized("a/cover.jpg", 50 * mib);
        sized("a/notes.mp3.txt", 50 * mib);
        // 3 GiB alone overflows a 32-bit byte count, so the total must be summed in a wider type.
        sized("b/big.mp3", 3 * 1024 * mib);  // beyond a 32-bit total
        load("(PlayerCommand\n(PC_PlayerCommand\n.Window = W_MainScreen\n.DragDrop.ArchivSize.Allow = all\n"
             ".DragDrop.ArchivSize.Attribute.Default = FullPath\n)\n)\n"
             "(Texte\n(T_Texte\n.ArchivSize.Type = Information\n.ArchivSize.Header = Archive\n"
             ".ArchivSize.Text = The archive holds %s.\n)\n)\n"
             "(Probe\n(C_Archiv\n.X = 0\n)\n(C_ArchivLister\n.X = 0\n)\n)\n"
             "(Window\n(W_MainScreen\n.X = 0\n)\n)\n");
        // Both sources answer the same drag data: two dropped items, the folders a and b, given by
        // full path.
        for (std::string source : {"C_Archiv", "C_ArchivLister"}) {
            recorder::answers()[source + ".DragDrop.Count"] = "2";
            recorder::answers()[source + ".DragDrop.FullPath.0"] =
                platform::from_native((folder.path() / "a").string());
            recorder::answers()[source + ".DragDrop.FullPath.1"] =
                platform::from_native((folder.path() / "b").string());
        }
        player();
        manager().get_control("Probe", "C_Archiv");
        manager().get_control("Probe", "C_ArchivLister");
        // Drains boxes raised during setup, so shown_text sees only the command's box.
        platform::take_shown_message_boxes();
    }
    static std::string shown_text() {
        auto boxes = platform::take_shown_message_boxes();
        // Returns "caption: text" when exactly one box was shown, and otherwise the box count, so
        // that a failure shows how many appeared.
        return boxes.size() == 1 ? boxes[0].caption + ": " + boxes[0].text : "boxes: " + std::to_string(boxes.size());
    }
    static constexpr std::uintmax_t mib = 1024 * 1024;
    class_override probes{"Probe", &make_control<recorder>};
    class_override texts{"Texte", &make_control<recorder>};
    class_override windows{"Window", &make_control<recorder>};
};

TEST_F(player_archive_size, counts_the_music_files_below_the_archive_folders_in_megabytes) {
    command("ArchivSize", "C_Archiv");
    // 1.5 + 1 + 3072 = 3074.5 MiB is shown as 3074, so the fraction is dropped.
    EXPECT_EQ(shown_text(), "Archive: The archive holds 3074 MB.");
}

TEST_F(player_archive_size, any_other_source_shows_zero) {
    command("ArchivSize", "C_ArchivLister");
    // C_ArchivLister carries the same two folders, yet nothing is counted, so only C_Archiv is
    // summed.
    EXPECT_EQ(shown_text(), "Archive: The archive holds 0 MB.");
}

// --- restart ----------------------------------------------------------------------------------

TEST_F(player_options, restart_frees_the_lock_starts_the_program_again_and_closes_the_main_window) {
    class_override windows{"Window", &make_control<recorder>};
    load("(Window\n(W_MainScreen\n.X = 0\n)\n)\n");
    // A stand-in program that notes its arguments beside itself.
    const fs::path program = folder.write("bin/orvix", "#!/bin/sh\necho \"$@\" > \"$0.started\"\n");
    // Without the execute bit the shell script could not be launched.
    fs::permissions(program, fs::perms::owner_exec, fs::perm_options::add);
    program_path = platform::from_native(program.string());
    // The test takes the single-instance lock, so it can check afterwards that Restart released
    // it.
    ASSERT_TRUE(acquire_single_instance("MutexORVIX_restart_test"));
    player();

    command("Restart", "true");
    EXPECT_FALSE(single_instance_mutex().held());
    // The engine is told "new" before the main window is closed.
    EXPECT_EQ(writes(), (std::vector<std::string>{"W_MainScreen:Engine=new", "W_MainScreen:Command=Close"}));
    const fs::path started = program.string() + ".started";
    // The program starts in its own process; this polls up to 500 times at 10 ms, about 5 seconds,
    // for its note.
    for (int i = 0; i < 500 && read_file(started).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The program was started with the single argument restart.
    EXPECT_EQ(read_file(started), "restart\n");
}

TEST_F(player_options, restart_closes_the_program_also_when_the_new_one_cannot_start) {
    class_override windows{"Window", &make_control<recorder>};
    load("(Window\n(W_MainScreen\n.X = 0\n)\n)\n");
    // Points the program path at a file that does not exist, so the start fails.
    program_path = platform::from_native((folder.path() / "missing").string());
    player();
    command("Restart", "true");
    // The main window is still closed as the last write even though the launch failed.
    EXPECT_EQ(writes().back(), "W_MainScreen:Command=Close");
}

// --- shuffle ----------------------------------------------------------------------------------

// A lister that holds 60 songs.
class counting_lister : public control {
public:
    counting_lister() { bind("Model", &counting_lister::Model); }
    // Answers 60 when asked for "Count" and empty for any other model query, so the player sees a
    // lister holding 60 songs.
    bool Model(const std::string&, const std::string& value) {
        set("Model", value == "Count" ? "60" : "");
        return true;
    }
};

// The playlist holds 40 songs.
class player_shuffle : public player_options {
protected:
    void SetUp() override {
        player_options::SetUp();
        // Fills entries 0 to 39 of the shared current playlist inside one edit scope.
        playlist_document::edit editing(current_playlist);
        for (int i = 0; i < 40; ++i) editing.entries()[i].path = "C:\\song" + std::to_string(i) + ".mp3";
        player();
    }
    void TearDown() override {
        // Empties the shared playlist so later tests start with none.
        playlist_document::edit(current_playlist).clear();
        player_options::TearDown();
    }
    // The positions' names and their values, in order.
    std::pair<std::vector<std::string>, std::vector<std::string>> shuffle_list() {
        std::pair<std::vector<std::string>, std::vector<std::string>> out;
        // A missing ShuffleList node leaves both vectors empty. Child names are the positions;
        // values are the song indexes.
        if (const data_node* list = player().entry->child("ShuffleList"))
            for (const auto& child : list->children()) {
                out.first.push_back(child->name);
                out.second.push_back(child->value);
            }
        return out;
    }
    static std::vector<std::string> numbers(int n) {
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i) out.push_back(std::to_string(i));
        return out;
    }
};

TEST_F(player_shuffle, each_build_replaces_the_list_with_a_permutation_of_its_size) {
    const std::pair<const char*, int> rows[] = {
        {"5", 5}, {"3", 3}, {"0", 0}, {"-4", 0}, {"songs", 0}, {"1", 1}, {" 12 songs", 12}, {"40", 40},
        {"2147483647", 40},  // never more positions than the playlist has songs
    };
    for (const auto& [value, n] : rows) {
        SCOPED_TRACE(value);
        // Each build replaces the previous list: after "5" a "3" leaves exactly three positions,
        // not five.
        command("BuildShuffle", value);
        auto [positions, values] = shuffle_list();
        EXPECT_EQ(positions, numbers(n));
        // Sorts numerically, because a string sort would put "10" before "2". Matching 0 to n-1
        // proves that each song index appears exactly once.
        std::sort(values.begin(), values.end(), [](const std::string& a, const std::string& b) {
            return std::stoi(a) < std::stoi(b);
        });
        EXPECT_EQ(values, numbers(n));
    }
}

TEST_F(player_shuffle, a_longer_list_that_plays_bounds_the_order_instead) {
    class_override listers{"SongLister", &make_control<counting_lister>};
    load("(SongLister\n(C_Songs\n.X = 0\n)\n)\n");
    manager().get_control("SongLister", "C_Songs");
    // The playing lister's model reports 60 songs, more than the playlist's 40, so it bounds the
    // order instead.
    player().set("PlayingLister", "C_Songs");
    command("BuildShuffle", "100000");
    EXPECT_EQ(shuffle_list().first, numbers(60));
    // With "-" as the playing lister, the playlist's 40 songs bound the order again.
    player().set("PlayingLister", "-");
    command("BuildShuffle", "100000");
    EXPECT_EQ(shuffle_list().first, numbers(40));
}

TEST_F(player_shuffle, the_order_is_drawn_from_the_program_generator) {
    // The command draws from the shared program generator, so reseeding it makes the order
    // repeatable.
    program_random().seed(20261214);
    command("BuildShuffle", "40");
    const auto first = shuffle_list().second;
    // Differing from 0 to 39 shows that the order was really shuffled, not left in sequence.
    EXPECT_NE(first, numbers(40));
    program_random().seed(20261214);
    command("BuildShuffle", "40");
    EXPECT_EQ(shuffle_list().second, first);  // same seed, same order
}

}  // namespace
}  // namespace orvix::test

// The hub's "Engine" life cycle and its lock switch.
#include <filesystem>

#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/user_folders.h"
#include "playback/lock_switch.h"
#include "tests/playback/player_fixture.h"

namespace orvix::test {
namespace {

// Tests how the player's "Engine" command handles new, load, save and delete, and how SwitchLock
// flips the lock button's bitmaps. Each test loads a small control database text, creates the
// player with player(), then drives commands and compares the recorded writes, with commands_only
// dropping the "Engine=new" line that every created control gets. The tree classes are built as
// tree_recorder, so each Goto also logs the two CDDB toggles in force at that moment. That lets
// the load test check that both toggles read false while a folder is reopened and that the saved
// values are back afterwards.
const std::string cddb_offline = "Script.PY_Options.Option.Toggle.CDDBOffline";
const std::string cddb_online = "Script.PY_Options.Option.Toggle.CDDBOnline";

// A tree that notes the CDDB options in force when it is sent to a folder.
class tree_recorder : public recorder {
public:
    tree_recorder() { bind("Goto", &tree_recorder::on_goto); }
    // The key argument is ignored. The toggles are read from the control_manager singleton at the
    // moment of the Goto, so a value changed only around the Goto shows up in the log line.
    bool on_goto(const std::string&, const std::string& value) {
        auto& m = control_manager::instance();
        log().push_back(name + ":Goto=" + value + " cddb=" + m.get_value(cddb_offline) + "/" +
                        m.get_value(cddb_online));
        return true;
    }
};

// The writes of a run without the "Engine" = "new" that every created control receives.
std::vector<std::string> commands_only(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const auto& line : lines)
        if (line.find(":Engine=new") == std::string::npos) out.push_back(line);
    return out;
}

class player_life_cycle : public player_test {
protected:
    // Controls of these classes are made as recorders, so their writes land in writes() for the
    // tests to compare.
    class_override explorer_tree{"ExplorerTree", &make_control<tree_recorder>};
    class_override archiv_tree{"ArchivTree", &make_control<tree_recorder>};
    class_override playlist_tree{"PlaylistTree", &make_control<tree_recorder>};
    class_override buttons{"Button", &make_control<recorder>};
    class_override button_bars{"ButtonBar", &make_control<recorder>};
    class_override listers{"ExplorerLister", &make_control<recorder>};
    class_override bars{"MultiBitmap", &make_control<recorder>};
    class_override scripts{"Script", &make_control<recorder>};
};

TEST_F(player_life_cycle, new_takes_the_languages_and_the_volume_and_fixes_the_sampling_rate) {
    load("(PlayerCommand\n(PC_PlayerCommand\n.Language.en = English\n.Language.de = Deutsch\n)\n)\n"
         "(MultiBitmap\n(MBM_Volume\n.X = 0\n)\n)\n");
    // Volume and variable 0 are set before the player exists. After creation the volume reaches
    // MBM_Volume as StepTo=37, and variable 0 reads 44100 whatever it held.
    SetVol(37);
    KomSetVar(0, 0);
    PlayerCommand& p = player();  // created: "Engine" = "new"
    // The map is keyed by the code after ".Language." and holds the display names.
    EXPECT_EQ(p.language_map, (std::map<std::string, std::string>{{"de", "Deutsch"}, {"en", "English"}}));
    EXPECT_EQ(commands_only(writes()), std::vector<std::string>{"MBM_Volume:StepTo=37"});
    EXPECT_EQ(GetVol(), 37);
    EXPECT_EQ(KomGetVar(0), 44100);

    // A second "new" clears ended_song_key. Any other Engine value still returns true.
    p.ended_song_key = "#7";
    EXPECT_TRUE(p.Engine("Engine", "new"));
    EXPECT_EQ(p.ended_song_key, "");
    EXPECT_TRUE(p.Engine("Engine", "anything"));
}

TEST_F(player_life_cycle, load_reopens_the_tree_and_folder_of_the_last_run_without_a_title_lookup) {
    struct row {
        const char* last;
        std::vector<std::string> writes;
    };
    const std::string held = " cddb=false/false";
    // LastListerPath is "<index>.<path>". Index 0, 1 or 2 picks the explorer, archive or playlist
    // tree, its button and the bar's Active value, and "CDROM:" is dropped from "d:\\". Without a
    // dot, or with "-", the lister is filled with "c:". Index 7 or an empty value writes nothing.
    const row rows[] = {
        {"1.c:\\music\\rock",
         {"C_Archiv:Goto=c:\\music\\rock" + held, "B_MusicFiles:State=Aktiv", "BBAR_Outlook:Active=1"}},
        {"0.CDROM:d:\\", {"C_Explorer:Goto=d:\\" + held, "B_Files:State=Aktiv", "BBAR_Outlook:Active=0"}},
        {"2.c:\\lists.x", {"C_Playlist:Goto=c:\\lists.x" + held, "B_Playlist:State=Aktiv", "BBAR_Outlook:Active=2"}},
        {"1.", {"B_MusicFiles:State=Aktiv", "BBAR_Outlook:Active=1"}},  // an empty Goto is no write
        {"1", {"C_ExplorerLister:Fill=c:"}},
        {"-", {"C_ExplorerLister:Fill=c:"}},
        {"7.c:\\music", {}},
        {"", {}},
    };
    load("(ExplorerTree\n(C_Explorer\n.X = 0\n)\n)\n(ArchivTree\n(C_Archiv\n.X = 0\n)\n)\n"
         "(PlaylistTree\n(C_Playlist\n.X = 0\n)\n)\n(ExplorerLister\n(C_ExplorerLister\n.X = 0\n)\n)\n"
         "(Button\n(B_Files\n.X = 0\n)\n(B_MusicFiles\n.X = 0\n)\n(B_Playlist\n.X = 0\n)\n)\n"
         "(ButtonBar\n(BBAR_Outlook\n.X = 0\n)\n)\n(Script\n(PY_Options\n.Option.Toggle.CDDBOffline = true\n"
         ".Option.Toggle.CDDBOnline = ask\n)\n)\n");
    player();
    for (const auto& r : rows) {
        SCOPED_TRACE(r.last);
        manager().set_value("Script.PY_Options.Option.LastListerPath", r.last);
        // Cleared each round so only this load's writes are compared.
        writes().clear();
        command("Engine", "load");
        EXPECT_EQ(commands_only(writes()), r.writes);
        EXPECT_EQ(manager().get_value(cddb_offline), "true");
        EXPECT_EQ(manager().get_value(cddb_online), "ask");
    }
}

TEST_F(player_life_cycle, a_first_load_opens_the_explorer_at_the_music_drive_and_a_saved_folder_wins) {
    // A skin without the trees' buttons and their bar: the trees alone are opened.
    load("(ExplorerTree\n(C_Explorer\n.X = 0\n)\n)\n(ArchivTree\n(C_Archiv\n.X = 0\n)\n)\n"
         "(Script\n(PY_Options\n.X = 0\n)\n)\n");
    platform::reset_drives();
    // The music folder is folder/Music. With no saved path, the explorer is expected to open at
    // "M:".
    platform::use_user_folders({folder.path().string(), "", "", (folder.path() / "Music").string(), "", ""}, false);
    player();
    for (const char* last : {"", "1.c:\\music"}) {
        SCOPED_TRACE(last);
        manager().set_value("Script.PY_Options.Option.LastListerPath", last);
        writes().clear();
        testing::internal::CaptureStdout();
        command("Engine", "load");
        // The skin has no buttons or bar for the trees, and the load must not report them as
        // missing database entries.
        EXPECT_EQ(testing::internal::GetCapturedStdout().find("cannot find control database entry"), std::string::npos);
        const auto w = commands_only(writes());
        ASSERT_EQ(w.size(), 1u);
        // Only the text before the first space is compared, which drops the cddb suffix.
        EXPECT_EQ(w[0].substr(0, w[0].find(' ')), *last ? "C_Archiv:Goto=c:\\music" : "C_Explorer:Goto=M:");
    }
    // Platform folders and drives are restored so later tests start from defaults.
    platform::stop_user_folders();
    platform::reset_drives();
}

TEST_F(player_life_cycle, delete_removes_the_editors_work_file_and_save_changes_nothing) {
    // decode.wav in the test folder stands for the editor's work file.
    folder.write("decode.wav", "RIFF");
    player();
    command("Engine", "save");
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "decode.wav"));
    command("Engine", "delete");
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "decode.wav"));
    // The file is already gone. This second call must simply complete.
    command("Engine", "delete");  // nothing left to delete: no harm
}

class player_lock : public player_test {
protected:
    void SetUp() override {
        player_test::SetUp();
        // lock_engaged is global, so it is reset on both sides of each test.
        lock_engaged = false;
    }
    void TearDown() override {
        lock_engaged = false;
        player_test::TearDown();
    }
    static std::vector<std::string> bitmaps(control& button) {
        // The order is active, roll-over, passive.
        return {button.get("Aktiv"), button.get("RollOver"), button.get("Passiv")};
    }
    class_override buttons{"Button", &make_control<recorder>};
};

TEST_F(player_lock, alternates_the_bitmaps_and_starts_locked_even_after_a_call_without_the_button) {
    PlayerCommand& p = player();
    // With no B_Lock loaded, the switch returns false, creates no button and leaves lock_engaged
    // false.
    EXPECT_FALSE(p.SwitchLock("SwitchLock", "true"));  // not created by the switch
    EXPECT_EQ(manager().find_control("B_Lock"), nullptr);
    EXPECT_FALSE(lock_engaged);

    // A second database adds B_Lock to the already running player.
    load("(Button\n(B_Lock\n.State = Passiv\n)\n)\n", "lock.db");
    control* button = manager().get_control("Button", "B_Lock");
    ASSERT_NE(button, nullptr);
    testing::internal::CaptureStdout();
    // The first call installs the Lock bitmaps and prints "lock". The next call installs the
    // UnLock ones and prints "unlock", leaving State and lock_engaged as they started.
    EXPECT_TRUE(p.SwitchLock("SwitchLock", "true"));
    EXPECT_EQ(bitmaps(*button), (std::vector<std::string>{"BM_Lock_A", "BM_Lock_R", "BM_Lock_P"}));
    EXPECT_TRUE(p.SwitchLock("SwitchLock", "true"));
    EXPECT_EQ(bitmaps(*button), (std::vector<std::string>{"BM_UnLock_A", "BM_UnLock_R", "BM_UnLock_P"}));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "lock\nunlock\n");
    EXPECT_EQ(button->get("State"), "Passiv");
    EXPECT_FALSE(lock_engaged);
}

}  // namespace
}  // namespace orvix::test

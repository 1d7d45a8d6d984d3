// The picture field and the choice of the archive and playlist folders.
#include <algorithm>
#include <filesystem>

#include "platform/dialogs.h"
#include "platform/paths.h"
#include "platform/user_folders.h"
#include "tests/playback/player_fixture.h"

namespace orvix::test {
namespace {

class pictures_test : public player_test {
protected:
    void SetUp() override {
        player_test::SetUp();
        // Lets the recorders log ArchivPath and WorkingPath writes as well as the properties they
        // already bind.
        recorder::bound().insert(recorder::bound().end(), {"ArchivPath", "WorkingPath"});
        load("(Bitmap\n(BM_FIELDANIMATOR\n.X = 0\n)\n)\n"
             "(Button\n(B_PicAdd\n.X = 0\n)\n(B_PASTE\n.X = 0\n)\n)\n"
             "(ArchivTree\n(C_Archiv\n.X = 0\n)\n)\n"
             "(PlaylistTree\n(C_Playlist\n.X = 0\n)\n)\n"
             "(Window\n(W_MainScreen\n.X = 0\n)\n)\n",
             "stand_ins.db");
        // Drains dialogs recorded during setup, so each test counts only its own.
        platform::take_shown_dialogs();
        // Drive C: is the test folder.
        platform::set_drive({"C:", platform::drive_kind::fixed, folder.path().string(), ""});
    }
    void TearDown() override {
        // Forgets the test drive and drains dialogs before the base teardown.
        platform::reset_drives();
        platform::take_shown_dialogs();
        player_test::TearDown();
    }
    std::vector<std::string> writes_to(const std::string& name) const {
        std::vector<std::string> out;
        for (const auto& w : writes())
            if (w.rfind(name + ":", 0) == 0 && w.rfind(name + ":Engine=", 0) != 0) out.push_back(w);
        return out;
    }
    // The Windows form of a path below the test folder.
    std::string windows_path(const std::string& relative) const {
        return platform::from_native((folder.path() / relative).string());
    }

    // Recorders for all five classes, so every control loaded above logs its writes.
    class_override classes_[5] = {{"Bitmap", &make_control<recorder>},
                                  {"Button", &make_control<recorder>},
                                  {"ArchivTree", &make_control<recorder>},
                                  {"PlaylistTree", &make_control<recorder>},
                                  {"Window", &make_control<recorder>}};
};

TEST_F(pictures_test, the_field_shows_the_names_of_the_listed_pictures) {
    // Only pieces closed by "|" are shown, so a trailing piece without one is dropped. Each shown
    // name follows the last "\" or "/", and the names are joined with ", ". A list with no closed
    // piece, "-" or empty shows "-".
    const std::pair<const char*, const char*> rows[] = {
        {"C:\\Pics\\a.bmp|D:\\b.bmp|", "a.bmp, b.bmp"},
        {"C:\\Pics\\a.bmp|", "a.bmp"},
        {"C:/Pics/a.bmp|x.bmp|C:\\c.bmp|tail", "a.bmp, x.bmp, c.bmp"},
        {"C:\\Pics\\a.bmp", "-"},
        {"-", "-"},
        {"", "-"},
    };
    PlayerCommand& p = player();
    for (const auto& [list, shown] : rows) {
        SCOPED_TRACE(list);
        // Clears the log before each call, so writes_to sees only that call's write.
        recorder::log().clear();
        EXPECT_TRUE(p.ShowPictureList("ShowPictureList", list));
        EXPECT_EQ(writes_to("BM_FIELDANIMATOR"), std::vector<std::string>{std::string("BM_FIELDANIMATOR:SetText=") + shown});
    }
    recorder::log().clear();
    // ResetPicture shows "-" whatever list it is given.
    command("ResetPicture", "C:\\x.bmp|");
    EXPECT_EQ(writes_to("BM_FIELDANIMATOR"), std::vector<std::string>{"BM_FIELDANIMATOR:SetText=-"});
}

TEST_F(pictures_test, a_chosen_picture_is_shown_alone) {
    PlayerCommand& p = player();
    // The answer mixes forward slashes with a doubled separator, yet only the file name is shown.
    platform::push_dialog_answer({"C:/Pics//new.bmp", {}});
    EXPECT_TRUE(p.AddPicture("AddPicture", ""));
    EXPECT_EQ(writes_to("BM_FIELDANIMATOR"), std::vector<std::string>{"BM_FIELDANIMATOR:SetText=new.bmp"});
    // A chosen picture sets the paste button passive and leaves the add button alone.
    EXPECT_EQ(writes_to("B_PASTE"), std::vector<std::string>{"B_PASTE:State=Passiv"});
    EXPECT_TRUE(writes_to("B_PicAdd").empty());
    const auto shown = platform::take_shown_dialogs();
    ASSERT_EQ(shown.size(), 1u);
    // One open-file dialog offering only bitmaps.
    EXPECT_EQ(shown[0].kind, platform::dialog_kind::open_file);
    ASSERT_EQ(shown[0].filters.size(), 1u);
    EXPECT_EQ(shown[0].filters[0].name, "Bitmap");
    EXPECT_EQ(shown[0].filters[0].pattern, "*.bmp");
}

TEST_F(pictures_test, a_cancelled_picture_choice_releases_its_button) {
    PlayerCommand& p = player();
    // No dialog answer is queued, so the choice counts as cancelled and AddPicture returns false.
    EXPECT_FALSE(p.AddPicture("AddPicture", ""));
    // Cancelling sets the add button passive and touches neither the field nor paste.
    EXPECT_EQ(writes_to("B_PicAdd"), std::vector<std::string>{"B_PicAdd:State=Passiv"});
    EXPECT_TRUE(writes_to("BM_FIELDANIMATOR").empty());
    EXPECT_TRUE(writes_to("B_PASTE").empty());
}

TEST_F(pictures_test, a_chosen_folder_and_its_new_folder_go_to_the_tree) {
    struct row {
        const char* command;
        const char* tree;
        bool new_exists;
    };
    // The archive row already has a New folder holding a file; the playlist row has none, so New
    // must be created.
    const row rows[] = {{"SetArchiv", "C_Archiv", true}, {"SetPlaylistArchiv", "C_Playlist", false}};
    player();
    for (const row& r : rows) {
        SCOPED_TRACE(r.command);
        const std::string relative = std::string("chosen_") + r.tree;
        std::filesystem::create_directories(folder.path() / relative);
        if (r.new_exists) folder.write(relative + "/New/keep.txt", "x");
        const std::string chosen = windows_path(relative);
        recorder::log().clear();
        platform::push_dialog_answer({chosen, {}});
        command(r.command, "true");
        // The tree gets the chosen folder and, as its working folder, the chosen folder plus
        // "\New", both in Windows form.
        EXPECT_EQ(writes_to(r.tree), (std::vector<std::string>{std::string(r.tree) + ":ArchivPath=" + chosen,
                                                              std::string(r.tree) + ":WorkingPath=" + chosen + "\\New"}));
        EXPECT_TRUE(std::filesystem::is_directory(folder.path() / relative / "New"));
        // An existing working folder is kept as it is.
        if (r.new_exists) {
            EXPECT_TRUE(std::filesystem::exists(folder.path() / relative / "New/keep.txt"));
        }
    }
    const auto shown = platform::take_shown_dialogs();
    // One folder dialog per command.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].kind, platform::dialog_kind::folder);
}

TEST_F(pictures_test, a_folder_without_room_for_new_gets_a_fallback_in_the_users_data_folder) {
    // A drive that is not there (a medium taken out) cannot take a "New" folder.
    platform::user_folders folders;
    folders.program = (folder.path() / "prog").string();
    folders.config = (folder.path() / "config").string();
    folders.data = (folder.path() / "data").string();
    folders.music = (folder.path() / "music").string();
    // Redirects the user folders into the test folder, so the fallback is made there.
    platform::use_user_folders(folders);
    PlayerCommand& p = player();
    // Q: is not a known drive, so no New folder can be made below the chosen path.
    platform::push_dialog_answer({"Q:\\Music", {}});
    EXPECT_TRUE(p.SetArchiv("SetArchiv", ""));
    // The redirect is dropped right after the call, before any check.
    platform::stop_user_folders();
    EXPECT_EQ(writes_to("C_Archiv"), (std::vector<std::string>{"C_Archiv:ArchivPath=Q:\\Music",
                                                               "C_Archiv:WorkingPath=" + windows_path("data/Ombrel")}));
    EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "data/Ombrel"));
}

TEST_F(pictures_test, a_cancelled_folder_choice_changes_nothing) {
    PlayerCommand& p = player();
    // With no answer queued, both choices return false and neither tree gets a write.
    EXPECT_FALSE(p.SetArchiv("SetArchiv", ""));
    EXPECT_FALSE(p.SetPlaylistArchiv("SetPlaylistArchiv", ""));
    EXPECT_TRUE(writes_to("C_Archiv").empty());
    EXPECT_TRUE(writes_to("C_Playlist").empty());
}

}  // namespace
}  // namespace orvix::test

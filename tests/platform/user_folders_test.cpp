/*
 * Checks how the platform layer places the program's Windows-style paths in per-user folders:
 * items the program writes inside its own folder go to the config, data, music, run or cache
 * folder below the user's home, while the skin and anything outside the program folder are read in
 * place. Before each fixture test, the drive table is reset and a user_folders set under a
 * temporary home is installed with use_user_folders; after it, both are undone, so each fixture
 * test starts from the same mapping. The remaining tests cover remaking the program's own folders,
 * reporting an unwritable settings folder once as a settings notice, the music folder as a drive
 * letter, taking over an earlier run's files, the XDG lookup and the display key.
 */
#include "platform/user_folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/display_choice.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/settings_trouble.h"
#include "tests/support/temp_folder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using orvix::test::read_file;
using orvix::test::temp_folder;

// Sets environment variables for one test and clears them after.
class environment {
public:
    // A null value unsets the variable, so a test can make sure it is absent; every name is
    // recorded either way.
    environment(std::initializer_list<std::pair<const char*, const char*>> values) {
        for (auto [name, value] : values) {
            names_.push_back(name);
            if (value) setenv(name, value, 1);
            else unsetenv(name);
        }
    }
    // Each recorded name is unset, including ones that had a value before the test; that earlier
    // value is not put back.
    ~environment() {
        for (const char* name : names_) unsetenv(name);
    }

private:
    // Holds the pointers as given, so the names must outlive the object; the callers pass string
    // literals.
    std::vector<const char*> names_;
};

class user_folders_mapping : public ::testing::Test {
protected:
    // Drives are reset before the folders are installed so the music folder finds M: free, which
    // the music drive test expects.
    void SetUp() override {
        reset_drives();
        // Aggregate order is program, config, data, music, run, cache; the program folder is a
        // fixed path, and the other five lie below the temporary home.
        folders = {"/opt/orvix", (home.path() / "config").string(), (home.path() / "data").string(),
                   (home.path() / "Music").string(), (home.path() / "run").string(),
                   (home.path() / "cache").string()};
        use_user_folders(folders);
    }
    // The mapping is stopped before the drives are reset, undoing SetUp in reverse order.
    void TearDown() override {
        stop_user_folders();
        reset_drives();
    }
    temp_folder home;
    user_folders folders;
};

TEST_F(user_folders_mapping, written_items_of_the_program_folder_land_below_the_users_folders) {
    const std::string h = home.path().string();
    // Example: "C:\opt\orvix\Archive\New\a.wav" loses its drive prefix and backslashes, lies below
    // the program folder /opt/orvix, and its Archive part is replaced by the music folder, giving
    // h/Music/New/a.wav; "C:\opt\orvixx\temp.m3u" shows the program folder must match as a whole
    // component.
    const struct { const char* in; std::string out; } rows[] = {
        {"config\\S_Main.pcd", h + "/config/config/S_Main.pcd"},
        {"config", h + "/config/config"},
        {"language", h + "/config/language"},
        {"Texte.TXT", h + "/config/texte.txt"},  // Windows names ignore case
        {"sound.txt", h + "/config/sound.txt"},
        {"temp.m3u", h + "/data/temp.m3u"},
        {"cddb.db", h + "/data/cddb.db"},
        {"records/a.rec", h + "/data/records/a.rec"},
        {"play", h + "/run/play"},
        {"uptmp", h + "/cache/uptmp"},
        {"C:\\opt\\orvix\\Archive\\New\\a.wav", h + "/Music/New/a.wav"},
        {"C:\\opt\\orvix\\Archive", h + "/Music"},
        {"/opt/orvix/Playlist/x.m3u", h + "/data/Playlist/x.m3u"},
        {"C:\\opt\\orvix\\temp.m3u", h + "/data/temp.m3u"},
        // The skin and everything outside the program folder are read in place.
        {"zundb.txt", "zundb.txt"},
        {"lang\\texte.de", "lang/texte.de"},
        {"C:\\opt\\orvix\\lang\\texte.de", "/opt/orvix/lang/texte.de"},
        {"C:\\opt\\orvixx\\temp.m3u", "/opt/orvixx/temp.m3u"},
        {"C:\\home\\ann\\config\\a.pcd", "/home/ann/config/a.pcd"},
        {"configs\\a", "configs/a"},
        {"", ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.in);
        EXPECT_EQ(to_native(r.in), r.out);
        // Mapping a second time must change nothing, because a mapped path lies outside the
        // program folder and is read in place.
        EXPECT_EQ(to_native(to_native(r.in)), r.out);  // a mapped path stays where it is
    }
}

// Our own folders, deleted while the program runs, are made again for the next write; any
// other folder is never made on a write's behalf.
TEST_F(user_folders_mapping, only_our_own_folders_are_made_again) {
    const std::string h = home.path().string();
    // Deleting the data folder makes the first case prove the folder is actually made again, not
    // just found.
    std::filesystem::remove_all(h + "/data");
    // Covers a nested folder below data, a folder below config and a trailing slash on the cache
    // path.
    for (const std::string& own : {h + "/data", h + "/data/Playlist", h + "/config/config", h + "/cache/"}) {
        SCOPED_TRACE(own);
        EXPECT_TRUE(remake_own_folder(own));
        EXPECT_TRUE(std::filesystem::is_directory(own));
    }
    // The music folder's subfolders are not made, nor a sibling sharing the "data" prefix, an
    // unrelated folder or the root.
    for (const std::string& other : {h + "/Music/New", h + "/datax", h + "/elsewhere", std::string("/")}) {
        SCOPED_TRACE(other);
        EXPECT_FALSE(remake_own_folder(other));
    }
    // A refused call must also leave no folder behind.
    EXPECT_FALSE(std::filesystem::exists(h + "/datax"));
    EXPECT_FALSE(std::filesystem::exists(h + "/Music/New"));
    // The playlist's working copy finds its folder again.
    std::filesystem::remove_all(h + "/data");
    // A write of a program-relative name goes through the mapping and makes the missing data
    // folder itself.
    EXPECT_TRUE(write_file("temp.m3u", "#EXTM3U\r\n"));
    EXPECT_TRUE(std::filesystem::exists(h + "/data/temp.m3u"));
}

// A settings folder that cannot be made (its parent is a file: mode bits would not stop root)
// is told once with the system's reason, at the start and not again for each failed write;
// other writes go on.
TEST_F(user_folders_mapping, an_unwritable_settings_folder_is_told_once) {
    // The mapping is stopped and old notices dropped so the changed folder set is installed fresh
    // and counted from zero.
    stop_user_folders();
    forget_settings_notices();
    home.write("plain", "a file");
    // Placing the config folder below a plain file makes its creation fail for any user, root
    // included.
    folders.config = (home.path() / "plain" / "orvix").string();
    use_user_folders(folders);
    for (const char* file : {"config\\S_Main.pcd", "language", "config\\B_Play.pcd"}) {
        SCOPED_TRACE(file);
        EXPECT_FALSE(write_file(file, "x\r\n"));
    }
    // The data folder is unaffected, so the write outside the settings folder still succeeds.
    EXPECT_TRUE(write_file("temp.m3u", "#EXTM3U\r\n"));
    auto notices = take_settings_notices();
    // Three failed writes and the start itself still yield exactly one notice.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].what, settings_notice::kind::unwritable);
    EXPECT_EQ(notices[0].place, folders.config);
    // The detail carries the system's message for the failed folder creation.
    EXPECT_EQ(notices[0].detail, "Not a directory");
    EXPECT_FALSE(write_file("config\\S_Main.pcd", "x\r\n"));
    // A later failure adds no notice.
    EXPECT_TRUE(take_settings_notices().empty());

    // Made, but a write in it fails: the first failed write tells it.
    stop_user_folders();
    forget_settings_notices();
    folders.config = (home.path() / "config").string();
    use_user_folders(folders);
    // The config folder exists, but a file sits where its config subfolder belongs, so the first
    // write there fails.
    home.write("config/config", "a file where the folder belongs");
    EXPECT_FALSE(write_file("config\\S_Main.pcd", "x\r\n"));
    EXPECT_FALSE(write_file("config\\B_Play.pcd", "x\r\n"));
    notices = take_settings_notices();
    // Only the first of the two failed writes produces a notice, and it names the config folder.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].place, folders.config);
    EXPECT_EQ(notices[0].detail, "Not a directory");
}

TEST_F(user_folders_mapping, the_music_folder_is_a_drive_of_its_own) {
    drive_entry music;
    // With the drive table empty, the music folder takes M: with the label "Music".
    ASSERT_TRUE(find_drive("M:", music));
    EXPECT_EQ(music.target, folders.music);
    EXPECT_EQ(music.label, "Music");
    // from_native maps a path in the music folder back to the drive letter with backslashes.
    EXPECT_EQ(from_native(folders.music + "/a.mp3"), "M:\\a.mp3");
    EXPECT_TRUE(folder_exists("M:\\"));
    EXPECT_EQ(music_drive(), "M:");
    // A letter taken by a configured drive leaves it the next free one.
    stop_user_folders();
    reset_drives();
    // With M taken by the loaded table, the music folder lands on E:, which that table leaves
    // free.
    ASSERT_TRUE(load_drives("M=cdrom,/dev/sr0;D=removable,/media/usb"));
    use_user_folders(folders);
    ASSERT_TRUE(find_drive("E:", music));
    EXPECT_EQ(music.target, folders.music);
    EXPECT_EQ(music_drive(), "E:");
    stop_user_folders();
    // Once the mapping is stopped, no drive is reported as music.
    EXPECT_EQ(music_drive(), "");
}

TEST_F(user_folders_mapping, an_earlier_runs_files_are_taken_over_once_without_replacing) {
    temp_folder program;
    program.write("config/S_Main.pcd", "old pcd");
    program.write("temp.m3u", "old list");
    program.write("language", "de\r\n");
    program.write("Archive/New/a.wav", "song");
    program.write("zundb.txt", "skin");
    // A past run's download must not be copied into the cache.
    program.write("uptmp", "1.0\r\n");  // a past run's download
    fs::create_directories(folders.config);
    // A language file the user already has must survive the takeover.
    std::ofstream(folders.config + "/language") << "en\r\n";
    folders.program = program.path().string();
    use_user_folders(folders);
    take_over_program_files();
    EXPECT_EQ(read_file(folders.config + "/config/S_Main.pcd"), "old pcd");
    EXPECT_EQ(read_file(folders.data + "/temp.m3u"), "old list");
    EXPECT_EQ(read_file(folders.music + "/New/a.wav"), "song");
    EXPECT_EQ(read_file(folders.config + "/language"), "en\r\n");  // the user's own stays
    // The skin is read in place and so is never copied.
    EXPECT_FALSE(fs::exists(folders.config + "/zundb.txt"));
    EXPECT_FALSE(fs::exists(folders.cache + "/uptmp"));
    // Once: what the user removes later does not come back.
    fs::remove(folders.data + "/temp.m3u");
    // The second takeover must not restore a file the user removed after the first.
    take_over_program_files();
    EXPECT_FALSE(fs::exists(folders.data + "/temp.m3u"));
}

TEST(user_folders, come_from_the_xdg_variables_and_the_users_music_folder) {
    temp_folder home;
    const std::string h = home.path().string();
    {
        // With HOME set and the three XDG variables removed, each folder falls back to its default
        // below HOME.
        environment env{{"HOME", h.c_str()},
                        {"XDG_CONFIG_HOME", nullptr},
                        {"XDG_DATA_HOME", nullptr},
                        {"XDG_CACHE_HOME", nullptr}};
        const user_folders f = find_user_folders("/opt/orvix");
        EXPECT_EQ(f.program, "/opt/orvix");
        EXPECT_EQ(f.config, h + "/.config/orvix");
        EXPECT_EQ(f.data, h + "/.local/share/orvix");
        EXPECT_EQ(f.cache, h + "/.cache/orvix");
        EXPECT_EQ(f.music, h + "/Music");
    }
    // The user-dirs.dirs file sits in the folder that becomes XDG_CONFIG_HOME below; its $HOME is
    // expanded, so the music folder becomes h/Musik.
    home.write("cfg/user-dirs.dirs", "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                     "XDG_MUSIC_DIR=\"$HOME/Musik\"\n");
    const std::string config = h + "/cfg", data = h + "/share", cache = h + "/tmpcache";
    // This environment stays until the end of the test.
    environment env{{"HOME", h.c_str()},
                    {"XDG_CONFIG_HOME", config.c_str()},
                    {"XDG_DATA_HOME", data.c_str()},
                    {"XDG_CACHE_HOME", cache.c_str()}};
    const user_folders f = find_user_folders("/opt/orvix");
    EXPECT_EQ(f.config, config + "/orvix");
    EXPECT_EQ(f.data, data + "/orvix");
    EXPECT_EQ(f.cache, cache + "/orvix");
    EXPECT_EQ(f.music, h + "/Musik");
}

TEST(display_key, one_per_display_and_apart_from_headless_runs) {
    // The screen number is dropped (":0.1" to ":0"), "unix:" counts as the local host, other host
    // names stay, ORVIX_DISPLAY=headless adds its own prefix, and with neither variable set the
    // key is empty.
    const struct { const char *display, *orvix_display, *key; } rows[] = {
        {":0", nullptr, ":0"},          {":0.1", nullptr, ":0"},
        {"unix:0", nullptr, ":0"},      {"localhost:10.0", nullptr, "localhost:10"},
        {":0", "headless", "headless:0"}, {nullptr, "headless", "headless"},
        {nullptr, nullptr, ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.display ? r.display : "(none)");
        // Each row sets both variables and unsets them when the iteration ends.
        environment env{{"DISPLAY", r.display}, {"ORVIX_DISPLAY", r.orvix_display}};
        EXPECT_EQ(display_key(), r.key);
    }
}

}  // namespace
}  // namespace platform

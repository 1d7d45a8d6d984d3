#include "app/desktop_link.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/program_output.h"
#include "tests/support/temp_folder.h"

namespace orvix {
namespace {

namespace fs = std::filesystem;
using test::read_file;

// A desktop of its own: home, XDG folders and no system-wide defaults; xdg-mime works on it
// as on a desktop without a known environment.
class desktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists("/usr/bin/xdg-mime")) GTEST_SKIP() << "no xdg-mime";
        const std::string h = home.path().string();
        for (auto [name, value] : {std::pair{"HOME", h}, {"XDG_CONFIG_HOME", h + "/config"},
                                   {"XDG_DATA_HOME", h + "/data"}, {"XDG_DATA_DIRS", h + "/system"},
                                   {"XDG_CONFIG_DIRS", h + "/system"}})
            setenv(name, value.c_str(), 1);
        for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
                                 "DISPLAY"})
            unsetenv(name);
        home.write("data/applications/other.desktop",
                   "[Desktop Entry]\nType=Application\nName=Other\nExec=other %f\nMimeType=audio/mpeg;\n");
        fs::create_directories(home.path() / "system");
        // xdg-mime takes only an entry whose program it finds.
        program = home.write("opt/orvix/orvix", "#!/bin/sh\n").string();
        fs::permissions(program, fs::perms::owner_all);
    }
    std::string default_for(const std::string& type) {
        std::string out;
        platform::run_program("xdg-mime", {"query", "default", type}, out);
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }
    fs::path entry() const { return home.path() / "data" / "applications" / "orvix.desktop"; }

    test::temp_folder home;
    std::string program;
};

TEST_F(desktop, linking_makes_orvix_the_default_and_unlinking_gives_the_old_one_back) {
    std::string out;
    ASSERT_EQ(platform::run_program("xdg-mime", {"default", "other.desktop", "audio/mpeg"}, out), 0);
    ASSERT_TRUE(link_desktop_type(".mp3", true, program));
    EXPECT_EQ(default_for("audio/mpeg"), "orvix.desktop");
    EXPECT_NE(read_file(entry()).find("Exec=" + program + " %F\n"), std::string::npos);
    EXPECT_NE(read_file(entry()).find("MimeType=audio/mpeg;"), std::string::npos);
    // Linked again at the next start: the remembered default stays the one before ORVIX.
    ASSERT_TRUE(link_desktop_type(".mp3", true, program));
    ASSERT_TRUE(link_desktop_type(".mp3", false, program));
    EXPECT_EQ(default_for("audio/mpeg"), "other.desktop");
    EXPECT_FALSE(fs::exists(entry()));  // nothing is linked any more
}

TEST_F(desktop, a_type_without_a_default_has_none_again_after_unlinking) {
    ASSERT_TRUE(link_desktop_type(".wav", true, program));
    ASSERT_TRUE(link_desktop_type(".m3u", true, program));
    EXPECT_EQ(default_for("audio/x-wav"), "orvix.desktop");
    EXPECT_EQ(default_for("audio/x-mpegurl"), "orvix.desktop");
    ASSERT_TRUE(link_desktop_type(".wav", false, program));
    EXPECT_EQ(default_for("audio/x-wav"), "");
    EXPECT_EQ(default_for("audio/x-mpegurl"), "orvix.desktop");
    EXPECT_EQ(read_file(entry()).find("audio/x-wav"), std::string::npos);  // serves the playlists only
    // Unlinking what was never linked leaves the desktop alone.
    const std::string before = default_for("audio/mpeg");
    ASSERT_TRUE(link_desktop_type(".mp3", false, program));
    EXPECT_EQ(default_for("audio/mpeg"), before);
}

// The old player is known from the desktop database only (a mimeinfo.cache, as desktops keep
// one): linking must still make ORVIX the answer of xdg-mime, and so of xdg-open.
TEST_F(desktop, linking_wins_over_the_desktop_database) {
    if (!fs::exists("/usr/bin/update-desktop-database")) GTEST_SKIP() << "no update-desktop-database";
    home.write("system/applications/player.desktop",
               "[Desktop Entry]\nType=Application\nName=Player\nExec=/bin/true %U\nMimeType=audio/mpeg;\n");
    fs::remove(home.path() / "data/applications/other.desktop");
    std::string out;
    ASSERT_EQ(platform::run_program("update-desktop-database", {(home.path() / "system/applications").string()}, out), 0);
    ASSERT_TRUE(fs::exists(home.path() / "system/applications/mimeinfo.cache"));
    ASSERT_EQ(default_for("audio/mpeg"), "player.desktop");
    ASSERT_TRUE(link_desktop_type(".mp3", true, program));
    EXPECT_EQ(default_for("audio/mpeg"), "orvix.desktop");
    ASSERT_TRUE(link_desktop_type(".mp3", false, program));
    EXPECT_EQ(default_for("audio/mpeg"), "player.desktop");
}

TEST_F(desktop, the_written_entry_is_valid) {
    if (!fs::exists("/usr/bin/desktop-file-validate")) GTEST_SKIP() << "no desktop-file-validate";
    ASSERT_TRUE(link_desktop_type(".mp3", true, program));
    ASSERT_TRUE(link_desktop_type(".m3u", true, program));
    std::string out;
    EXPECT_EQ(platform::run_program("desktop-file-validate", {entry().string()}, out), 0) << out;
    EXPECT_EQ(out, "");
}

TEST(desktop_entry, quotes_the_program_path_only_where_entries_require_it) {
    const struct { const char *path, *exec; } rows[] = {
        {"/usr/bin/orvix", "Exec=/usr/bin/orvix %F\n"},
        {"/opt/orvix-2.0/lib_x/orvix", "Exec=/opt/orvix-2.0/lib_x/orvix %F\n"},
        {"/x/50%/orvix", "Exec=/x/50%%/orvix %F\n"},
        {"/home/ann/my music/orvix", "Exec=\"/home/ann/my music/orvix\" %F\n"},
        {"/x/(a)/orvix", "Exec=\"/x/(a)/orvix\" %F\n"},
        {"/x/\"$`%\\/orvix", "Exec=\"/x/\\\\\"\\\\$\\\\`%%\\\\\\\\/orvix\" %F\n"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.path);
        EXPECT_NE(desktop_entry_text(r.path, {"audio/mpeg"}).find(r.exec), std::string::npos);
    }
    EXPECT_EQ(desktop_entry_text("/x/a\nExec=evil", {"audio/mpeg"}), "");
}

// Only types the desktop knows get an entry: no shared-mime-info type exists for CD tracks.
TEST(desktop_entry, media_types_of_the_linked_extensions) {
    const struct { const char *ext, *type; } rows[] = {
        {".mp3", "audio/mpeg"}, {".wav", "audio/x-wav"}, {".m3u", "audio/x-mpegurl"}, {".cda", ""}, {".ogg", ""},
    };
    for (const auto& r : rows) EXPECT_EQ(desktop_media_type(r.ext), r.type) << r.ext;
}

}  // namespace
}  // namespace orvix

// Persistent control values: ".pcd" files written at shutdown and read back on creation.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "framework/persistent_values.h"
#include "platform/settings_trouble.h"
#include "tests/framework/framework_fixture.h"

namespace orvix::test {
namespace {

using ::testing::HasSubstr;

const char* const persistent_db =
    "(Probe\n"
    "(B_Play\n.Persistent = true\n.State = off\n.Volume = 3\n"
    "(Persistent\n: State\n: Layout.Width\n: Empty\n: Volume\n)\n)\n"
    "(B_Off\n.Persistent = \n.State = x\n(Persistent\n: State\n)\n)\n"
    ")\n";

TEST_F(framework_test, delete_controls_writes_crlf_files_and_a_second_run_restores_them) {
    load(persistent_db);
    manager().set("Probe", "B_Play", "State", "on");
    manager().find_control("B_Play")->set_path("Layout.Width", "a=b.c");
    manager().set("Probe", "B_Off", "State", "y");
    calls().clear();
    manager().delete_controls();
    EXPECT_TRUE(manager().live_controls().empty());
    EXPECT_THAT(calls(), ::testing::ElementsAre("B_Off:Engine=delete", "B_Play:Engine=delete"));
    EXPECT_EQ(read_file(folder.path() / "config/B_Play.pcd"),
              "Probe.B_Play.State=on\r\nProbe.B_Play.Layout.Width=a=b.c\r\nProbe.B_Play.Volume=3\r\n");
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "config/B_Off.pcd"));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "config/B_Play.pcd.tmp"));

    // The next run: the database says "off", the file brings "on" back on creation.
    manager().reset();
    load(persistent_db);
    control* again = manager().get_control("Probe", "B_Play");
    EXPECT_EQ(again->get("State"), "on");
    EXPECT_EQ(again->get_path("Layout.Width"), "a=b.c");
}

// A settings file kept as a link (a dotfile manager's): the save at exit writes the file the
// link names and keeps its mode; the link stays, and the next run reads the values through it.
TEST_F(framework_test, the_save_at_exit_writes_through_a_linked_settings_file) {
    const auto dotfile = folder.write("dotfiles/B_Play.pcd", "Probe.B_Play.State=off\r\n");
    std::filesystem::permissions(dotfile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::filesystem::create_directories(folder.path() / "config");
    std::filesystem::create_symlink("../dotfiles/B_Play.pcd", folder.path() / "config/B_Play.pcd");
    load(persistent_db);
    manager().set("Probe", "B_Play", "State", "on");
    manager().delete_controls();
    EXPECT_TRUE(std::filesystem::is_symlink(folder.path() / "config/B_Play.pcd"));
    EXPECT_EQ(read_file(dotfile), "Probe.B_Play.State=on\r\nProbe.B_Play.Volume=3\r\n");
    EXPECT_EQ(std::filesystem::status(dotfile).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    manager().reset();
    load(persistent_db);
    EXPECT_EQ(manager().get_control("Probe", "B_Play")->get("State"), "on");
}

TEST_F(framework_test, a_value_holding_a_line_end_is_not_written) {
    load(persistent_db);
    control* c = manager().get_control("Probe", "B_Play");
    c->set("State", "two\nlines");
    ::testing::internal::CaptureStdout();
    save_persistent(*c->properties);
    EXPECT_THAT(::testing::internal::GetCapturedStdout(),
                HasSubstr("persistent value with a line end not saved : Probe.B_Play.State\n"));
    EXPECT_EQ(read_file(folder.path() / "config/B_Play.pcd"), "Probe.B_Play.Volume=3\r\n");
}

TEST_F(framework_test, pcd_lines_are_read_by_their_property_part) {
    load(persistent_db);
    folder.write("config/B_Play.pcd",
                 "Other.Control.Volume=7\r\n"  // another control's line applies here
                 "\r\n"
                 "Probe.B_Play.Unlisted=u\n");
    control* c = manager().get_control("Probe", "B_Play");
    EXPECT_EQ(c->get("Volume"), "7");
    EXPECT_EQ(c->get("State"), "off");
    EXPECT_EQ(c->get("Unlisted"), "");
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "config/B_Play.pcd.damaged"));
}

// A file with lines of another form is kept aside, not written over by the next save: the
// user is told once, and the values that could be read stay.
TEST_F(framework_test, a_damaged_pcd_file_is_kept_aside_told_once_and_its_readable_values_stay) {
    const std::string good = "Other.Control.Volume=7\r\n";
    const struct {
        const char* name;
        std::string content;
        const char* volume;  // as read
        const char* mended;  // the file put in its place; null: none
    } rows[] = {
        {"a line of another form", good + "Button.B_Play=skipped\r\n", "7", good.c_str()},
        {"no equals sign", good + "no equals sign\r\n", "7", good.c_str()},
        {"bytes that are no text", good + std::string("Probe.B_Play.Empty=\0\x01\r\n", 23), "7", good.c_str()},
        {"a last line cut short", good + "Probe.B_Play.State=lo", "7", good.c_str()},
        {"nothing readable", "no settings\r\n", "3", nullptr},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        manager().reset();
        platform::forget_settings_notices();
        std::filesystem::remove(folder.path() / "config/B_Play.pcd.damaged");
        folder.write("config/B_Play.pcd", r.content);
        load(persistent_db);
        control* c = manager().get_control("Probe", "B_Play");
        EXPECT_EQ(c->get("Volume"), r.volume);
        EXPECT_EQ(c->get("State"), "off");
        EXPECT_EQ(read_file(folder.path() / "config/B_Play.pcd.damaged"), r.content);
        if (r.mended) {
            EXPECT_EQ(read_file(folder.path() / "config/B_Play.pcd"), r.mended);
        } else {
            EXPECT_FALSE(std::filesystem::exists(folder.path() / "config/B_Play.pcd"));
        }
        load_all_pcd_files();  // read again: nothing more to tell
        const auto notices = platform::take_settings_notices();
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].what, platform::settings_notice::kind::damaged);
        EXPECT_EQ(notices[0].detail, notices[0].place + ".damaged");
        EXPECT_THAT(notices[0].place, ::testing::EndsWith("config/B_Play.pcd"));
        // The next save writes the control's file; the damaged one stays as it was.
        manager().delete_controls();
        EXPECT_EQ(read_file(folder.path() / "config/B_Play.pcd.damaged"), r.content);
    }
}

// A save with nothing to keep leaves no file, so that the next start has nothing to tell.
TEST_F(framework_test, a_save_with_nothing_to_keep_leaves_no_file) {
    load(persistent_db);
    control* c = manager().get_control("Probe", "B_Play");
    save_persistent(*c->properties);
    ASSERT_TRUE(std::filesystem::exists(folder.path() / "config/B_Play.pcd"));
    for (const char* property : {"State", "Volume"}) c->set(property, "");
    platform::forget_settings_notices();
    save_persistent(*c->properties);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "config/B_Play.pcd"));
    load_all_pcd_files();
    EXPECT_FALSE(platform::settings_notices_waiting());
}

// Earlier versions wrote a file of 0 bytes for a control with nothing to keep: it keeps nothing
// and is no damage.
TEST_F(framework_test, a_pcd_file_of_0_bytes_keeps_nothing_and_is_not_told) {
    folder.write("config/B_Play.pcd", "");
    platform::forget_settings_notices();
    load(persistent_db);
    control* c = manager().get_control("Probe", "B_Play");
    EXPECT_EQ(c->get("Volume"), "3");
    load_all_pcd_files();
    EXPECT_FALSE(platform::settings_notices_waiting());
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "config/B_Play.pcd.damaged"));
}

TEST_F(framework_test, start_up_load_puts_every_line_into_the_database) {
    folder.write("config/sub/x.pcd", "A.B.C.D=x=y\nA.B=skipped\n");
    folder.write("config/y.PCD", "E.F.G=1\n");
    folder.write("config/z.txt", "H.I.J=1\n");
    load_all_pcd_files();
    EXPECT_EQ(manager().get_value("A.B.C.D"), "x=y");
    EXPECT_EQ(manager().get_value("E.F.G"), "1");
    EXPECT_EQ(manager().get_value("H.I.J"), "");
}

TEST_F(framework_test, a_control_without_persistent_flag_reads_no_file) {
    load(persistent_db);
    folder.write("config/B_Off.pcd", "Probe.B_Off.State=file\n");
    EXPECT_EQ(manager().get_control("Probe", "B_Off")->get("State"), "x");
}

}  // namespace
}  // namespace orvix::test

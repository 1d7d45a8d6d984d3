/*
 * Tests a drive table that maps drive-letter paths to native paths and back. Each test starts from
 * reset_drives, which leaves C: mapped to "/" plus any drives named in ORVIX_DRIVES, and the
 * fixture adds D:, E: and f. Drive letters match without regard to case, the table stays in letter
 * order, and each name keeps the case it was given. Paths that no drive can express, such as UNC
 * paths or unknown letters, give an empty result.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace platform {
namespace {

class DriveTable : public ::testing::Test {
protected:
    // "f" without a colon is accepted and stored as "f:", in the case it was given.
    void SetUp() override {
        reset_drives();
        ASSERT_TRUE(set_drive({"D:", drive_kind::fixed, "/mnt/d", "DATA"}));
        ASSERT_TRUE(set_drive({"E:", drive_kind::cdrom, "/dev/sr0", ""}));
        ASSERT_TRUE(set_drive({"f", drive_kind::cdrom, "/tmp/simcd", ""}));
    }
    // Resetting afterwards keeps this fixture's drives from reaching other tests.
    void TearDown() override { reset_drives(); }
};

// Drive names in the table's own order.
std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const auto& d : drives()) out.push_back(d.name);
    return out;
}

TEST_F(DriveTable, ToNative) {
    const struct { const char* in; const char* out; } rows[] = {
        {"C:\\home\\ann\\Music\\a.mp3", "/home/ann/Music/a.mp3"},
        {"c:\\home\\", "/home/"},
        {"C:", "/"},
        {"C:\\", "/"},
        {"c:/home/ann", "/home/ann"},
        {"d:\\x\\y.mp3", "/mnt/d/x/y.mp3"},
        {"D:", "/mnt/d"},
        {"D:\\", "/mnt/d"},
        {"/home/ann/a.mp3", "/home/ann/a.mp3"},
        {"lang\\texte.de", "lang/texte.de"},
        {"\\home\\ann", "/home/ann"},
        {"\\\\server\\share", ""},
        {"//server/share", ""},
        {"Q:\\x", ""},
        {"e:\\Track01.cda", ""},
        {"F:\\Track01.wav", "/tmp/simcd/Track01.wav"},
        {"", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.in);
        // Either slash works as a separator. "d:\\x\\y.mp3" becomes D:'s target /mnt/d followed by
        // /x/y.mp3; "D:" or "D:\\" alone gives the target itself. UNC paths, unknown letters and
        // E:, whose target /dev/sr0 is a device, give "".
        EXPECT_EQ(to_native(row.in), row.out);
    }
}

TEST_F(DriveTable, FromNative) {
    const struct { const char* in; const char* out; } rows[] = {
        {"/home/ann/a.mp3", "C:\\home\\ann\\a.mp3"},
        {"/", "C:\\"},
        {"/mnt/d/x/y.mp3", "D:\\x\\y.mp3"},
        {"/mnt/d", "D:\\"},
        {"/mnt/dx/y", "C:\\mnt\\dx\\y"},
        {"/tmp/simcd/Track01.wav", "f:\\Track01.wav"},
        {"/dev/sr0", "C:\\dev\\sr0"},
        {"lang/texte.de", "lang\\texte.de"},
        // A "\\" in a native name is no separator: such a path stays native, on any drive.
        {"/home/ann/back\\slash.wav", "/home/ann/back\\slash.wav"},
        {"/mnt/d/a\\b/c.mp3", "/mnt/d/a\\b/c.mp3"},
        {"/home/\\", "/home/\\"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.in);
        EXPECT_EQ(from_native(row.in), row.out);
        // in_native_form is true exactly for the rows whose output equals their input; an absolute
        // path must come back unchanged through from_native and to_native.
        EXPECT_EQ(in_native_form(row.out), std::string(row.out) == row.in);
        if (row.in[0] == '/') {
            EXPECT_EQ(to_native(from_native(row.in)), row.in);
        }
    }
}

TEST_F(DriveTable, PathOutsideEveryDriveStaysNative) {
    // With C: moved to /home/ann, a path outside every target stays native, and a bare leading
    // backslash resolves under the new C:.
    ASSERT_TRUE(set_drive({"C:", drive_kind::fixed, "/home/ann", ""}));
    EXPECT_EQ(from_native("/home/ann/a.mp3"), "C:\\a.mp3");
    EXPECT_EQ(from_native("/etc/hosts"), "/etc/hosts");
    EXPECT_EQ(to_native("\\a.mp3"), "/home/ann/a.mp3");
}

TEST_F(DriveTable, LettersCompareWithoutCaseAndStayOrdered) {
    ASSERT_TRUE(set_drive({"z:", drive_kind::remote, "/net/z", ""}));
    // Setting "d" replaces D:, now removable with label STICK, and the new lower-case name shows
    // in the list; removing Z: succeeds once and then reports false.
    ASSERT_TRUE(set_drive({"d", drive_kind::removable, "/media/usb", "STICK"}));
    EXPECT_EQ(names(), (std::vector<std::string>{"C:", "d:", "E:", "f:", "z:"}));
    drive_entry d;
    ASSERT_TRUE(find_drive("D:\\music", d));
    EXPECT_EQ(d.kind, drive_kind::removable);
    EXPECT_EQ(volume_label("D:"), "STICK");
    EXPECT_EQ(volume_label("c:"), "");
    EXPECT_EQ(volume_label("q:"), "");
    EXPECT_TRUE(remove_drive("Z:"));
    EXPECT_FALSE(remove_drive("z:"));
}

TEST_F(DriveTable, RejectsBadEntries) {
    // A non-letter, two letters with no colon, an empty name or an empty target are each refused
    // and leave the table unchanged.
    EXPECT_FALSE(set_drive({"1:", drive_kind::fixed, "/x", ""}));
    EXPECT_FALSE(set_drive({"CD", drive_kind::fixed, "/x", ""}));
    EXPECT_FALSE(set_drive({"", drive_kind::fixed, "/x", ""}));
    EXPECT_FALSE(set_drive({"G:", drive_kind::fixed, "", ""}));
    EXPECT_EQ(names(), (std::vector<std::string>{"C:", "D:", "E:", "f:"}));
}

TEST_F(DriveTable, LoadsConfigurationText) {
    reset_drives();
    // Entries are separated by ';' or a line end; an entry is letter=kind,target with an optional
    // label after the last comma, so "/a,b,LABEL" gives target "/a,b". The unknown kind floppy, H
    // with no target and the empty entry are skipped, and the call returns false while the valid
    // entries stay.
    EXPECT_FALSE(load_drives("D=cdrom,/dev/sr1;e=removable,/media/usb,STICK\n"
                             "X=floppy,/x\r\nG=fixed,/a,b,LABEL;;H=remote\n"));
    EXPECT_EQ(names(), (std::vector<std::string>{"C:", "D:", "e:", "G:"}));
    drive_entry e;
    ASSERT_TRUE(find_drive("d:", e));
    EXPECT_EQ(e.kind, drive_kind::cdrom);
    EXPECT_EQ(e.target, "/dev/sr1");
    ASSERT_TRUE(find_drive("G:", e));
    EXPECT_EQ(e.target, "/a,b");
    EXPECT_EQ(e.label, "LABEL");
    EXPECT_EQ(volume_label("E:"), "STICK");
}

TEST_F(DriveTable, ReadsTheEnvironment) {
    // reset_drives reads ORVIX_DRIVES at the time it is called, so M: stays after the variable is
    // unset, and only the next reset drops it.
    setenv("ORVIX_DRIVES", "M=remote,/net/music,NAS", 1);
    reset_drives();
    unsetenv("ORVIX_DRIVES");
    EXPECT_EQ(names(), (std::vector<std::string>{"C:", "M:"}));
    EXPECT_EQ(to_native("m:\\a.mp3"), "/net/music/a.mp3");
    reset_drives();
    EXPECT_EQ(names(), (std::vector<std::string>{"C:"}));
}

}  // namespace
}  // namespace platform

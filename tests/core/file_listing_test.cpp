/*
 * Checks how directory listings are built, ordered and named, and how folder and file names are
 * joined into paths. The fixture maps drive "T:" onto a temporary folder through the platform
 * drive table, so listings of "T:\..." read real files there. The CD tests map "d:" onto a folder
 * that holds a text table of tracks. Sorting is compared with file_entry_less over seeded random
 * titles made to be hard to order, and path_joiner is compared with normalize_path applied to the
 * whole joined text.
 */
#include "core/file_listing.h"

#include "core/path_utils.h"
#include "platform/paths.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>

namespace orvix {
namespace {

namespace fs = std::filesystem;

// Lists the entries' names in listing order so they can be compared with an expected order.
std::vector<std::string> names_of(const file_listing& l) {
    std::vector<std::string> out;
    for (const auto& e : l.entries) out.push_back(e.name);
    return out;
}

// Builds an entry from one text, used in three of its text fields with the third field left empty,
// plus the given kind.
file_entry titled(const std::string& title, int kind = kind_file) { return {title, title, "", title, kind}; }

TEST(FileEntryLess, Order) {
    // Each row gives less(a,b) and less(b,a); when both are false the two rank equal, as "AB" and
    // "ab" do. Case is ignored, so "ab" comes before "ABC" as its prefix, and a folder comes
    // before any file whatever its title. The "_" row works out as '_' (0x5F) ranking above 'A' to
    // 'Z' (0x41 to 0x5A) once letters are upper-cased, so "_" follows "a".
    const struct { file_entry a, b; bool less, greater; } rows[] = {
        {titled("ab"), titled("ABC"), true, false},
        {titled("AB"), titled("ab"), false, false},
        {titled("\xE9t\xE9"), titled("A"), true, false},  // bytes from 0x80 sort first
        {titled("z", kind_folder), titled("a"), true, false},
        {titled("a", kind_folder), titled("B", kind_folder), true, false},
        {titled("d:", kind_cdrom_drive), titled("C:", kind_fixed_drive), false, true},
        {titled("_"), titled("a"), false, true},  // "_" is above "A" once upper-cased
    };
    // Checking both directions also catches a comparison that ranks each entry below the other.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.a.title + " / " + row.b.title);
        EXPECT_EQ(file_entry_less(row.a, row.b), row.less);
        EXPECT_EQ(file_entry_less(row.b, row.a), row.greater);
    }
}

// Titles that the listing's sort finds hard: alike for 8, 14 or 16 characters and more (about
// where its keys end), prefixes of each other, in both cases, with bytes from 0x80 (0x80 itself
// flips to the key's end mark) and with dots.
std::vector<std::string> hard_titles(std::size_t count) {
    const char letters[] = {'a', 'A', 'b', '_', '.', ' ', '\x7f', '\x80', '\xE9'};
    const std::string stems[] = {"", "Artist -", "Artist - Album", "Artist - Album -"};
    // The fixed seed gives the same titles on every run, so a failing order can be reproduced.
    std::mt19937 random(43);
    std::uniform_int_distribution<std::size_t> letter(0, std::size(letters) - 1), stem(0, std::size(stems) - 1),
        length(0, 4);
    std::vector<std::string> titles;
    for (std::size_t i = 0; i < count; ++i) {
        std::string title = stems[stem(random)];
        // Each title is one of four stems plus 0 to 4 random characters. The stems are 0, 8, 14
        // and 16 characters long, so many titles agree up to exactly those lengths, and some
        // repeat.
        for (std::size_t n = length(random); n > 0; --n) title += letters[letter(random)];
        titles.push_back(title);
    }
    return titles;
}

TEST(SortFileEntries, OrdersAsFileEntryLess) {
    std::vector<file_entry> entries;
    for (const std::string& title : hard_titles(4000))
        entries.push_back(titled(title, entries.size() % 3 ? kind_file : kind_folder));
    sort_file_entries(entries);
    EXPECT_EQ(entries.size(), 4000u);
    // The 4000 entries must come out in the order that file_entry_less defines.
    EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end(), file_entry_less));
}

TEST(PathJoiner, SameAsCleaningTheWholePath) {
    const char* folders[] = {"", "/", "c:", "c:/", "c:/music", "//server/share", "a?b", "x", "/home/a\\b"};
    const char* names[] = {"a.mp3", "", "q?<>|\"*.mp3"};
    for (const char* folder : folders) {
        // One joiner per folder is reused for every name, so any state it keeps must not affect
        // the result of the next join.
        path_joiner join(folder);
        for (const char* name : names) {
            SCOPED_TRACE(std::string(folder) + " + " + name);
            // This includes the empty name and the name that holds "?<>|\"*".
            EXPECT_EQ(join(name), normalize_path(std::string(folder) + "/" + name));
        }
    }
}

// A native name holding "\\" is no path of folders: joined to a folder that maps to a native
// one, it gives the native path, which keeps the name; elsewhere it is cleaned as before.
TEST(PathJoiner, ANativeNameWithABackslashKeepsIt) {
    const struct {
        const char* folder;
        const char* name;
        const char* path;
    } rows[] = {
        {"c:/music", "back\\slash.wav", "/music/back\\slash.wav"},
        {"c:/", "\\lead", "/\\lead"},
        {"c:", "trail\\", "/trail\\"},
        {"/home/a\\b", "c\\d.mp3", "/home/a\\b/c\\d.mp3"},
        {"x", "mid\\\\dle", "x\\mid\\dle"},
        {"//server/share", "mid\\dle", "\\\\server\\share\\mid\\dle"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.folder) + " + " + row.name);
        // "c:/music" with "back\\slash.wav" gives "/music/back\\slash.wav": the drive maps to a
        // native folder and the backslash stays in the name. "x" maps to nothing, so "mid\\\\dle"
        // is cleaned to "x\\mid\\dle", with the doubled backslash collapsed to one.
        EXPECT_EQ(path_joiner(row.folder)(row.name), row.path);
    }
}

class Listing : public ::testing::Test {
protected:
    void SetUp() override {
        // "T:" becomes a fixed drive on the temporary folder, so the listings below reach real
        // files.
        ASSERT_TRUE(platform::set_drive({"T:", platform::drive_kind::fixed, dir.path().string(), ""}));
    }
    // Restores the default table, so later tests do not see "T:" or any drives loaded here.
    void TearDown() override { platform::reset_drives(); }

    orvix::test::temp_folder dir;
};

TEST_F(Listing, DrivesInTableOrderWithKinds) {
    platform::reset_drives();
    ASSERT_TRUE(platform::load_drives("a=removable,/media/floppy;d=cdrom,/dev/sr0;N=remote,/net;"
                                      "R=other,/ram;U=removable,/media/usb"));
    file_listing l;
    // A new listing starts with its cursor at 0 and already holds the drives.
    EXPECT_EQ(l.cursor, 0u);
    // "C:" comes first although the loaded text does not name it, "a" is left out, and the rest
    // follow in table order.
    EXPECT_EQ(names_of(l), (std::vector<std::string>{"C:", "d:", "N:", "R:", "U:"}));
    const int kinds[] = {kind_fixed_drive, kind_cdrom_drive, kind_remote_drive, kind_other_drive,
                         kind_removable_drive};
    for (std::size_t i = 0; i < l.entries.size(); ++i) {
        const auto& e = l.entries[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(e.kind, kinds[i]);
        EXPECT_EQ(e.title, e.name);
        EXPECT_EQ(e.full_path, e.name);
        EXPECT_EQ(e.extension, "");
    }
    // Reloaded with an upper-case "A", the floppy entry is listed and comes first.
    platform::load_drives("A=removable,/media/floppy");
    l.list_drives();
    EXPECT_EQ(l.entries[0].name, "A:");  // only a lower-case "a:" is left out
}

// A native name holding "\\" is listed as it is, under a path that finds it: a file, and the
// items of a folder so named; the search for songs finds them by the same paths.
TEST_F(Listing, ANativeNameWithABackslashIsListedAndFoundAsItIs) {
    // These names hold a real backslash in the native folder, and "a\\b" is a folder.
    dir.write("music/back\\slash.wav", "");
    dir.write("music/a\\b/c.wav", "");
    const std::string music = (dir.path() / "music").string();
    file_listing l;
    l.list_directory("T:\\music");
    ASSERT_EQ(names_of(l), (std::vector<std::string>{"a\\b", "back\\slash.wav"}));
    // These full paths are native paths under the temporary folder, not "T:\\" paths like those of
    // plain names.
    EXPECT_EQ(l.entries[0].full_path, music + "/a\\b");
    EXPECT_EQ(l.entries[1].full_path, music + "/back\\slash.wav");
    // Only the final ".wav" is removed from the title.
    EXPECT_EQ(l.entries[1].title, "back\\slash");
    EXPECT_TRUE(fs::is_regular_file(platform::to_native(l.entries[1].full_path)));
    // Listing again by such a full path reaches the items inside that folder.
    l.list_directory(l.entries[0].full_path);
    ASSERT_EQ(names_of(l), (std::vector<std::string>{"c.wav"}));
    EXPECT_EQ(l.entries[0].full_path, music + "/a\\b/c.wav");
    std::vector<std::string> found;
    find_files("T:\\music", 0, "wav", found, nullptr);
    // The search returns the same native paths, with "a\\b/c.wav" before "back\\slash.wav".
    EXPECT_EQ(found, (std::vector<std::string>{music + "/a\\b/c.wav", music + "/back\\slash.wav"}));
}

TEST_F(Listing, FolderThroughTheDriveTable) {
    dir.write("music/b.mp3", "");
    dir.write("music/A.mp3", "");
    dir.write("music/Zeta/x", "");
    dir.write("music/alpha/x", "");
    file_listing l;
    l.cursor = 2;
    l.list_directory("T:/music/");
    // A cursor set before listing keeps its value: list_directory leaves it unchanged.
    EXPECT_EQ(l.cursor, 2u);
    // Folders come first, "alpha" before "Zeta" because case is ignored, then the files.
    EXPECT_EQ(names_of(l), (std::vector<std::string>{"alpha", "Zeta", "A.mp3", "b.mp3"}));
    const auto& folder = l.entries[0];
    EXPECT_EQ(folder.title, "alpha");
    EXPECT_EQ(folder.extension, "<dir>");
    // The trailing and forward slashes of "T:/music/" become backslashes under the drive name.
    EXPECT_EQ(folder.full_path, "T:\\music\\alpha");
    EXPECT_EQ(folder.kind, kind_folder);
    const auto& file = l.entries[2];
    EXPECT_EQ(file.title, "A");
    EXPECT_EQ(file.extension, "mp3");
    EXPECT_EQ(file.full_path, "T:\\music\\A.mp3");
    EXPECT_EQ(file.kind, kind_file);

    file_listing other;
    other.list_directory("T:\\music");
    ASSERT_EQ(other.entries.size(), l.entries.size());
    for (std::size_t i = 0; i < l.entries.size(); ++i)
        EXPECT_EQ(other.entries[i].full_path, l.entries[i].full_path);
}

TEST_F(Listing, ALongFolderInOrder) {
    std::set<std::string> names;
    // Names alternate between ".mp3" and ".WAV" according to the set's size, and the set drops
    // repeated titles.
    for (const std::string& title : hard_titles(600)) names.insert(title + (names.size() % 2 ? ".mp3" : ".WAV"));
    names.erase(".mp3");
    // The empty stem with no added letters yields a name that is only an extension; both such
    // names are removed.
    names.erase(".WAV");
    for (const std::string& name : names) dir.write("long/" + name, "");
    dir.write("long/Zz folder/x", "");
    file_listing l;
    l.list_directory("T:\\long");
    ASSERT_EQ(l.entries.size(), names.size() + 1);
    // "Zz folder" would sort after every file by title, but it comes first because it is a folder.
    EXPECT_EQ(l.entries[0].name, "Zz folder");
    EXPECT_TRUE(std::is_sorted(l.entries.begin(), l.entries.end(), file_entry_less));
}

// A folder whose names and records take more than the listing's first room and its
// huge-page size: every name comes back once, in order, with its parts.
TEST_F(Listing, AFolderOfThousandsKeepsEveryName) {
    const fs::path big = dir.path() / "big";
    fs::create_directory(big);
    std::set<std::string> names;
    for (int i = 0; i < 3000; ++i) {
        // 3001 is prime and 7919 is not a multiple of it, so i*7919 % 3001 differs for each of the
        // 3000 values of i; for example, i=1 gives 1917. Every third name, starting at i=0, ends
        // in "Wav".
        const std::string name = "Artist " + std::to_string(i * 7919 % 3001) + " - an album with a long title - song." +
                                 (i % 3 ? "mp3" : "Wav");
        names.insert(name);
        std::ofstream(big / name);
    }
    // This confirms that the filesystem holds all 3000 files before the listing is made.
    ASSERT_EQ(std::distance(fs::directory_iterator(big), fs::directory_iterator()), 3000);
    file_listing l;
    l.list_directory("T:\\big");
    ASSERT_EQ(l.entries.size(), names.size());
    EXPECT_TRUE(std::is_sorted(l.entries.begin(), l.entries.end(), file_entry_less));
    std::set<std::string> listed;
    for (const file_entry& e : l.entries) {
        listed.insert(e.name);
        ASSERT_EQ(e.full_path, "T:\\big\\" + e.name);
        // Joining title and extension rebuilds each name, because each name has one final
        // extension.
        ASSERT_EQ(e.title + "." + e.extension, e.name);
        ASSERT_EQ(e.kind, kind_file);
    }
    EXPECT_EQ(listed, names);
}

TEST_F(Listing, TitlesAndExtensions) {
    // Names split at the last dot: ".hidden" has an empty title, while "song." and "README" have
    // an empty extension.
    const struct { const char* name; const char* title; const char* extension; } rows[] = {
        {"archive.tar.gz", "archive.tar", "gz"},
        {".hidden", "", "hidden"},
        {"README", "README", ""},
        {"song.", "song", ""},
    };
    for (const auto& row : rows) dir.write(std::string("t/") + row.name, "");
    file_listing l;
    l.list_directory("T:\\t");
    ASSERT_EQ(l.entries.size(), 4u);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto it = std::find_if(l.entries.begin(), l.entries.end(),
                               [&](const file_entry& e) { return e.name == row.name; });
        ASSERT_NE(it, l.entries.end());
        EXPECT_EQ(it->title, row.title);
        EXPECT_EQ(it->extension, row.extension);
    }
}

TEST_F(Listing, EmptyFolderTextListsTheWorkingFolder) {
    dir.write("w/a.mp3", "");
    orvix::test::working_directory cwd(dir.path() / "w");
    file_listing l;
    l.list_directory("");
    ASSERT_EQ(l.entries.size(), 1u);
    // An empty folder text lists the working folder, and its full paths start with a bare
    // backslash.
    EXPECT_EQ(l.entries[0].full_path, "\\a.mp3");
}

TEST_F(Listing, UnreadableFolderListsNothing) {
    file_listing l;
    l.list_directory("T:\\missing");
    EXPECT_TRUE(l.entries.empty());
    // A missing folder and an unmapped drive both leave the listing empty.
    l.list_directory("Q:\\");
    EXPECT_TRUE(l.entries.empty());
}

TEST_F(Listing, LinkedFoldersAreListed) {
    dir.write("a/x.mp3", "");
    fs::create_directory_symlink(dir.path() / "a", dir.path() / "b");
    file_listing l;
    l.list_directory("T:\\");
    EXPECT_EQ(names_of(l), (std::vector<std::string>{"a", "b"}));
    // The link to "a" is listed as a folder, like the folder it points to.
    EXPECT_EQ(l.entries[1].kind, kind_folder);
}

class CdListing : public Listing {
protected:
    void insert(const std::string& toc) {
        // The table of tracks is a file in the temporary folder, and "d:" is then mapped onto that
        // folder as a CD drive.
        dir.write("toc.txt", toc);
        ASSERT_TRUE(platform::set_drive({"d:", platform::drive_kind::cdrom, dir.path().string(), ""}));
    }
};

TEST_F(CdListing, AudioDiscListsTrackFiles) {
    // Three track lines and a leadout give three entries, numbered with two digits.
    insert("track 1 00:02:00\ntrack 2 03:30:10\ntrack 3 07:05:40\nleadout 11:05:61\n");
    file_listing l;
    l.list_cd_tracks("d:");
    EXPECT_EQ(names_of(l), (std::vector<std::string>{"Track01.cda", "Track02.cda", "Track03.cda"}));
    EXPECT_EQ(l.entries[0].full_path, "d:\\Track01.cda");
    EXPECT_EQ(l.entries[0].title, "Track01");
    EXPECT_EQ(l.entries[0].extension, "cda");
    EXPECT_EQ(l.entries[0].kind, kind_file);

    l.list_directory("d:");  // the drive's root shows the same tracks
    EXPECT_EQ(names_of(l), (std::vector<std::string>{"Track01.cda", "Track02.cda", "Track03.cda"}));
}

TEST_F(CdListing, TwelveTracksKeepTheirOrder) {
    std::string toc;
    // Twelve track lines show that numbers from 10 upward keep two digits and that the table order
    // is kept.
    for (int t = 1; t <= 12; ++t) toc += "track " + std::to_string(t) + " " + std::to_string(t) + ":00:00\n";
    insert(toc + "leadout 20:00:00\n");
    file_listing l;
    // An upper-case "D:" reaches the drive mapped as "d:".
    l.list_cd_tracks("D:");
    ASSERT_EQ(l.entries.size(), 12u);
    EXPECT_EQ(l.entries[9].title, "Track10");
    EXPECT_EQ(l.entries[11].full_path, "D:\\Track12.cda");
}

TEST_F(CdListing, NoUsableDiscListsNothing) {
    const char* rows[] = {
        "track 1 00:02:00\nleadout 05:00:00\n",                        // one track
        "track 1 00:02:00 data\ntrack 2 10:00:00\nleadout 20:00:00\n",  // data first
        "",                                                            // unreadable
    };
    for (const char* toc : rows) {
        SCOPED_TRACE(toc);
        insert(toc);
        file_listing l;
        l.list_cd_tracks("d:");
        EXPECT_TRUE(l.entries.empty());
    }
    file_listing l;
    // "T:" is a fixed drive, so asking it for tracks lists nothing.
    l.list_cd_tracks("T:");
    EXPECT_TRUE(l.entries.empty());
}

}  // namespace
}  // namespace orvix

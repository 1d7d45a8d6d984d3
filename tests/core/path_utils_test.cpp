/*
 * Tests the path helpers in two groups: text-only rewriting (normalize_path, is_url,
 * normalize_file, normalize_song, split_path), and file-system work done in a temporary folder
 * that the Files fixture registers as drive "T:". SetUp registers that drive and TearDown resets
 * the drive table, so each file test sees "T:" only while it runs. The file tests write real files
 * and symlinks on the native tree, then compare results given as "T:\..." paths.
 */
#include "core/path_utils.h"

#include "platform/paths.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace orvix {
namespace {

namespace fs = std::filesystem;

// Each row pairs an input with its expected output: doubled separators collapse into backslashes,
// a leading double separator stays as a share prefix, and URLs and native paths whose name holds a
// backslash are kept as given; "." and ".." are not resolved here.
TEST(PathTexts, NormalizePath) {
    const struct { const char* in; const char* out; } rows[] = {
        {"c:/music//rock\\\\a.mp3", "c:\\music\\rock\\a.mp3"},
        {"/", "/"},
        {"", ""},
        {"a?b", "a?b"},
        {"?ab", "?ab"},
        {"\\\\server\\share", "\\\\server\\share"},
        {"//server//share/", "\\\\server\\share\\"},
        {"c:\\a*<>|\"b", "c:\\a*<>|\"b"},
        {"http://127.0.0.1:8000//x.mp3", "http://127.0.0.1:8000//x.mp3"},
        {"c://x", "c:\\x"},
        {"C:\\Music\\..\\.\\X:", "C:\\Music\\..\\.\\X:"},
        // A native path whose name holds a "\\" stays as it is.
        {"/home/ann/back\\slash.wav", "/home/ann/back\\slash.wav"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.in);
        EXPECT_EQ(normalize_path(row.in), row.out);
    }
}

TEST(PathTexts, IsUrl) {
    // A URL needs a scheme such as "mms+x.y-z" before "://"; a one-letter drive, text before the
    // scheme, a space, or an empty scheme all make it no URL.
    for (const char* url : {"http://h/x.mp3", "https://h:8000/", "mms+x.y-z://h"}) EXPECT_TRUE(is_url(url)) << url;
    for (const char* path : {"c://x", "C:\\http://x", "/music//x", "a b://x", "://x", "song.mp3"})
        EXPECT_FALSE(is_url(path)) << path;
}

TEST(PathTexts, NormalizeFileAndSong) {
    // The two differ on "/": a song name gets "-" and a file name gets "_", while ":" and "\"
    // become "_" in both.
    EXPECT_EQ(normalize_song("AC/DC: Live"), "AC-DC_ Live");
    EXPECT_EQ(normalize_file("AC/DC: Live"), "AC_DC_ Live");
    // Each of "\*?<>|"" becomes one "_", so the six characters after "b" become six underscores.
    EXPECT_EQ(normalize_file("a\\b*?<>|\"c"), "a_b______c");
    EXPECT_EQ(normalize_song("a\\b/c"), "a_b-c");
}

TEST(PathTexts, SplitPath) {
    const struct { const char* in; const char* folder; const char* name; } rows[] = {
        {"c:\\music\\a.mp3", "c:/music", "a.mp3"},
        {"c:/music/", "c:/music", ""},
        {"a.mp3", "untouched", "a.mp3"},
        {"\\a.mp3", "", "a.mp3"},
        {"/home/ann/back\\slash.wav", "/home/ann", "back\\slash.wav"},
        {"/home/a\\b/c.mp3", "/home/a\\b", "c.mp3"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.in);
        // Folder starts as "untouched", so the "a.mp3" row shows that a path without a separator
        // leaves the folder argument as it was.
        std::string folder = "untouched", name;
        split_path(row.in, folder, name);
        EXPECT_EQ(folder, row.folder);
        EXPECT_EQ(name, row.name);
    }
}

// A temporary folder seen as drive "T:".
class Files : public ::testing::Test {
protected:
    void SetUp() override {
        // ASSERT in SetUp stops the test at once if the drive cannot be registered.
        ASSERT_TRUE(platform::set_drive({"T:", platform::drive_kind::fixed, dir.path().string(), "MUSIC"}));
    }
    void TearDown() override { platform::reset_drives(); }

    // Results start empty; total is left out and skip is zero unless given.
    std::vector<std::string> find(const std::string& folder, const std::string& pattern,
                                  std::int64_t* total = nullptr, std::size_t skip = 0) {
        std::vector<std::string> out;
        find_files(folder, skip, pattern, out, total);
        return out;
    }

    orvix::test::temp_folder dir;
};

TEST_F(Files, LongPathResolvesExistingItems) {
    dir.write("sub/a.mp3", "");
    fs::create_directory_symlink(dir.path() / "sub", dir.path() / "link");
    // Resolves ".." and the link "link" to "sub", upper-cases the drive letter, and maps the
    // backing folder's native path back to "T:".
    EXPECT_EQ(long_path("T:\\sub\\..\\sub\\a.mp3"), "T:\\sub\\a.mp3");
    EXPECT_EQ(long_path("t:/link/a.mp3"), "T:\\sub\\a.mp3");
    EXPECT_EQ(long_path(dir.path().string() + "/sub"), "T:\\sub");
    // A missing file or an unknown drive comes back as given.
    EXPECT_EQ(long_path("T:\\none.mp3"), "T:\\none.mp3");
    EXPECT_EQ(long_path("Q:\\a.mp3"), "Q:\\a.mp3");
    // Relative names resolve against this working directory.
    orvix::test::working_directory cwd(dir.path() / "sub");
    EXPECT_EQ(long_path("a.mp3"), "T:\\sub\\a.mp3");
}

TEST_F(Files, VolumeLabelComesFromTheDriveTable) {
    EXPECT_EQ(volume_label("t:"), "MUSIC");
    EXPECT_EQ(volume_label("c:"), "");
    EXPECT_EQ(volume_label("q:"), "");
}

TEST_F(Files, DeleteFilesRefusesRoots) {
    dir.write("keep.mp3", "k");
    // Refused: every root form of any drive, the backing folder under its native name or as a path
    // that resolves to it, unknown drives, and shares.
    const std::string refused[] = {
        "",  "\\",  "/",   "c:",  "C:\\", "c:/", "C:\\..", "T:", "T:\\", "t:/",
        dir.path().string(), dir.path().string() + "/", dir.path().string() + "/sub/..",
        "Q:\\x", "\\\\server\\share",
    };
    for (const auto& path : refused) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(delete_files(path));
    }
    EXPECT_TRUE(fs::exists(dir.path() / "keep.mp3"));
}

TEST_F(Files, DeleteFilesDeletesForGood) {
    dir.write("a/b/c.mp3", "x");
    dir.write("one.mp3", "x");
    EXPECT_TRUE(delete_files("T:\\a"));
    EXPECT_TRUE(delete_files("T://one.mp3"));
    EXPECT_FALSE(fs::exists(dir.path() / "a"));
    EXPECT_FALSE(fs::exists(dir.path() / "one.mp3"));
    // Now false, because the folder is already gone.
    EXPECT_FALSE(delete_files("T:\\a"));
}

TEST_F(Files, FindFilesIsDepthFirstWithItsFilter) {
    dir.write("b.wav", "12");
    dir.write("A.MP3", "123");
    dir.write("x/c.mp3", "1234");
    dir.write("W/d.wav", "1");
    dir.write("a.mp3x", "");
    dir.write("mp3", "");
    dir.write("notes.txt", "");
    // Subfolders are walked before the files beside them; the match ignores case (A.MP3), and
    // "a.mp3x" and the bare "mp3" fail the filter.
    std::vector<std::string> expected = {"T:\\W\\d.wav", "T:\\x\\c.mp3", "T:\\A.MP3", "T:\\b.wav"};
    EXPECT_EQ(find("T:\\", "(mp3)|(wav)"), expected);
    EXPECT_EQ(find("T:", "(mp3)|(wav)"), expected);

    std::int64_t total = 0;
    find("T:\\", "(mp3)|(wav)", &total);
    // Starting from 0, the sizes of the matching files are added: 2 + 3 + 4 + 1 = 10.
    EXPECT_EQ(total, 10);
    total = -1;
    find("T:\\", "(mp3)|(wav)", &total);
    // Starting from -1, the total is left as it was.
    EXPECT_EQ(total, -1);

    // A skip of 3 drops the leading "T:\" from each result.
    EXPECT_EQ(find("T:\\x", "(mp3)", nullptr, 3), (std::vector<std::string>{"x\\c.mp3"}));
    std::vector<std::string> out = {"kept"};
    // Appends after "kept" and lists only this folder's own files, not those of its subfolders.
    find_files_in_folder("T:\\", 0, "(mp3)|(wav)", out, nullptr);
    EXPECT_EQ(out, (std::vector<std::string>{"kept", "T:\\A.MP3", "T:\\b.wav"}));
}

TEST_F(Files, FindFilesAddsNothingForBadInput) {
    dir.write("a.mp3", "");
    EXPECT_TRUE(find("T:\\missing", "(mp3)").empty());
    EXPECT_TRUE(find("Q:\\", "(mp3)").empty());
    // "(mp3" is a malformed pattern and yields no results.
    EXPECT_TRUE(find("T:\\", "(mp3").empty());
}

// Music kept in a linked folder is found as the explorer lists it; a link back up the tree
// ends the walk instead of looping.
TEST_F(Files, FindFilesFollowsLinkedFoldersOnce) {
    dir.write("music/a/x.mp3", "1");
    dir.write("outside/o.wav", "22");
    fs::create_directory_symlink(dir.path() / "music" / "a", dir.path() / "music" / "a" / "loop");
    fs::create_directory_symlink(dir.path() / "outside", dir.path() / "music" / "linked");
    fs::create_directory_symlink(dir.path() / "music", dir.path() / "outside" / "back");
    fs::create_symlink(dir.path() / "music" / "a" / "x.mp3", dir.path() / "music" / "y.mp3");
    std::int64_t total = 0;
    EXPECT_EQ(find("T:\\music", "(mp3)|(wav)", &total),
              (std::vector<std::string>{"T:\\music\\a\\x.mp3", "T:\\music\\linked\\o.wav", "T:\\music\\y.mp3"}));
    // y.mp3 links to x.mp3, so its size counts twice: 1 + 2 + 1 = 4. The links "loop" and "back"
    // are not walked again.
    EXPECT_EQ(total, 4);
}

// A name from a listing reaches the file system as it is: "?" is no "_" on Linux.
TEST_F(Files, NamesWithWindowsReservedCharactersAreFoundAndDeletedExactly) {
    const char* names[] = {"Who?.wav", "a*b.wav", "x\"y.wav", "l<g>|.wav"};
    for (const char* name : names) {
        dir.write(name, name);
        // A twin with "_" in place of each reserved character sits beside every name, so deleting
        // the exact name must leave the twin in place.
        dir.write(normalize_file(name), "twin");
    }
    const auto found = find("T:\\", "(wav)");
    for (const char* name : names) {
        SCOPED_TRACE(name);
        EXPECT_NE(std::find(found.begin(), found.end(), std::string("T:\\") + name), found.end());
        auto before = orvix::test::list_tree(dir.path());
        EXPECT_TRUE(delete_files(std::string("T:\\") + name));
        before.erase(name);
        EXPECT_EQ(orvix::test::list_tree(dir.path()), before);
    }
}

// The root guard looks at the path the kernel resolves: "a/link/.." is the link target's
// parent, here the drive's root, however harmless its text looks.
TEST_F(Files, DeleteFilesResolvesLinksBeforeTheRootGuard) {
    dir.write("a/keep.mp3", "k");
    dir.write("b/song.mp3", "s");
    dir.write("c/inner.mp3", "i");
    fs::create_directory_symlink(dir.path() / "b", dir.path() / "a" / "link");
    fs::create_directory_symlink(dir.path() / "c", dir.path() / "b" / "to_c");
    const auto before = orvix::test::list_tree(dir.path());
    // Both paths resolve to the backing folder, the drive's root, so both are refused and the tree
    // stays the same.
    EXPECT_FALSE(delete_files("T:\\a\\link\\.."));
    EXPECT_FALSE(delete_files("T:\\a\\link\\..\\."));
    EXPECT_EQ(orvix::test::list_tree(dir.path()), before);

    // A link goes as a link; a folder holding a link leaves the link's target alone.
    EXPECT_TRUE(delete_files("T:\\a\\link"));
    EXPECT_TRUE(delete_files("T:\\b"));
    auto expected = before;
    // Deleting the link removes only the link; deleting "b" removes its contents and the "to_c"
    // link, while "c/inner.mp3" stays.
    for (const char* gone : {"a/link", "b", "b/song.mp3", "b/to_c"}) expected.erase(gone);
    EXPECT_EQ(orvix::test::list_tree(dir.path()), expected);
}

}  // namespace
}  // namespace orvix

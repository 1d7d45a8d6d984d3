// A save that keeps the version it replaces in the trash does so only once the new version is
// whole, right before its rename. A save that fails before (a read-only folder, a full disk, a
// file-size limit) leaves the trash as it was, with no file, no info and no new trash folder,
// and the song byte for byte; a trash that cannot keep the version leaves the song as it was,
// and so does a rename that fails after the version was kept, which takes it back out.
// The disks are small tmpfs mounts, which need root; without it the test skips.
#include "platform/file_system.h"
#include "platform/trash.h"
#include "tests/support/disk_trouble.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

namespace platform {
namespace {

namespace fs = std::filesystem;
using orvix::test::disk_trouble;
using orvix::test::list_tree;
using orvix::test::read_file;

// Every file below the folder, without the folders.
std::map<std::string, std::string> files_below(const fs::path& root) {
    auto all = list_tree(root);
    std::erase_if(all, [](const auto& item) { return item.second == "folder"; });
    return all;
}

const std::string old_song(4096, 'o');

TEST(PreviousVersion, OnlyASaveThatReplacesTheSongLeavesItsPreviousVersionInTheTrash) {
    const struct {
        const char* name;
        // Makes the trouble below the test's folder; the song's path, or "" to skip.
        std::function<fs::path(disk_trouble&, const fs::path&)> setup;
        std::size_t new_size;
        int error;                 // 0: the save replaces the song
        bool trash_keeps_folders;  // a failure after the version was kept may leave its folders
        const char* kept_at;       // where a save puts the old version, below the test's folder
    } cases[] = {
        {"saved beside the home trash", [](disk_trouble&, const fs::path& dir) { return dir / "music/song.wav"; }, 8192,
         0, false, "share/Trash/files/song.wav"},
        {"saved on another disk: a link in that disk's trash",
         [](disk_trouble& s, const fs::path& dir) {
             return s.tmpfs(dir / "disk", "size=1m") ? dir / "disk/song.wav" : fs::path();
         },
         8192, 0, false, ".Trash-UID/files/song.wav"},
        {"a read-only folder",
         [](disk_trouble& s, const fs::path& dir) {
             fs::create_directories(dir / "source");
             std::ofstream(dir / "source/song.wav") << old_song;
             return s.read_only(dir / "source", dir / "music") ? dir / "music/song.wav" : fs::path();
         },
         8192, EROFS, false, ""},
        {"a full disk",
         [](disk_trouble& s, const fs::path& dir) {
             return s.tmpfs(dir / "disk", "size=64k") ? dir / "disk/song.wav" : fs::path();
         },
         1 << 20, ENOSPC, false, ""},
        {"a file-size limit",
         [](disk_trouble& s, const fs::path& dir) { return s.size_limit(16384) ? dir / "music/song.wav" : fs::path(); },
         1 << 20, EFBIG, false, ""},
        {"a trash that cannot be made",
         [](disk_trouble&, const fs::path& dir) {
             fs::remove_all(dir / "share");
             std::ofstream(dir / "share") << "a file in the trash's way";
             return dir / "music/song.wav";
         },
         8192, ENOTDIR, false, ""},
        {"a rename that fails after the version was kept",
         [](disk_trouble& s, const fs::path& dir) {
             if (!s.tmpfs(dir / "disk", "size=1m")) return fs::path();
             s.data_home(dir / "disk/share");
             std::ofstream(dir / "disk/song.wav") << "";
             std::ofstream(dir / "disk/mounted.wav") << old_song;
             return s.bound(dir / "disk/mounted.wav", dir / "disk/song.wav") ? dir / "disk/song.wav" : fs::path();
         },
         8192, EBUSY, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        orvix::test::temp_folder dir;
        disk_trouble around;
        around.data_home(dir.path() / "share");
        fs::create_directories(dir.path() / "music");
        std::ofstream(dir.path() / "music/song.wav") << old_song;
        const fs::path song = c.setup(around, dir.path());
        if (song.empty()) GTEST_SKIP() << "cannot mount: " << std::strerror(errno);
        if (!fs::exists(song)) std::ofstream(song) << old_song;
        const auto tree = list_tree(dir.path());
        const auto files = files_below(dir.path());
        struct stat old {};
        ::stat(song.c_str(), &old);

        const keeping_previous_version keeping(song.string());
        errno = 0;
        const bool saved = write_file(song.string(), std::string(c.new_size, 'n'));
        const int error = errno;

        if (c.error) {
            EXPECT_FALSE(saved);
            EXPECT_EQ(error, c.error) << std::strerror(error);
            EXPECT_EQ(read_file(song), old_song);
            EXPECT_EQ(keeping.kept_at(), "");
            if (c.trash_keeps_folders)
                EXPECT_EQ(files_below(dir.path()), files);
            else
                EXPECT_EQ(list_tree(dir.path()), tree);
            // Only a trash's failure is the trash's.
            EXPECT_EQ(keeping.error(), c.error == ENOTDIR ? ENOTDIR : 0);
            continue;
        }
        EXPECT_TRUE(saved) << std::strerror(error);
        EXPECT_EQ(keeping.error(), 0);
        EXPECT_EQ(read_file(song), std::string(c.new_size, 'n'));
        std::string kept = c.kept_at;
        if (const auto uid = kept.find("UID"); uid != std::string::npos)
            kept.replace(uid, 3, std::to_string(::getuid()));
        const fs::path in_trash = (kept[0] == '.' ? song.parent_path() : dir.path()) / kept;
        EXPECT_EQ(keeping.kept_at(), in_trash.string());
        EXPECT_EQ(read_file(in_trash), old_song);
        // On the song's own disk: the song's file itself, linked, not a copy.
        struct stat trashed {};
        EXPECT_EQ(::stat(in_trash.c_str(), &trashed), 0);
        EXPECT_EQ(trashed.st_ino, old.st_ino);
        // The info next to it names where it came from; nothing else was added.
        const fs::path info = in_trash.parent_path().parent_path() / "info/song.wav.trashinfo";
        EXPECT_NE(read_file(info).find("\nPath="), std::string::npos);
        auto now = files_below(dir.path());
        now.erase(fs::relative(in_trash, dir.path()).string());
        now.erase(fs::relative(info, dir.path()).string());
        auto before = files;
        before[fs::relative(song, dir.path()).string()] = "file:" + std::string(c.new_size, 'n');
        EXPECT_EQ(now, before);
    }
}

// A keeper keeps one version: what the save writes over its own new file afterwards (an
// effect applied to it) is no version of the user's. A file written elsewhere meanwhile is
// none of its business, and no keeper keeps nothing.
TEST(PreviousVersion, AKeeperKeepsTheFirstVersionItsSaveReplacesAndNoOther) {
    orvix::test::temp_folder dir;
    disk_trouble around;
    around.data_home(dir.path() / "share");
    const fs::path song = dir.write("song.wav", "first"), other = dir.write("other.wav", "other");
    {
        const keeping_previous_version keeping(song.string());
        ASSERT_TRUE(write_file(song.string(), "second"));
        ASSERT_TRUE(write_file(song.string(), "third"));
        ASSERT_TRUE(write_file(other.string(), "another"));
        EXPECT_EQ(read_file(keeping.kept_at()), "first");
    }
    ASSERT_TRUE(write_file(song.string(), "fourth"));
    const keeping_previous_version none("");
    ASSERT_TRUE(write_file(song.string(), "fifth"));
    EXPECT_EQ(files_below(dir.path() / "share/Trash/files"),
              (std::map<std::string, std::string>{{"song.wav", "file:first"}}));
}

}  // namespace
}  // namespace platform

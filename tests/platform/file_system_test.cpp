#include "platform/file_system.h"

#include "platform/paths.h"
#include "platform/trash.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

namespace platform {
namespace {

namespace fs = std::filesystem;

// A temporary folder seen as drive "T:".
class FileSystem : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(set_drive({"T:", drive_kind::fixed, dir.path().string(), ""})); }
    void TearDown() override { reset_drives(); }

    std::map<std::string, std::pair<bool, bool>> listing(const std::string& path) {
        std::vector<folder_item> items;
        EXPECT_TRUE(list_folder(path, items));
        std::map<std::string, std::pair<bool, bool>> out;
        for (const auto& i : items) out[i.name] = {i.folder, i.link};
        return out;
    }

    orvix::test::temp_folder dir;
};

// Only regular files open for reading, at once: a FIFO would hold the caller until a writer
// came, a device never ends, a folder is no file.
TEST_F(FileSystem, OpensOnlyRegularFilesWithoutWaiting) {
    dir.write("song.mp3", "ID3");
    ASSERT_EQ(::mkfifo((dir.path() / "fifo.mp3").c_str(), 0600), 0);
    fs::create_directories(dir.path() / "folder.wav");
    fs::create_symlink("/dev/zero", dir.path() / "zero.mp3");
    const int fd = open_regular_file((dir.path() / "song.mp3").string());
    ASSERT_GE(fd, 0);
    char head[3] = {};
    EXPECT_EQ(::read(fd, head, 3), 3);
    ::close(fd);
    const std::pair<const char*, int> refused[] = {
        {"fifo.mp3", ENODEV}, {"zero.mp3", ENODEV}, {"folder.wav", EISDIR}, {"missing.wav", ENOENT}};
    for (const auto& [name, error] : refused) {
        SCOPED_TRACE(name);
        errno = 0;
        EXPECT_EQ(open_regular_file((dir.path() / name).string()), -1);
        EXPECT_EQ(errno, error);
    }
}

// What a killed writer left is removed by its exact name: not a name that only looks alike,
// not a link, not one a running writer holds, not below the depth asked for.
TEST_F(FileSystem, RemovesOnlyTheTemporariesKilledWritersLeft) {
    fs::create_directories(dir.path() / "a" / "b");
    const std::vector<std::string> left = {".temp.m3u.0123456789abcdef", "a/.Track01.wav.fedcba9876543210"};
    const std::vector<std::string> kept = {".temp.m3u.0123456789ABCDEF", "temp.m3u.0123456789abcdef",
                                           "..0123456789abcdef",         ".temp.m3u.0123456789abcde",
                                           ".temp.m3u-0123456789abcdef", "a/b/.deep.wav.0123456789abcdef"};
    for (const auto& name : left) dir.write(name, "x");
    for (const auto& name : kept) dir.write(name, "x");
    dir.write("target", "x");
    fs::create_symlink(dir.path() / "target", dir.path() / ".link.m3u.2222222222222222");
    // The temporary of a write under way: its writer holds it.
    pending_file writing;
    ASSERT_TRUE(writing.open((dir.path() / "list.m3u").string()));
    ASSERT_TRUE(is_temporary_name(fs::path(writing.temporary()).filename().string()));

    remove_left_temporaries(dir.path().string(), 1);
    for (const auto& name : left) EXPECT_FALSE(fs::exists(dir.path() / name)) << name;
    for (const auto& name : kept) EXPECT_TRUE(fs::exists(dir.path() / name)) << name;
    EXPECT_TRUE(fs::is_symlink(dir.path() / ".link.m3u.2222222222222222"));
    EXPECT_TRUE(fs::exists(dir.path() / "target"));
    EXPECT_TRUE(fs::exists(writing.temporary()));
    EXPECT_TRUE(writing.write("#EXTM3U\r\n") && writing.commit());
    EXPECT_TRUE(fs::exists(dir.path() / "list.m3u"));
}

// An item that cannot go to the trash says why as it is: a full disk is no input/output
// error, a read-only folder no cross-device link; and it leaves no trash folder behind. Mounting needs root; without it
// the test skips.
TEST_F(FileSystem, AnItemKeptOutOfTheTrashNamesTheTrueCause) {
    const fs::path disk = dir.path() / "disk", source = dir.path() / "source", read_only = dir.path() / "read-only";
    for (const auto& f : {disk, source, read_only}) fs::create_directories(f);
    if (::mount("tmpfs", disk.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=16k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs: " << std::strerror(errno);
    // Undone however the test ends.
    struct restore {
        std::vector<fs::path> mounts;
        const char* data_home = std::getenv("XDG_DATA_HOME");
        std::string kept = data_home ? data_home : "";
        ~restore() {
            for (const auto& m : mounts) ::umount2(m.c_str(), MNT_DETACH);
            if (data_home)
                ::setenv("XDG_DATA_HOME", kept.c_str(), 1);
            else
                ::unsetenv("XDG_DATA_HOME");
        }
    } undo{{read_only, disk}};
    std::ofstream(disk / "song.wav") << "song";
    {
        std::ofstream filler(disk / "filler", std::ios::binary);
        const std::string block(1024, 'x');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {}
    }
    ::setenv("XDG_DATA_HOME", (disk / "share").c_str(), 1);
    std::string reason;
    EXPECT_FALSE(move_to_trash((disk / "song.wav").string(), reason));
    EXPECT_NE(reason.find(std::strerror(ENOSPC)), std::string::npos) << reason;
    EXPECT_TRUE(fs::exists(disk / "song.wav"));
    // The trash folders the attempt made are gone again.
    EXPECT_FALSE(fs::exists(disk / "share/Trash"));

    std::ofstream(source / "song.wav") << "song";
    ASSERT_EQ(::mount(source.c_str(), read_only.c_str(), nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);
    ASSERT_EQ(::mount(nullptr, read_only.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0);
    ::setenv("XDG_DATA_HOME", (dir.path() / "share").c_str(), 1);
    reason.clear();
    EXPECT_FALSE(move_to_trash((read_only / "song.wav").string(), reason));
    EXPECT_NE(reason.find(std::strerror(EROFS)), std::string::npos) << reason;
    EXPECT_TRUE(fs::exists(source / "song.wav"));
}

// A version kept in the trash leaves the file at its path: a hard link where the trash is on
// the file's file system (the home trash, else the one at the top of the file's), else a
// copy; each with the info that names where it came from.
TEST_F(FileSystem, AVersionKeptInTheTrashLeavesTheFileWhereItIs) {
    const fs::path disk = dir.path() / "disk", home = dir.path() / "share";
    fs::create_directories(disk);
    struct restore {
        fs::path mount;
        const char* data_home = std::getenv("XDG_DATA_HOME");
        std::string kept = data_home ? data_home : "";
        ~restore() {
            if (!mount.empty()) ::umount2(mount.c_str(), MNT_DETACH);
            if (data_home)
                ::setenv("XDG_DATA_HOME", kept.c_str(), 1);
            else
                ::unsetenv("XDG_DATA_HOME");
        }
    } undo;
    ::setenv("XDG_DATA_HOME", home.c_str(), 1);
    auto keep = [](const fs::path& file) {
        std::string reason, kept;
        EXPECT_TRUE(keep_in_trash(file.string(), reason, &kept)) << reason;
        EXPECT_EQ(orvix::test::read_file(file), "song") << "the file left its path";
        EXPECT_EQ(orvix::test::read_file(kept), "song");
        return fs::path(kept);
    };
    dir.write("song.mp3", "song");
    const fs::path linked = keep(dir.path() / "song.mp3");
    EXPECT_EQ(linked, home / "Trash/files/song.mp3");
    EXPECT_TRUE(fs::equivalent(linked, dir.path() / "song.mp3"));
    EXPECT_EQ(orvix::test::read_file(home / "Trash/info/song.mp3.trashinfo")
                  .find("Path=" + (dir.path() / "song.mp3").string() + "\n"),
              std::string("[Trash Info]\n").size());
    // A second version takes the next name.
    EXPECT_EQ(keep(dir.path() / "song.mp3"), home / "Trash/files/song.mp3.2");

    if (::mount("tmpfs", disk.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(errno);
    undo.mount = disk;
    std::ofstream(disk / "other.mp3") << "song";
    const fs::path top = disk / (".Trash-" + std::to_string(::getuid()));
    const fs::path on_its_disk = keep(disk / "other.mp3");
    EXPECT_EQ(on_its_disk, top / "files/other.mp3");
    EXPECT_TRUE(fs::equivalent(on_its_disk, disk / "other.mp3"));
    EXPECT_NE(orvix::test::read_file(top / "info/other.mp3.trashinfo").find("Path=other.mp3\n"), std::string::npos);
    // No trash can be made there (a file stands in its way): a copy goes to the home trash.
    fs::remove_all(top);
    std::ofstream(top) << "in the way";
    const fs::path copied = keep(disk / "other.mp3");
    EXPECT_EQ(copied, home / "Trash/files/other.mp3");
    EXPECT_FALSE(fs::equivalent(copied, disk / "other.mp3"));
    EXPECT_NE(orvix::test::read_file(home / "Trash/info/other.mp3.trashinfo")
                  .find("Path=" + (disk / "other.mp3").string() + "\n"),
              std::string::npos);
}

TEST_F(FileSystem, ListsItemsWithFolderAndLinkFlags) {
    dir.write("a.mp3", "x");
    dir.write("sub/b.wav", "y");
    fs::create_directory_symlink(dir.path() / "sub", dir.path() / "linked");
    fs::create_symlink(dir.path() / "a.mp3", dir.path() / "song");
    fs::create_symlink(dir.path() / "gone", dir.path() / "broken");
    using flags = std::pair<bool, bool>;
    std::map<std::string, flags> expected = {{"a.mp3", {false, false}}, {"sub", {true, false}},
                                             {"linked", {true, true}},  {"song", {false, true}},
                                             {"broken", {false, true}}};
    EXPECT_EQ(listing("T:\\"), expected);
    EXPECT_EQ(listing("t:/"), expected);
    EXPECT_EQ(listing(dir.path().string()), expected);
    EXPECT_EQ(listing("T:\\sub"), (std::map<std::string, flags>{{"b.wav", {false, false}}}));
}

TEST_F(FileSystem, ListsTheWorkingFolderForAnEmptyPath) {
    dir.write("here.txt", "");
    orvix::test::working_directory cwd(dir.path());
    EXPECT_EQ(listing("").count("here.txt"), 1u);
}

TEST_F(FileSystem, UnreadableFoldersFail) {
    std::vector<folder_item> items;
    EXPECT_FALSE(list_folder("T:\\missing", items));
    EXPECT_FALSE(list_folder("Q:\\", items));
    EXPECT_FALSE(list_folder("\\\\server\\share", items));
    EXPECT_TRUE(items.empty());
}

TEST_F(FileSystem, FileQueriesAndCopy) {
    dir.write("a.mp3", "12345");
    std::uint64_t size = 0;
    EXPECT_TRUE(file_exists("T:\\a.mp3"));
    EXPECT_FALSE(file_exists("T:\\"));
    EXPECT_TRUE(folder_exists("T:\\"));
    EXPECT_FALSE(file_exists("T:\\b.mp3"));
    ASSERT_TRUE(file_size("T:\\a.mp3", size));
    EXPECT_EQ(size, 5u);
    EXPECT_FALSE(file_size("T:\\b.mp3", size));

    EXPECT_TRUE(copy_file("T:\\a.mp3", "T:\\b.mp3"));
    EXPECT_EQ(orvix::test::read_file(dir.path() / "b.mp3"), "12345");
    dir.write("c.mp3", "other");
    EXPECT_FALSE(copy_file("T:\\c.mp3", "T:\\b.mp3"));
    EXPECT_EQ(orvix::test::read_file(dir.path() / "b.mp3"), "12345");
    EXPECT_TRUE(copy_file("T:\\c.mp3", "T:\\b.mp3", true));
    EXPECT_EQ(orvix::test::read_file(dir.path() / "b.mp3"), "other");
    EXPECT_FALSE(copy_file("T:\\none.mp3", "T:\\d.mp3"));
}

TEST_F(FileSystem, WriteFileReplacesWholeOrLeavesNothing) {
    dir.write("a.txt", "old");
    ASSERT_TRUE(write_file("T:\\a.txt", "new\r\n"));
    EXPECT_EQ(orvix::test::read_file(dir.path() / "a.txt"), "new\r\n");
    ASSERT_TRUE(write_file("T:\\private.txt", "x", {.private_to_user = true}));
    EXPECT_EQ(fs::status(dir.path() / "private.txt").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // A folder that is not there: nothing written, no temporary left behind.
    EXPECT_FALSE(write_file("T:\\none\\b.txt", "x"));
    EXPECT_FALSE(fs::exists(dir.path() / "none"));
    // A target that is a folder: the rename fails and the temporary goes again.
    fs::create_directory(dir.path() / "folder");
    dir.write("folder/inside", "");
    const auto before = orvix::test::list_tree(dir.path());
    EXPECT_FALSE(write_file("T:\\folder", "x"));
    EXPECT_EQ(orvix::test::list_tree(dir.path()), before);
}

// A save never puts a file where a device, a FIFO or a folder is, also behind a link: the item
// stays what it is, nothing is left beside it and the cause is told. The device is only ever
// opened for a save, never committed to.
TEST_F(FileSystem, ASaveNeverReplacesADeviceOrAFifo) {
    const fs::path fifo = dir.path() / "fifo.m3u";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink("/dev/null", dir.path() / "null.m3u");
    fs::create_symlink(fifo, dir.path() / "to-fifo.m3u");
    const auto names = [&] {
        std::vector<std::string> out;
        for (const auto& item : fs::directory_iterator(dir.path())) out.push_back(item.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    };
    const auto before = names();
    const std::pair<std::string, int> refused[] = {
        {"/dev/null", ENODEV},    {(dir.path() / "null.m3u").string(), ENODEV},
        {fifo.string(), ENODEV},  {(dir.path() / "to-fifo.m3u").string(), ENODEV},
        {"T:\\null.m3u", ENODEV}, {std::string("T:\\a.m3u\0x", 10), EINVAL}};
    for (const auto& [target, error] : refused) {
        SCOPED_TRACE(target);
        pending_file file;
        errno = 0;
        EXPECT_FALSE(file.open(target));
        EXPECT_EQ(errno, error);
        EXPECT_TRUE(file.temporary().empty());
    }
    EXPECT_FALSE(write_file(fifo.string(), "#EXTM3U\r\n"));
    // A FIFO that comes to the target while the file is written.
    pending_file late;
    ASSERT_TRUE(late.open("T:\\late.m3u") && late.write("#EXTM3U\r\n"));
    ASSERT_EQ(::mkfifo((dir.path() / "late.m3u").c_str(), 0600), 0);
    errno = 0;
    EXPECT_FALSE(late.commit());
    EXPECT_EQ(errno, ENODEV);
    fs::remove(dir.path() / "late.m3u");

    EXPECT_EQ(names(), before);
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_symlink(dir.path() / "null.m3u"));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// Each writer has a temporary of its own, made exclusively: a name planted beside the
// target (a link to another file) is never written through, and two writers of one file
// never share their half-written bytes.
TEST_F(FileSystem, FilesArePutInPlaceThroughTemporariesOfTheirOwn) {
    orvix::test::temp_folder outside;
    outside.write("victim.txt", "precious");
    fs::create_symlink(outside.path() / "victim.txt", dir.path() / "a.txt.tmp");
    ASSERT_TRUE(write_file("T:\\a.txt", "new"));
    EXPECT_EQ(orvix::test::read_file(outside.path() / "victim.txt"), "precious");

    pending_file first, second;
    ASSERT_TRUE(first.open("T:\\b.txt"));
    ASSERT_TRUE(second.open("T:\\b.txt"));
    EXPECT_NE(first.temporary(), second.temporary());
    EXPECT_EQ(fs::path(first.temporary()).parent_path(), dir.path());
    ASSERT_TRUE(first.write("first"));
    ASSERT_TRUE(second.write("second"));
    EXPECT_FALSE(fs::exists(dir.path() / "b.txt"));  // nothing in place before a commit
    EXPECT_TRUE(second.commit());
    EXPECT_TRUE(first.commit());
    EXPECT_EQ(orvix::test::read_file(dir.path() / "b.txt"), "first");

    // Not over what is there when asked so; dropped without a commit, nothing stays.
    pending_file kept;
    ASSERT_TRUE(kept.open("T:\\b.txt"));
    EXPECT_FALSE(kept.commit(false));
    {
        pending_file dropped;
        ASSERT_TRUE(dropped.open("T:\\c.txt"));
        ASSERT_TRUE(dropped.write("half"));
    }
    EXPECT_EQ(orvix::test::list_tree(dir.path()),
              (std::map<std::string, std::string>{{"a.txt", "file:new"},
                                                  {"a.txt.tmp", "link:" + (outside.path() / "victim.txt").string()},
                                                  {"b.txt", "file:first"}}));
}

// The mode a new file gets from the process.
mode_t default_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

struct file_status {
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    nlink_t links = 0;
};

file_status status_of(const fs::path& file) {
    struct stat st {};
    EXPECT_EQ(::stat(file.c_str(), &st), 0) << file;
    return {st.st_mode & 07777, st.st_uid, st.st_gid, st.st_nlink};
}

// A save through a symbolic link (dotfile managers keep settings and lists so, users their
// songs) writes the file the link names: the links stay as they were, the file keeps its mode
// (and, as root, its owner), and no temporary is left on either side. As root the old files
// belong to another user first.
TEST_F(FileSystem, ASaveThroughLinksWritesTheFileTheyNameAndKeepsItsMode) {
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links;  // below the folder, and where to
        std::string saved, target;                               // below the folder
        mode_t mode;                                             // of the old file; 0 for none
        bool private_to_user;
        mode_t after;
    } rows[] = {
        {"temp.m3u, absolute link",
         {{"home/temp.m3u", "@store/temp.m3u"}},
         "home/temp.m3u",
         "store/temp.m3u",
         0600,
         false,
         0600},
        {"settings, relative link",
         {{"home/config/x.pcd", "../../store/x.pcd"}},
         "home/config/x.pcd",
         "store/x.pcd",
         0640,
         false,
         0640},
        {"song, a chain of links",
         {{"home/song.wav", "next.wav"}, {"home/next.wav", "@store/music/song.wav"}},
         "home/song.wav",
         "store/music/song.wav",
         0600,
         false,
         0600},
        {"a plain file", {}, "store/plain.m3u", "store/plain.m3u", 0640, false, 0640},
        {"a read-only file", {}, "store/kept.m3u", "store/kept.m3u", 0444, false, 0444},
        {"private, through a link",
         {{"home/registry", "../store/registry"}},
         "home/registry",
         "store/registry",
         0640,
         true,
         0600},
        {"a link to a missing file",
         {{"home/new.m3u", "../store/new.m3u"}},
         "home/new.m3u",
         "store/new.m3u",
         0,
         false,
         default_mode()},
    };
    const bool root = ::geteuid() == 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        orvix::test::temp_folder top;
        fs::create_directories(top.path() / "store/music");
        fs::create_directories(top.path() / "home/config");
        if (row.mode) {
            top.write(row.target, "old");
            fs::permissions(top.path() / row.target, static_cast<fs::perms>(row.mode));
            if (root) {
                ASSERT_EQ(::chown((top.path() / row.target).c_str(), 4321, 4322), 0);
            }
        }
        for (const auto& [link, to] : row.links)
            fs::create_symlink(to[0] == '@' ? (top.path() / to.substr(1)).string() : to, top.path() / link);
        const file_status before = row.mode ? status_of(top.path() / row.target) : file_status{};
        auto expected = orvix::test::list_tree(top.path());
        expected[row.target] = "file:new";

        ASSERT_TRUE(write_file((top.path() / row.saved).string(), "new", {.private_to_user = row.private_to_user}));

        EXPECT_EQ(orvix::test::list_tree(top.path()), expected);
        const file_status after = status_of(top.path() / row.target);
        EXPECT_EQ(after.mode, row.after);
        if (row.mode) {
            EXPECT_EQ(std::pair(after.owner, after.group), std::pair(before.owner, before.group));
        }
    }

    // A chain of links that never ends is no file; nor does a save follow a link that another
    // user put into a folder all may write to (as /tmp): nothing is written.
    fs::create_symlink("b.m3u", dir.path() / "a.m3u");
    fs::create_symlink("a.m3u", dir.path() / "b.m3u");
    dir.write("victim.m3u", "precious");
    fs::create_directory(dir.path() / "shared");
    fs::permissions(dir.path() / "shared", static_cast<fs::perms>(01777));
    fs::create_symlink(dir.path() / "victim.m3u", dir.path() / "shared/planted.m3u");
    if (root) {
        ASSERT_EQ(::lchown((dir.path() / "shared/planted.m3u").c_str(), 4321, 4321), 0);
    }
    const auto before = orvix::test::list_tree(dir.path());
    const std::pair<const char*, int> refused[] = {{"T:\\a.m3u", ELOOP},
                                                   {"T:\\shared\\planted.m3u", root ? EACCES : 0}};
    for (const auto& [path, error] : refused) {
        SCOPED_TRACE(path);
        if (!error) continue;  // only root can give a link to another user
        errno = 0;
        EXPECT_FALSE(write_file(path, "new"));
        EXPECT_EQ(errno, error);
    }
    EXPECT_EQ(orvix::test::list_tree(dir.path()), before);
}

// A file with other hard links gets a file of its own: the save stays one rename, so it is
// whole or not there at all, and the other names keep the old content (a backup made of hard
// links keeps its version). Its mode stays.
TEST_F(FileSystem, ASaveGivesAHardLinkedFileAFileOfItsOwn) {
    dir.write("song.wav", "old");
    fs::permissions(dir.path() / "song.wav", static_cast<fs::perms>(0640));
    fs::create_hard_link(dir.path() / "song.wav", dir.path() / "backup.wav");
    ASSERT_TRUE(write_file("T:\\song.wav", "new"));
    EXPECT_EQ(orvix::test::read_file(dir.path() / "song.wav"), "new");
    EXPECT_EQ(orvix::test::read_file(dir.path() / "backup.wav"), "old");
    const file_status saved = status_of(dir.path() / "song.wav");
    EXPECT_EQ(saved.mode, 0640u);
    EXPECT_EQ(saved.links, 1u);
    EXPECT_EQ(status_of(dir.path() / "backup.wav").links, 1u);
}

// What the kernel finds, with the item itself never followed.
TEST_F(FileSystem, ResolvedItemsAndRoots) {
    dir.write("a/x.mp3", "");
    fs::create_directory_symlink(dir.path() / "a", dir.path() / "link");
    const std::string root = fs::canonical(dir.path()).string();
    const struct {
        const char* path;
        std::string resolved;
    } rows[] = {
        {"T:\\link", root + "/link"},          {"T:\\link\\", root + "/link"},
        {"T:\\link\\x.mp3", root + "/a/x.mp3"}, {"T:\\link\\..", root},
        {"T:\\a\\.", root + "/a"},            {"T:\\none\\x.mp3", ""},
        {"Q:\\x", ""},                        {"", ""},
    };
    for (const auto& row : rows) EXPECT_EQ(resolved_item(row.path), row.resolved) << row.path;
    EXPECT_TRUE(is_root_folder("/"));
    EXPECT_TRUE(is_root_folder(root));
    EXPECT_FALSE(is_root_folder(root + "/a"));
}

TEST_F(FileSystem, DeleteRemovesTreesAndLinksButNotTheirTargets) {
    orvix::test::temp_folder outside;
    outside.write("keep.mp3", "k");
    dir.write("tree/a/b.mp3", "x");
    fs::create_directory_symlink(outside.path(), dir.path() / "tree" / "out");
    fs::create_directory_symlink(outside.path(), dir.path() / "alias");
    EXPECT_TRUE(delete_path("T:\\tree"));
    EXPECT_FALSE(fs::exists(dir.path() / "tree"));
    EXPECT_TRUE(fs::exists(outside.path() / "keep.mp3"));
    EXPECT_FALSE(delete_path("T:\\tree"));
    dir.write("one.mp3", "x");
    EXPECT_TRUE(delete_path("T:\\one.mp3"));
    EXPECT_FALSE(fs::exists(dir.path() / "one.mp3"));
    // A linked folder given with a trailing separator is still the link.
    EXPECT_TRUE(delete_path("T:\\alias\\"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() / "alias")));
    EXPECT_TRUE(fs::exists(outside.path() / "keep.mp3"));
}

TEST_F(FileSystem, IdentityIsTheSameThroughLinks) {
    dir.write("a/x.mp3", "");
    fs::create_directory_symlink(dir.path() / "a", dir.path() / "link");
    item_identity a, link, root;
    ASSERT_TRUE(identify("T:\\a", a));
    ASSERT_TRUE(identify("T:\\link", link));
    ASSERT_TRUE(identify("T:\\", root));
    EXPECT_EQ(a, link);
    EXPECT_NE(a, root);
    EXPECT_FALSE(identify("T:\\none", a));
}

TEST_F(FileSystem, WalkNeverEntersLinkedFolders) {
    dir.write("a/x.mp3", "");
    dir.write("a/b/y.mp3", "");
    fs::create_directory_symlink(dir.path() / "a", dir.path() / "a" / "b" / "loop");
    std::vector<std::string> seen;
    ASSERT_TRUE(walk_folder("T:\\", [&](const std::string& native, const folder_item&) {
        seen.push_back(fs::path(native).lexically_relative(dir.path()).string());
        return true;
    }));
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "a/b", "a/b/loop", "a/b/y.mp3", "a/x.mp3"}));

    int visits = 0;
    EXPECT_TRUE(walk_folder("T:\\", [&](const std::string&, const folder_item&) { return ++visits < 2; }));
    EXPECT_EQ(visits, 2);
    EXPECT_FALSE(walk_folder("T:\\missing", [](const std::string&, const folder_item&) { return true; }));
}

}  // namespace
}  // namespace platform

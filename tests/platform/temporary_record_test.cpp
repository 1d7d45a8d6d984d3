// The record of temporaries in flight: what a writer killed before its commit left is removed
// by the next clearing, whatever its folder; nothing else is, and no temporary a live writer
// holds.
#include "platform/temporary_record.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_system.h"
#include "platform/user_folders.h"
#include "tests/support/temp_folder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// A writer in a process of its own, stopped in the middle of a save: its temporary is open and
// half written when the constructor returns.
class writer_process {
public:
    explicit writer_process(const fs::path& target) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            pending_file file;
            const bool ok = file.open(target.string()) && file.write(std::string(1 << 20, 'x'));
            const char said = ok ? '1' : '0';
            if (::write(ready[1], &said, 1) != 1) ::_exit(1);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char said = 0;
        started_ = pid_ > 0 && ::read(ready[0], &said, 1) == 1 && said == '1';
        ::close(ready[0]);
    }
    ~writer_process() { kill(); }
    bool started() const { return started_; }
    pid_t pid() const { return pid_; }
    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    bool started_ = false;
};

class temporary_record : public ::testing::Test {
protected:
    void SetUp() override {
        user_folders folders;
        folders.data = (dir.path() / "data").string();
        use_user_folders(folders);
        fs::create_directories(downloads());
    }
    void TearDown() override { stop_user_folders(); }

    fs::path downloads() const { return dir.path() / "Downloads"; }
    fs::path record() const { return dir.path() / "data" / "pending"; }
    // The hidden temporaries beside a file.
    std::vector<fs::path> temporaries_of(const fs::path& target) const {
        std::vector<fs::path> found;
        for (const auto& item : fs::directory_iterator(target.parent_path()))
            if (item.path().filename().string().rfind("." + target.filename().string() + ".", 0) == 0)
                found.push_back(item.path());
        return found;
    }
    // An entry as another writer of this user would leave it, naming `path`.
    void plant_entry(const std::string& name, const fs::path& path) const { plant_entry(name, path.string()); }
    void plant_entry(const std::string& name, const std::string& bytes) const {
        fs::create_directories(record());
        std::ofstream(record() / name, std::ios::binary) << bytes;
    }

    orvix::test::temp_folder dir;
};

TEST_F(temporary_record, a_clearing_removes_what_killed_writers_left_and_nothing_else) {
    const fs::path song = dir.write("Downloads/big.mp3", "the old song");
    writer_process killed(song);
    ASSERT_TRUE(killed.started());
    const fs::path list = downloads() / "mine.m3u";
    writer_process running(list);
    ASSERT_TRUE(running.started());
    killed.kill();
    ASSERT_EQ(temporaries_of(song).size(), 1u);
    ASSERT_EQ(temporaries_of(list).size(), 1u);

    // Not ours, or no longer a temporary: a name that only looks like one, a link named like
    // one, a file an entry names that is no temporary.
    const fs::path look_alike = dir.write("Downloads/.other.mp3.0123456789abcdef", "someone else's");
    fs::create_symlink(song, downloads() / ".link.mp3.1111111111111111");
    const fs::path plain = dir.write("Downloads/plain.mp3", "a song");
    plant_entry("2222222222222222", plain);
    plant_entry("3333333333333333", downloads() / ".link.mp3.1111111111111111");
    plant_entry("4444444444444444", downloads() / ".gone.mp3.4444444444444444");

    remove_recorded_temporaries();
    EXPECT_TRUE(temporaries_of(song).empty());
    EXPECT_EQ(orvix::test::read_file(song), "the old song");
    EXPECT_EQ(orvix::test::read_file(look_alike), "someone else's");
    EXPECT_EQ(orvix::test::read_file(plain), "a song");
    EXPECT_TRUE(fs::is_symlink(downloads() / ".link.mp3.1111111111111111"));
    // The running writer's temporary and its entry stay until it has gone.
    ASSERT_EQ(temporaries_of(list).size(), 1u);
    EXPECT_EQ(std::distance(fs::directory_iterator(record()), fs::directory_iterator()), 1);

    running.kill();
    remove_recorded_temporaries();
    EXPECT_TRUE(temporaries_of(list).empty());
    EXPECT_TRUE(fs::is_empty(record()));
}

// The clearing for one writer that ended takes only what it left: another ended writer's
// temporary waits for the next start, a running writer's stays.
TEST_F(temporary_record, a_clearing_for_one_ended_writer_takes_only_its_own) {
    const fs::path song = dir.write("Downloads/song.mp3", "the song");
    const fs::path other = dir.write("Downloads/other.mp3", "another song");
    const fs::path list = downloads() / "mine.m3u";
    writer_process ended(song), also_ended(other), running(list);
    ASSERT_TRUE(ended.started() && also_ended.started() && running.started());
    const pid_t writer = ended.pid(), live = running.pid();
    ended.kill();
    also_ended.kill();
    EXPECT_TRUE(records_temporaries_of(writer));

    remove_recorded_temporaries_of(writer);
    EXPECT_TRUE(temporaries_of(song).empty());
    EXPECT_FALSE(records_temporaries_of(writer));
    EXPECT_EQ(temporaries_of(other).size(), 1u);
    EXPECT_EQ(temporaries_of(list).size(), 1u);
    EXPECT_TRUE(records_temporaries_of(live));
    // A running writer is never cleared, also when asked for by its id.
    remove_recorded_temporaries_of(live);
    EXPECT_EQ(temporaries_of(list).size(), 1u);
    EXPECT_EQ(orvix::test::read_file(song), "the song");
}

// An entry names one absolute path to a temporary, reached without a link; an entry that
// names a user's file any other way goes, and the file stays as it was.
TEST_F(temporary_record, an_entry_naming_a_file_any_other_way_removes_nothing) {
    const std::string temporary_like = ".mine.mp3.0123456789abcdef";
    const fs::path song = dir.write("Downloads/song.mp3", "a song");
    const fs::path look_alike = dir.write("Downloads/" + temporary_like, "the user's own file");
    fs::create_directories(downloads() / "sub");
    fs::create_directory_symlink(downloads(), dir.path() / "linked");
    fs::create_symlink(song, downloads() / ".link.mp3.1111111111111111");
    // Apart: a listing would wait on it.
    const fs::path fifo = dir.path() / "pipes" / ".fifo.mp3.2222222222222222";
    fs::create_directories(fifo.parent_path());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directories(downloads() / ".folder.mp3.3333333333333333");
    const std::string d = downloads().string();
    const struct {
        const char* what;
        std::string entry;
    } rows[] = {
        {"a NUL before a temporary's name", song.string() + std::string("\0/.x.0123456789abcdef", 21)},
        {"a NUL after a temporary's path", look_alike.string() + std::string("\0", 1)},
        {"a way through ..", d + "/sub/../" + temporary_like},
        {"a way through .", d + "/./" + temporary_like},
        {"an empty name", d + "//" + temporary_like},
        {"a linked folder", (dir.path() / "linked" / temporary_like).string()},
        {"a relative path", "Downloads/" + temporary_like},
        {"a link as the last name", d + "/.link.mp3.1111111111111111"},
        {"a FIFO", fifo.string()},
        {"a folder", d + "/.folder.mp3.3333333333333333"},
        {"a file under another name", song.string()},
    };
    const orvix::test::working_directory inside(dir.path());
    const auto before = orvix::test::list_tree(downloads());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        plant_entry("4444444444444444.1", row.entry);
        remove_recorded_temporaries();
        EXPECT_TRUE(fs::is_empty(record()));
        EXPECT_EQ(orvix::test::list_tree(downloads()), before);
        EXPECT_TRUE(fs::is_fifo(fifo));
    }
}

// A temporary written through a linked folder is recorded by its real path, which a clearing
// reaches without a link.
TEST_F(temporary_record, a_temporary_in_a_linked_folder_is_cleared_by_its_real_path) {
    fs::create_directory_symlink(downloads(), dir.path() / "linked");
    writer_process killed(dir.path() / "linked" / "song.mp3");
    ASSERT_TRUE(killed.started());
    killed.kill();
    ASSERT_EQ(temporaries_of(downloads() / "song.mp3").size(), 1u);
    remove_recorded_temporaries();
    EXPECT_TRUE(temporaries_of(downloads() / "song.mp3").empty());
    EXPECT_TRUE(fs::is_empty(record()));
}

// Saves while a start on another display clears leftovers in the same folder: the writer
// holds its temporary from its making through its rename, so no clearing takes it away.
TEST_F(temporary_record, saves_beside_clearings_in_another_process_all_succeed) {
    const std::string folder = downloads().string();
    const pid_t clearing = ::fork();
    if (clearing == 0) {
        for (;;) {
            remove_recorded_temporaries();
            remove_left_temporaries(folder, 1);
        }
    }
    ASSERT_GT(clearing, 0);
    constexpr int writers = 4, saves = 250;
    std::atomic<int> failed{0};
    std::atomic<int> first_error{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w)
        threads.emplace_back([&, w] {
            const std::string target = folder + "/list" + std::to_string(w) + ".m3u";
            for (int i = 0; i < saves; ++i) {
                if (write_file(target, "#EXTM3U\r\n" + std::to_string(i) + ".wav\r\n")) continue;
                int none = 0;
                first_error.compare_exchange_strong(none, errno);
                ++failed;
            }
        });
    for (auto& t : threads) t.join();
    ::kill(clearing, SIGKILL);
    ::waitpid(clearing, nullptr, 0);
    EXPECT_EQ(failed, 0) << std::strerror(first_error);
    for (int w = 0; w < writers; ++w)
        EXPECT_EQ(orvix::test::read_file(downloads() / ("list" + std::to_string(w) + ".m3u")),
                  "#EXTM3U\r\n" + std::to_string(saves - 1) + ".wav\r\n");
}

// A write that ends, put in place or not, leaves no entry; a record that cannot be kept (the
// data folder is a file) does not keep a file from being written.
TEST_F(temporary_record, an_ended_write_leaves_no_entry_and_a_lost_record_stops_no_write) {
    const fs::path list = downloads() / "mine.m3u";
    {
        pending_file file;
        ASSERT_TRUE(file.open(list.string()) && file.write("#EXTM3U\r\n"));
        EXPECT_FALSE(fs::is_empty(record()));
        ASSERT_TRUE(file.commit());
    }
    {
        pending_file dropped;
        ASSERT_TRUE(dropped.open(list.string()));
    }
    EXPECT_TRUE(fs::is_empty(record()));
    EXPECT_EQ(orvix::test::read_file(list), "#EXTM3U\r\n");

    fs::remove_all(dir.path() / "data");
    std::ofstream(dir.path() / "data") << "a file where the data folder belongs";
    EXPECT_TRUE(write_file(list.string(), "#EXTM3U\r\nnew.wav\r\n"));
    EXPECT_EQ(orvix::test::read_file(list), "#EXTM3U\r\nnew.wav\r\n");
}

}  // namespace
}  // namespace platform

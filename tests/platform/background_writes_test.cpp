// Files written on the writer's thread.
#include "platform/background_writes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>

#include "tests/support/temp_folder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// A write of a relative path lands below the folder that was current when it was queued,
// also when the writer's thread comes to it after the folder changed.
TEST(background_writes, a_relative_path_is_the_file_below_the_folder_current_when_queued) {
    orvix::test::temp_folder dir;
    fs::create_directories(dir.path() / "a");
    fs::create_directories(dir.path() / "b");
    std::promise<void> go;
    std::shared_future<void> gate = go.get_future().share();
    std::shared_ptr<const background_write> write;
    {
        orvix::test::working_directory in_a(dir.path() / "a");
        // Held until the folder has changed.
        write = write_in_background("list.m3u", [gate](pending_file& out) {
            gate.wait();
            return out.write("queued in a");
        });
        orvix::test::working_directory in_b(dir.path() / "b");
        EXPECT_EQ(unfinished_write("list.m3u"), nullptr) << "b/list.m3u has no write";
        go.set_value();
        finish_background_writes("list.m3u");
    }
    EXPECT_EQ(write->wait(), write_state::written);
    EXPECT_EQ(orvix::test::read_file(dir.path() / "a" / "list.m3u"), "queued in a");
    EXPECT_FALSE(fs::exists(dir.path() / "b" / "list.m3u"));
    EXPECT_FALSE(fs::exists(dir.path() / "list.m3u"));
}

// A waiting write is dropped for a newer one of the same file, named relative or not.
TEST(background_writes, a_waiting_write_gives_way_to_a_newer_one_of_the_same_file) {
    orvix::test::temp_folder dir;
    orvix::test::working_directory here(dir.path());
    std::promise<void> go;
    std::shared_future<void> gate = go.get_future().share();
    const auto held = write_in_background("other", [gate](pending_file& out) {
        gate.wait();
        return out.write("other");
    });
    const auto old = write_in_background("list.m3u", [](pending_file& out) { return out.write("old"); });
    const auto newer =
        write_in_background((dir.path() / "list.m3u").string(), [](pending_file& out) { return out.write("new"); });
    EXPECT_EQ(unfinished_write("list.m3u"), newer);
    go.set_value();
    EXPECT_EQ(old->wait(), write_state::superseded);
    EXPECT_EQ(newer->wait(), write_state::written);
    EXPECT_EQ(held->wait(), write_state::written);
    EXPECT_EQ(orvix::test::read_file(dir.path() / "list.m3u"), "new");
}

// A child forked while the parent's writer thread waits for work writes files of its own and
// ends once they are written.
TEST(background_writes, a_forked_child_writes_and_ends) {
    orvix::test::temp_folder dir;
    orvix::test::working_directory here(dir.path());
    ASSERT_EQ(write_in_background("parent", [](pending_file& out) { return out.write("p"); })->wait(),
              write_state::written);
    EXPECT_EXIT(
        {
            write_in_background("child", [](pending_file& out) { return out.write("c"); });
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(orvix::test::read_file(dir.path() / "child"), "c");
}

}  // namespace
}  // namespace platform

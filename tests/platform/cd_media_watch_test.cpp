// The media watch: a disc that goes, comes or is swapped in a simulated drive or a disc-image
// drive is reported once, in order; what the drives held at the start is not reported.
#include "platform/cd_media_watch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/paths.h"
#include "tests/support/cd_image.h"
#include "tests/support/temp_folder.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

const char* const disc_a = "track 1 00:02:00\ntrack 2 01:00:00\nleadout 02:00:00\n";
const char* const disc_b = "track 1 00:02:00\ntrack 2 00:40:00\nleadout 03:00:00\n";

class CdMediaWatch : public ::testing::Test {
protected:
    void SetUp() override {
        folder.write("cd/toc.txt", disc_a);
        cue = orvix::test::write_cd_image(folder.path(), "disc", {588, 588});
        ASSERT_TRUE(set_drive({"D:", drive_kind::cdrom, (folder.path() / "cd").string(), ""}));
        ASSERT_TRUE(set_drive({"e:", drive_kind::cdrom, cue.string(), ""}));
    }
    void TearDown() override {
        watch.reset();
        reset_drives();
    }
    void start(std::chrono::milliseconds period = 20ms) {
        watch = std::make_unique<cd_media_watch>(
            [this](const std::string& drive, cd_media_change change) {
                std::lock_guard guard(mutex);
                seen.push_back(drive + (change == cd_media_change::arrived ? " arrived" : " removed"));
            },
            period);
    }
    // The reports once `count` of them came (or two seconds passed).
    std::vector<std::string> reports(std::size_t count) {
        for (int i = 0; i < 200; ++i) {
            {
                std::lock_guard guard(mutex);
                if (seen.size() >= count) break;
            }
            std::this_thread::sleep_for(10ms);
        }
        std::lock_guard guard(mutex);
        return std::exchange(seen, {});
    }

    orvix::test::temp_folder folder;
    std::filesystem::path cue;
    std::mutex mutex;
    std::vector<std::string> seen;
    std::unique_ptr<cd_media_watch> watch;
};

TEST_F(CdMediaWatch, ASimulatedDiscGoesComesAndIsSwapped) {
    start();
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(reports(0).empty());  // the discs in at the start are no news

    std::filesystem::remove(folder.path() / "cd" / "toc.txt");
    EXPECT_EQ(reports(1), std::vector<std::string>{"D: removed"});
    folder.write("cd/toc.txt", disc_a);
    EXPECT_EQ(reports(1), std::vector<std::string>{"D: arrived"});
    folder.write("cd/toc.txt", disc_b);
    EXPECT_EQ(reports(2), (std::vector<std::string>{"D: removed", "D: arrived"}));
    // A table that does not read is no disc.
    folder.write("cd/toc.txt", "track 1 00:02:00\n");
    EXPECT_EQ(reports(1), std::vector<std::string>{"D: removed"});
}

TEST_F(CdMediaWatch, ADiscImageGoesAndComesBackAndTheWatchStops) {
    start();
    std::filesystem::remove(cue);
    EXPECT_EQ(reports(1), std::vector<std::string>{"e: removed"});
    orvix::test::write_cd_image(folder.path(), "disc", {588, 588});
    EXPECT_EQ(reports(1), std::vector<std::string>{"e: arrived"});

    watch->stop();
    std::filesystem::remove(cue);
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(reports(0).empty());
}

// Without a device drive the watch needs no period: files, folders and the table itself tell
// it when to look, a drive added later and a folder made later included.
TEST_F(CdMediaWatch, FilesFoldersAndTheTableAreWatchedWithoutAPeriod) {
    start(std::chrono::hours(1));
    std::filesystem::remove(folder.path() / "cd" / "toc.txt");
    EXPECT_EQ(reports(1), std::vector<std::string>{"D: removed"});
    std::filesystem::remove(cue);
    EXPECT_EQ(reports(1), std::vector<std::string>{"e: removed"});

    ASSERT_TRUE(set_drive({"F:", drive_kind::cdrom, (folder.path() / "later").string(), ""}));
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(reports(0).empty());  // empty when first seen
    folder.write("later/toc.txt", disc_b);
    EXPECT_EQ(reports(1), std::vector<std::string>{"F: arrived"});
}

TEST(CdDiscIdentity, NoDiscNoCdDrive) {
    orvix::test::temp_folder folder;
    EXPECT_EQ(cd_disc_identity({"D:", drive_kind::cdrom, (folder.path() / "none").string(), ""}, ""), "");
    EXPECT_EQ(cd_disc_identity({"E:", drive_kind::cdrom, (folder.path() / "none.cue").string(), ""}, ""), "");
    EXPECT_EQ(cd_disc_identity({"F:", drive_kind::cdrom, "/dev/orvix-no-such-device", ""}, "old"), "");
    folder.write("toc.txt", disc_a);
    EXPECT_EQ(cd_disc_identity({"G:", drive_kind::fixed, folder.path().string(), ""}, ""), "");
    EXPECT_NE(cd_disc_identity({"D:", drive_kind::cdrom, folder.path().string(), ""}, ""), "");
}

}  // namespace
}  // namespace platform

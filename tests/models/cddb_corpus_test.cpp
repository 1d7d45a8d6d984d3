// The checked-in inputs of the CDDB fuzz target, as a plain test.
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/paths.h"
#include "tests/models/cddb_fuzz.h"
#include "tests/support/temp_folder.h"

namespace orvix {
namespace {

// Runs each checked-in input through the same checks as the fuzz target and expects an empty
// message. The temporary folder is made the working directory because the checks use relative file
// names. any makes an empty corpus folder fail.
TEST(CddbCorpus, ParsersKeepTheirPromises) {
    test::temp_folder folder;
    test::working_directory cwd(folder.path());
    test::prepare_cddb_check(folder.path());
    const auto corpus = std::filesystem::path(ORVIX_SOURCE_DIR) / "tests/models/cddb_corpus";
    bool any = false;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        SCOPED_TRACE(entry.path().filename().string());
        const std::string bytes = test::read_file(entry.path());
        EXPECT_EQ(test::check_cddb_input(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), "");
        any = true;
    }
    EXPECT_TRUE(any);
    // prepare_cddb_check mapped drive "d:"; this drops it.
    platform::reset_drives();
}

}  // namespace
}  // namespace orvix

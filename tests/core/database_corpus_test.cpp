#include <filesystem>

#include <gtest/gtest.h>

#include "tests/core/database_fuzz.h"
#include "tests/support/temp_folder.h"

namespace orvix {
namespace {

// The checked-in fuzz inputs: each read by the database reader and by the reference
// reading must give the same tree and the same outcome.
TEST(DatabaseCorpus, ReaderAgreesWithReference) {
    test::temp_folder folder;
    test::working_directory cwd(folder.path());
    auto corpus = std::filesystem::path(ORVIX_SOURCE_DIR) / "tests/core/database_corpus";
    int inputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        SCOPED_TRACE(entry.path().filename().string());
        std::string bytes = test::read_file(entry.path());
        EXPECT_EXIT(
            {
                test::check_database_input(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                           bytes.size());
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "");
        ++inputs;
    }
    EXPECT_GT(inputs, 0);
}

}  // namespace
}  // namespace orvix

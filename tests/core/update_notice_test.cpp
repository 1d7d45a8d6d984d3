#include "engine/update/update_notice.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "tests/support/temp_folder.h"

namespace {

TEST(update_notice, tells_version_and_address_and_nothing_else) {
    struct row {
        const char* file;
        const char* notice;
    } rows[] = {
        {"2.0\r\nhttps://example.org/orvix\r\n",
         "ORVIX 2.0 is available.\nGet it from https://example.org/orvix and install it yourself.\n"
         "This updater downloads and installs nothing."},
        {"2.0\n", "ORVIX 2.0 is available.\nGet it from the ORVIX web site and install it yourself.\n"
                  "This updater downloads and installs nothing."},
        {"2.0\x1b[31m\r\nftp://x\r\n", "ORVIX 2.0[31m is available.\nGet it from the ORVIX web site and install it yourself.\n"
                                       "This updater downloads and installs nothing."},
        {"", ""},
        {"\r\n2.0\r\n", ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.file);
        EXPECT_EQ(orvix::update_notice(r.file), r.notice);
    }
    EXPECT_EQ(orvix::update_notice(std::string(1000, '9')).find(std::string(201, '9')), std::string::npos);
}

// The program as the shutdown starts it: in the program folder, beside "uptmp".
TEST(update_program, reads_uptmp_in_its_working_folder) {
    orvix::test::temp_folder folder;
    folder.write("uptmp", "3.1\r\nhttps://example.org/get\r\n");
    std::string command = "cd '" + folder.path().string() + "' && ORVIX_DISPLAY=headless '" +
                          std::string(ORVIX_PROGRAM_DIR) + "/update'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::string output;
    char buffer[256];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0);
    EXPECT_NE(output.find("ORVIX 3.1 is available.\nGet it from https://example.org/get"), std::string::npos)
        << output;
}

}  // namespace

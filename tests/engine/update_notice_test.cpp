/*
 * Checks the update notice two ways. update_notice turns a downloaded version file's text into the
 * message shown. The built update program, run in a shell with a made-up home, must find that file
 * only in the user's cache folder. The first test compares the notice text directly; the second
 * looks for the notice's opening lines in the program's output and matches the exit status to
 * whether the file was found.
 */
#include "engine/update/update_notice.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/command_output.h"
#include "tests/support/temp_folder.h"

namespace {

TEST(update_notice, tells_version_and_address_and_nothing_else) {
    struct row {
        const char* file;
        // Expected notice, empty when the file's first line holds no version. In the third row the
        // escape byte is dropped while its printable rest stays, and the unaccepted second line
        // falls back to the web-site wording.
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
    // A 1000-digit version must never reach the notice as 201 digits in a row, so a long version
    // is cut short.
    EXPECT_EQ(orvix::update_notice(std::string(1000, '9')).find(std::string(201, '9')), std::string::npos);
}

// The program as the shutdown starts it, in the program folder: it reads the version file
// where the program downloads it, the user's cache folder, and nowhere else.
TEST(update_program, reads_uptmp_in_the_users_cache_folder) {
    struct row {
        const char* file;  // below the test's home
        bool cache_variable;
        bool found;
    } rows[] = {
        {"cache/orvix/uptmp", true, true},
        {".cache/orvix/uptmp", false, true},
        {"data/orvix/uptmp", true, false},
        {"program/uptmp", true, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.file);
        orvix::test::temp_folder home;
        std::filesystem::create_directories(home.path() / "program");
        home.write(r.file, "3.1\r\nhttps://example.org/get\r\n");
        const std::string h = home.path().string();
        // env -u clears any inherited XDG_CACHE_HOME, so rows without cache_variable leave the
        // program only HOME's .cache folder to fall back on.
        std::string command = "cd '" + h + "/program' && env -u XDG_CACHE_HOME HOME='" + h + "' XDG_CONFIG_HOME='" + h +
                              "/config' XDG_DATA_HOME='" + h + "/data' " +
                              (r.cache_variable ? "XDG_CACHE_HOME='" + h + "/cache' " : "") + "ORVIX_KERNEL_SCOPE='" +
                              std::string(std::getenv("ORVIX_KERNEL_SCOPE")) + "_update'" +
                              " ORVIX_DISPLAY=headless '" + std::string(ORVIX_PROGRAM_DIR) + "/update'";
        int status = -1;
        const std::string output = orvix::test::run(command, &status);
        // Exit status zero is expected exactly when the version file is found.
        EXPECT_EQ(status == 0, r.found) << output;
        EXPECT_EQ(output.find("ORVIX 3.1 is available.\nGet it from https://example.org/get") != std::string::npos,
                  r.found)
            << output;
    }
}

}  // namespace

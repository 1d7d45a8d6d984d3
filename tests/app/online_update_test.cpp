/*
 * Tests the online update check against a local HTTP server. The fixture maps the registry and the
 * user folders into temporary folders and sets socket timeouts. It also resets the global
 * update_available flag and the control manager, and undoes all of it in the destructor. Update
 * threads run while the test thread serves their main-thread requests. The tests cover the
 * autodial setting being replaced during the check and put back, the options toggle, version
 * comparison, and failures. They also cover slow or oversized replies and where the downloaded
 * version file may be left.
 */
#include "app/online_update.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <thread>

#include "core/process_values.h"
#include "core/socket_stream.h"
#include "framework/class_registry.h"
#include "framework/control.h"
#include "framework/control_manager.h"
#include "platform/main_thread.h"
#include "platform/registry.h"
#include "platform/user_folders.h"
#include "tests/core/http_test_server.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace std::chrono_literals;
using orvix::test::http_reply;
using orvix::test::http_response;
using orvix::test::http_test_server;

// Stands for the options script control: only its database entry matters here.
class options_stub : public orvix::control {};
// Registering the stub lets set_value on "UpdateTestOptions.PY_Options…" create a live options
// control.
ORVIX_REGISTER_CONTROL_CLASS("UpdateTestOptions", options_stub);

const char* const settings = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
const auto hkcu = platform::registry_root::current_user;

std::optional<platform::registry_data> read_autodial() {
    return platform::registry_read(hkcu, settings, "EnableAutodial");
}

class online_update_test : public ::testing::Test {
protected:
    // Members start in declaration order, so folder exists before cwd uses it and home before
    // cache. The socket timeouts in force are saved here so the destructor can put them back.
    online_update_test() : cwd(folder.path()), saved(orvix::socket_timeouts()) {
        // The constructing thread becomes the main thread, whose serve_main_thread_requests
        // answers the update thread's questions.
        platform::set_main_thread();
        platform::set_registry_folder((home.path() / "registry").string());
        // The working folder is the program folder; what the program writes is mapped below
        // the user's folders, made here.
        platform::use_user_folders({folder.path().string(), (home.path() / "config").string(),
                                    (home.path() / "data").string(), "", "", cache.string()});
        orvix::set_socket_timeouts({1000, 1000, 500});
        // The flag is global, so a value left by an earlier test could otherwise pass a check
        // here.
        orvix::update_available = false;
        orvix::control_manager::instance().reset();
    }
    ~online_update_test() override {
        platform::stop_user_folders();
        orvix::control_manager::instance().reset();
        orvix::set_socket_timeouts(saved);
        platform::set_registry_folder("");
        // Clears the source that some tests set directly, so it cannot reach the next test.
        orvix::set_update_source("", "");
        orvix::update_available = false;
    }

    // The database entry "ORVIX" and, when `option` is given, a live options control.
    void make_database(const std::string& version, const std::string& update_url,
                       std::optional<std::string> option) {
        auto& manager = orvix::control_manager::instance();
        manager.set_value("ORVIX.ORVIX.Version", version);
        manager.set_value("ORVIX.ORVIX.UpdateUrl", update_url);
        // Without an option there is no options control, which is the case where the update thread
        // does nothing.
        if (!option) return;
        manager.set_value("UpdateTestOptions.PY_Options.Option.Toggle.OnlineUpdate", *option);
        ASSERT_TRUE(manager.get_control("UpdateTestOptions", "PY_Options"));
    }

    // Runs the update thread while this (main) thread serves its requests; returns the log.
    std::string run_update_thread() {
        testing::internal::CaptureStdout();
        // The loop must keep serving requests until the worker ends. Otherwise a worker waiting on
        // a main-thread question never finishes, and join hangs.
        std::atomic<bool> finished{false};
        std::thread worker([&] {
            orvix::update_thread(0ms);
            finished = true;
        });
        while (!finished) {
            platform::serve_main_thread_requests();
            std::this_thread::sleep_for(1ms);
        }
        worker.join();
        return testing::internal::GetCapturedStdout();
    }

    orvix::test::temp_folder folder;
    orvix::test::temp_folder home;
    const std::filesystem::path cache = home.path() / "cache";
    orvix::test::working_directory cwd;
    platform::socket_timeouts saved;
};

TEST_F(online_update_test, a_newer_version_is_offered_and_autodial_is_put_back) {
    // The registry holds a DWORD of 1 before the check, and it must be exactly this again
    // afterwards.
    const platform::registry_data found{platform::reg_dword, std::string("\1\0\0\0", 4)};
    ASSERT_TRUE(platform::registry_write(hkcu, settings, "EnableAutodial", found));
    std::optional<platform::registry_data> during;
    http_test_server server({{http_response("200 OK", "2.0\r\nnotes\r\n")}},
                            [&](const std::string&) { during = read_autodial(); });
    make_database("1.5", server.url("/version.txt"), "true");
    // The detached thread's questions are answered by the loop below, which gives up after 5
    // seconds.
    orvix::start_update_thread("ORVIX", 0ms);  // reads the source; its own thread is not waited for
    for (auto end = std::chrono::steady_clock::now() + 5s;
         !orvix::update_available && std::chrono::steady_clock::now() < end;)
        platform::serve_main_thread_requests();
    EXPECT_TRUE(orvix::update_available);
    // The detached thread restores the setting right after raising the flag.
    for (auto end = std::chrono::steady_clock::now() + 5s;
         read_autodial() != found && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(during);
    // During the download the setting is four zero bytes of binary type, not the DWORD found
    // before.
    EXPECT_EQ(*during, (platform::registry_data{platform::reg_binary, std::string(4, '\0')}));
    EXPECT_EQ(read_autodial(), found);
    EXPECT_EQ(orvix::test::read_file(cache / "uptmp"), "2.0\r\nnotes\r\n") << "left for the updater";
}

TEST_F(online_update_test, the_option_false_disables_the_check) {
    http_test_server server({{http_response("200 OK", "2.0\n")}});
    make_database("1.5", server.url("/version.txt"), "false");
    orvix::set_update_source(server.url("/version.txt"), "1.5");
    std::string log = run_update_thread();
    // The log shows the check stopped before any request; the server confirms none arrived.
    EXPECT_EQ(log, "update disabled\n");
    EXPECT_FALSE(orvix::update_available);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(online_update_test, without_the_options_control_nothing_happens) {
    http_test_server server({{http_response("200 OK", "2.0\n")}});
    make_database("1.5", server.url("/version.txt"), std::nullopt);
    orvix::set_update_source(server.url("/version.txt"), "1.5");
    EXPECT_EQ(run_update_thread(), "");
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(online_update_test, an_absent_autodial_stays_absent_and_empty_sources_make_no_request) {
    http_test_server server({{http_response("200 OK", "2.0\n")}});
    make_database("1.5", server.url("/version.txt"), "");
    orvix::set_update_source("", "1.5");
    std::string log = run_update_thread();
    // The log prints the empty source after "check update ". An empty URL makes no request, and no
    // autodial value is created where none was.
    EXPECT_EQ(log, "check update \n");
    EXPECT_FALSE(read_autodial());
    EXPECT_TRUE(server.requests().empty());

    orvix::set_update_source(server.url("/version.txt"), "1.5");
    run_update_thread();
    EXPECT_TRUE(orvix::update_available) << "an empty option lets the check go on";
    EXPECT_FALSE(read_autodial());
}

TEST_F(online_update_test, versions_compare_as_decimal_numbers) {
    struct row {
        const char* offered;
        const char* own;
        bool newer;
    } rows[] = {
        {"2.0\r\n", "1.5", true},
        {"1.10\r\n", "1.9", false},
        {"1.5\r\n", "1.5", false},
        {" 2 \r\nhttps://example.org/get\r\n", "1.5", true},
        {"\r\n2.0\r\n", "1.5", false},
        {"new\r\n", "1.5", false},
        {"2.0", "abc", false},
        // Only a whole version is one: a line that merely starts with digits offers nothing.
        {"1.6 beta\n", "1.5", false},
        {"210 x 1002 \x89PNG\r\n", "1.5", false},
        {"2.0.1\n", "1.5", false},
        {"2.\n", "1.5", false},
        {".5\n", "0.1", false},
        {"inf\n", "1.5", false},
        {"1e9\n", "1.5", false},
        {"+2.0\n", "1.5", false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.offered) + " against " + r.own);
        http_test_server server({{http_response("200 OK", r.offered)}});
        testing::internal::CaptureStdout();
        EXPECT_EQ(orvix::check_update(server.url("/v"), r.own), r.newer);
        testing::internal::GetCapturedStdout();
    }
}

TEST_F(online_update_test, failures_offer_nothing) {
    home.write("cache/uptmp", "9.0\n");
    {
        http_test_server server({{http_response("404 Not Found", "9.0\n")}});
        testing::internal::CaptureStdout();
        // The 404 reply both offers nothing and deletes the uptmp written beforehand.
        EXPECT_FALSE(orvix::check_update(server.url("/v"), "1.5"));
        testing::internal::GetCapturedStdout();
        EXPECT_FALSE(std::filesystem::exists(cache / "uptmp")) << "the failed download removed it";
    }
    int closed_port;
    {
        http_test_server server({{""}});
        // The server is gone once its scope ends, which leaves a port that the checks below try to
        // reach.
        closed_port = server.port();
    }
    std::string unreachable = "http://127.0.0.1:" + std::to_string(closed_port) + "/v";
    EXPECT_FALSE(orvix::check_server(unreachable));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(orvix::check_update(unreachable, "1.5"));
    // check_update prints nothing here because the server check fails before any download starts.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "no download is tried";
}

TEST_F(online_update_test, restore_autodial_at_shutdown_is_harmless_without_a_check) {
    const platform::registry_data found{platform::reg_dword, std::string("\1\0\0\0", 4)};
    ASSERT_TRUE(platform::registry_write(hkcu, settings, "EnableAutodial", found));
    // restore_autodial with no check before it leaves the stored DWORD as it was.
    orvix::restore_autodial();
    EXPECT_EQ(read_autodial(), found);
}

}  // namespace

namespace {

// Hostile update servers: the check ends within its limit, writes at most the version file's
// limit and leaves no file behind.
TEST_F(online_update_test, hostile_servers_cannot_hold_or_fill_the_check) {
    struct row {
        const char* name;
        http_reply reply;
    } rows[] = {
        {"endless version file", {"HTTP/1.0 200 OK\r\n\r\n9.0\n", http_reply::close, 0, std::string(4096, '9')}},
        {"version file over the limit",
         {http_response("200 OK", "9.0\n" + std::string(orvix::version_file_limit, '\n'))}},
        {"endless header line", {"HTTP/1.0 200 OK\r\nX: ", http_reply::close, 0, std::string(4096, 'a')}},
        // One byte every 200 ms: no single receive times out, the check's limit ends it.
        {"one byte at a time", {"HTTP/1.0 200 OK\r\n\r\n9.0\n", http_reply::close, 0, "\n", 100000, 200}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        http_test_server server({r.reply});
        const auto before = std::chrono::steady_clock::now();
        testing::internal::CaptureStdout();
        // The third argument gives the whole check 2 seconds. The test allows 5 for the check to
        // end and to clean up.
        EXPECT_FALSE(orvix::check_update(server.url("/v"), "1.5", 2s));
        testing::internal::GetCapturedStdout();
        EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
        for (const auto& place : {cache, folder.path()}) {
            EXPECT_FALSE(std::filesystem::exists(place / "uptmp"));
            EXPECT_FALSE(std::filesystem::exists(place / "uptmp.download"));
        }
        // 32u << 20 is 33,554,432 bytes, the most the server may have sent before the check stops
        // reading.
        EXPECT_LT(server.sent(), 32u << 20);
    }
}

TEST_F(online_update_test, a_start_removes_what_a_killed_check_left) {
    // A partial download of 100,000 bytes, as a killed check would leave in the cache folder.
    home.write("cache/uptmp.download", std::string(100000, '9'));
    testing::internal::CaptureStdout();
    orvix::start_update_thread("ORVIX", 0ms);
    // The thread finds no options control and ends; its question is answered here.
    const auto end = std::chrono::steady_clock::now() + 300ms;
    while (std::chrono::steady_clock::now() < end) platform::serve_main_thread_requests();
    testing::internal::GetCapturedStdout();
    // The leftover is removed at the start of the thread, even though the check itself never runs
    // without an options control.
    EXPECT_FALSE(std::filesystem::exists(cache / "uptmp.download"));
}

// An installed program folder is shared and read-only, and the data folder holds what the user
// keeps: the check downloads into the cache folder only, and a version file an earlier version
// left in the data folder goes.
TEST_F(online_update_test, the_version_file_stays_out_of_the_program_and_data_folders) {
    // Version files in the data folder are removed, and the new one goes to the cache folder only.
    home.write("data/uptmp", "1.0\r\n");
    home.write("data/uptmp.download", "1.");
    http_test_server server({{http_response("200 OK", "2.0\r\nhttps://example.org/get\r\n")}});
    make_database("1.5", server.url("/version.txt"), "true");
    testing::internal::CaptureStdout();
    orvix::start_update_thread("ORVIX", 0ms);
    for (auto end = std::chrono::steady_clock::now() + 5s;
         !orvix::update_available && std::chrono::steady_clock::now() < end;)
        platform::serve_main_thread_requests();
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(orvix::update_available);
    EXPECT_EQ(orvix::test::read_file(cache / "uptmp"), "2.0\r\nhttps://example.org/get\r\n");
    for (const auto& place : {folder.path(), home.path() / "data"}) {
        SCOPED_TRACE(place.string());
        EXPECT_FALSE(std::filesystem::exists(place / "uptmp"));
        EXPECT_FALSE(std::filesystem::exists(place / "uptmp.download"));
    }
}

}  // namespace

#pragma once
// A simulated CD drive "d:" holding the three-track example disc (id 0x10029703), a
// temporary working folder for "cddb.db" and "pdata", an empty control database, and
// helpers that make CDDB answers and local title databases.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "framework/control_manager.h"
#include "framework/window_procedure.h"
#include "models/cddb_info.h"
#include "models/cddb_lookup.h"
#include "models/local_title_database.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/window.h"
#include "tests/core/http_test_server.h"
#include "tests/models/title_database_bytes.h"
#include "tests/support/temp_folder.h"

namespace orvix::test {

constexpr std::uint32_t example_id = 0x10029703;
inline const char* const example_toc =
    "track 1 00:02:00\ntrack 2 03:30:10\ntrack 3 07:05:40\nleadout 11:05:61\n";
inline const char* const other_toc = "track 1 00:02:00\ntrack 2 01:00:00\nleadout 05:00:00\n";

// "HTTP/1.0 200 OK" with the CDDB text as body.
inline http_reply cddb_reply(const std::string& body) { return {http_response("200 OK", body)}; }

class cddb_test : public ::testing::Test {
protected:
    void SetUp() override {
        control_manager::instance().reset();
        insert(example_toc);
        ASSERT_TRUE(platform::set_drive({"d:", platform::drive_kind::cdrom, (folder.path() / "cd").string(), ""}));
        procedure_state().cddb_ask_flag = true;
        cddb_servers() = {"127.0.0.1", 0};
        platform::take_shown_message_boxes();
        platform::set_cursor(0);
    }
    void TearDown() override {
        platform::take_shown_message_boxes();
        platform::reset_drives();
        cddb_servers() = {};
        control_manager::instance().reset();
    }
    void insert(const std::string& toc) { folder.write("cd/toc.txt", toc); }
    void eject() { std::filesystem::remove(folder.path() / "cd/toc.txt"); }
    void write(const std::string& file, const std::string& bytes) { folder.write(file, bytes); }
    std::string cache() const { return read_file(folder.path() / "cddb.db"); }
    static void set(const std::string& key, const std::string& value) {
        control_manager::instance().set_value(key, value);
    }

    temp_folder folder;
    working_directory cwd{folder.path()};
};

}  // namespace orvix::test

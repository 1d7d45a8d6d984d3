// The checked-in inputs of the parser fuzz targets, replayed: none may make its check abort.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/fuzz/parser_checks.h"
#include "tests/support/temp_folder.h"

namespace orvix::test {
namespace {

TEST(ParserCorpora, EveryInputPassesItsCheck) {
    // Pairs each corpus folder under tests/fuzz with the check that replays it; a fuzz target's
    // inputs are replayed here only if its row is listed.
    struct row {
        const char* corpus;
        void (*check)(const std::uint8_t*, std::size_t);
    } rows[] = {
        {"http_head_corpus", check_http_head_input},   {"job_text_corpus", check_job_text_input},
        {"color_table_corpus", check_color_table_input}, {"cd_toc_corpus", check_cd_toc_input},
        {"record_corpus", check_record_input},         {"registry_store_corpus", check_registry_store_input},
        {"language_texts_corpus", check_language_texts_input}, {"curve_corpus", check_curve_input},
        {"scripted_rows_corpus", check_scripted_rows_input}, {"pcd_corpus", check_pcd_input},
        {"film_corpus", check_film_input},
        {"cursor_file_corpus", check_cursor_file_input},
        {"engine_status_corpus", check_engine_status_input},
        {"ipc_request_corpus", check_ipc_request_input},
        {"update_version_corpus", check_update_version_input},
        {"user_dirs_corpus", check_user_dirs_input},
        {"mp3_input_corpus", check_mp3_input},
        {"cd_image_corpus", check_cd_image_input},
        {"window_packet_corpus", check_window_packet_input},
        {"desktop_links_corpus", check_desktop_links_input},
        {"hand_over_corpus", check_hand_over_input},
        {"burn_list_corpus", check_burn_list_input},
    };
    for (const auto& r : rows) {
        // Each corpus runs in its own temporary folder as the working directory, because the
        // checks write and read their files there.
        temp_folder folder;
        working_directory cwd(folder.path());
        const auto corpus = std::filesystem::path(ORVIX_SOURCE_DIR) / "tests/fuzz" / r.corpus;
        int inputs = 0;
        for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
            SCOPED_TRACE(std::string(r.corpus) + "/" + entry.path().filename().string());
            const std::string bytes = read_file(entry.path());
            // Runs each input in a death-test child, so an abort fails only that input, and the
            // trace names it. The statement must end the process, which is why the explicit
            // exit(0) supplies the expected clean exit code.
            EXPECT_EXIT(
                {
                    r.check(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
                    std::exit(0);
                },
                ::testing::ExitedWithCode(0), "");
            ++inputs;
        }
        // Requires at least one input, so an empty corpus folder cannot pass silently.
        EXPECT_GT(inputs, 0) << r.corpus;
    }
}

}  // namespace
}  // namespace orvix::test

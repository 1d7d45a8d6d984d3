#include "core/shown_name.h"

#include <gtest/gtest.h>

#include <string>

namespace orvix {
namespace {

// A name shows every byte it holds on one line, and a long one keeps its start and its end
// without splitting a character.
TEST(shown_name, control_bytes_are_written_out_and_a_long_name_is_cut_in_its_middle) {
    struct row {
        const char* what;
        std::string name, shown;
    } rows[] = {
        {"plain", "/m/Song.mp3", "/m/Song.mp3"},
        {"line breaks", "/m/a\r\nb.mp3", "/m/a\\r\\nb.mp3"},
        {"NUL and escape", std::string("/m/a\0b\x1b.mp3", 11), "/m/a\\0b\\x1b.mp3"},
        {"long", "/m/" + std::string(200, 'a') + "/end.mp3",
         "/m/" + std::string(23, 'a') + "..." + std::string(43, 'a') + "/end.mp3"},
        {"long, cut in a character", "/" + std::string(24, 'a') + "\xc3\xa9" + std::string(100, 'b'),
         "/" + std::string(24, 'a') + "..." + std::string(51, 'b')},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(shown_name(r.name), r.shown);
    }
}

}  // namespace
}  // namespace orvix

// The opener's run for F1: only an opener that ends well counts as having shown the page.
#include "app/help_page.h"

#include <gtest/gtest.h>

namespace orvix {
namespace {

struct run_case {
    const char* what;
    std::string program;
    std::vector<std::string> arguments;
    bool shown;
};

TEST(help_page, only_an_opener_that_ends_with_code_zero_counts_as_shown) {
    const run_case cases[] = {
        {"ends well", "true", {}, true},
        {"fails (no browser)", "false", {}, false},
        {"ends with the code of its choice", "sh", {"-c", "exit 3"}, false},
        {"killed", "sh", {"-c", "kill -9 $$"}, false},
        {"not there", "/nonexistent/xdg-open", {}, false},
        {"takes its argument as it is", "sh", {"-c", "test \"$1\" = 'a page; with blanks'", "sh", "a page; with blanks"},
         true},
    };
    for (const auto& c : cases) EXPECT_EQ(runs_to_success(c.program, c.arguments), c.shown) << c.what;
}

}  // namespace
}  // namespace orvix

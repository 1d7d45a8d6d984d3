// The main window as a user handles it with the mouse: moved by its title strip, sent to the
// task bar and closed by its own buttons.
#include <filesystem>

#include "tests/e2e/desktop.h"

namespace orvix::test {
namespace {

using namespace std::chrono_literals;

using main_window = desktop;

TEST_F(main_window, moves_with_its_title_strip) {
    ASSERT_TRUE(start()) << output();
    const auto before = main_origin();
    hands().drag(at(120, 16), at(120 + 70, 16 + 45));
    EXPECT_TRUE(eventually([&] {
        const auto now = main_origin();
        return now.x == before.x + 70 && now.y == before.y + 45;
    }, 5s)) << output();
    // A press on the playlist selects a row and leaves the window where it is.
    const auto moved = main_origin();
    hands().drag(at(120, 120), at(200, 160));
    EXPECT_EQ(main_origin().x, moved.x);
    EXPECT_EQ(main_origin().y, moved.y);
}

TEST_F(main_window, its_minimise_button_asks_the_desktop_to_iconify_it) {
    ASSERT_TRUE(start()) << output();
    hands().iconify_requests();
    click(434, 18);
    EXPECT_TRUE(eventually([&] {
        for (const auto& title : hands().iconify_requests())
            if (title == main_title) return true;
        return false;
    }, 5s)) << output();
}

TEST_F(main_window, its_close_button_ends_the_program_in_order) {
    write("debug", "");  // traces the shutdown's steps
    ASSERT_TRUE(start()) << output();
    click(458, 18);
    ASSERT_EQ(wait_for_end(), 0) << output();
    EXPECT_NE(output().find("S_Main -> control::set ( Engine , save )"), std::string::npos) << output();
}

}  // namespace
}  // namespace orvix::test

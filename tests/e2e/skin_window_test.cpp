// The main window as a user handles it with the mouse: moved by its title strip, sent to the
// task bar and closed by its own buttons.
#include <filesystem>
#include <functional>
#include <sstream>

#include "tests/e2e/desktop.h"

namespace orvix::test {
namespace {

using namespace std::chrono_literals;

using main_window = desktop;

// The colour of the backdrop's tile at a window pixel (data/tools/make_bitmaps.py): faint
// diagonal lines eight pixels apart.
unsigned backdrop(int x, int y) { return (x + y) % 8 == 0 ? 0x1A2862 : 0x162254; }
constexpr unsigned title_band = 0x5A8CDC;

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

TEST_F(main_window, maximised_the_backdrop_covers_it_the_rows_stay_centred_and_restored_they_come_back) {
    ASSERT_TRUE(start()) << output();
    const auto before = hands().window_area(main_title);
    ASSERT_TRUE(before);
    const int dx = screen_width - before->width, dy = screen_height - before->height;
    // A point of a key's face left of its label, in window pixels, and its colour at rest.
    const auto face = [&](int x, int y) { const auto p = at(x + 4, y + 10); return hands().pixel(p.x, p.y); };
    const unsigned key = 0x99B2DA;
    ASSERT_TRUE(eventually([&] { return face(106, 238) == key; }, 5s)) << std::hex << face(106, 238);
    struct place {
        const char* name;
        int x, y;
    };
    const place transport[] = {{"B_Back", 18, 238}, {"B_Play", 106, 238}, {"B_Forward", 376, 238}};

    click(410, 18);
    ASSERT_TRUE(eventually([&] {
        const auto now = hands().window_area(main_title);
        return now && now->width == screen_width && get("Button", "B_Play", "Y") == std::to_string(238 + dy);
    }, 10s)) << output();
    // The time and transport rows keep to the middle, the title strip's buttons to the right.
    for (const auto& k : transport) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(get("Button", k.name, "X"), std::to_string(k.x + dx / 2));
        EXPECT_TRUE(eventually([&] { return face(k.x + dx / 2, k.y + dy) == key; }, 5s)) << std::hex << face(k.x + dx / 2, k.y + dy);
    }
    EXPECT_EQ(get("Bitmap", "TO_Time", "X"), std::to_string(18 + dx / 2));
    EXPECT_EQ(face(106, 238 + dy), backdrop(110, 248 + dy));  // not left behind at the left edge
    // The backdrop's pattern runs on without a seam along the bottom and the right edge, and
    // the title strip's band crosses the whole width.
    const auto off_pattern = [&](int x, int y, int width, int height, const std::function<unsigned(int, int)>& want) {
        const auto got = hands().pixels(x, y, width, height);
        for (int i = 0; i < width * height; ++i) {
            const int px = x + i % width, py = y + i / width;
            if (got[i] != want(px, py)) {
                std::ostringstream where;
                where << std::hex << got[i] << " at " << std::dec << px << "," << py;
                return where.str();
            }
        }
        return std::string();
    };
    EXPECT_EQ(off_pattern(0, screen_height - 3, screen_width, 1, backdrop), "");
    EXPECT_EQ(off_pattern(screen_width - 6, 36, 1, screen_height - 36, backdrop), "");
    EXPECT_EQ(off_pattern(0, 31, screen_width, 1, [](int, int) { return title_band; }), "");

    click(410 + dx, 18);
    ASSERT_TRUE(eventually([&] {
        const auto now = hands().window_area(main_title);
        return now && now->width == before->width && get("Button", "B_Play", "Y") == "238";
    }, 10s)) << output();
    for (const auto& k : transport) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(get("Button", k.name, "X"), std::to_string(k.x));
        EXPECT_TRUE(eventually([&] { return face(k.x, k.y) == key; }, 5s)) << std::hex << face(k.x, k.y);
    }
    EXPECT_EQ(get("Bitmap", "TO_Time", "X"), "18");
    EXPECT_EQ(get("ListView", "LV_PlaylistFileLister", "Height"), "100");

    // Restored, it stays so at the next start.
    click(458, 18);
    ASSERT_EQ(wait_for_end(), 0) << output();
    ASSERT_TRUE(start()) << output();
    const auto next = hands().window_area(main_title);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->width, before->width);
    EXPECT_EQ(get("Button", "B_Play", "X"), "106");
}

}  // namespace
}  // namespace orvix::test

// The main window as a user handles it with the mouse: moved by its title strip, sent to the
// task bar and closed by its own buttons.
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/e2e/desktop.h"

namespace orvix::test {
namespace {

using namespace std::chrono_literals;

using main_window = desktop;

// The colour of the backdrop's tile at a window pixel (data/tools/make_bitmaps.py): faint
// diagonal lines eight pixels apart.
unsigned backdrop(int x, int y) { return (x + y) % 8 == 0 ? 0x1A2862 : 0x162254; }
constexpr unsigned title_band = 0x5A8CDC;

// The main window is never on the screen blank: the first look at it, taken as soon as it is
// there, while the program is still starting, shows the skin.
TEST_F(main_window, comes_up_with_its_skin_already_drawn) {
    std::atomic<bool> started{false};
    std::vector<unsigned> first_look;
    std::thread eyes([&] {
        x_input look(display_name());
        while (!started) {
            if (auto a = look.window_area(main_title)) {
                first_look = look.pixels(a->x, a->y, a->width, a->height);
                return;
            }
            std::this_thread::sleep_for(1ms);
        }
    });
    const bool up = start();
    started = true;
    eyes.join();
    ASSERT_TRUE(up) << output();
    ASSERT_FALSE(first_look.empty()) << "the window was never seen";
    const auto black = std::count(first_look.begin(), first_look.end(), 0u);
    EXPECT_LT(black * 4, static_cast<long>(first_look.size()))
        << black << " of " << first_look.size() << " pixels black";
    EXPECT_GT(std::count(first_look.begin(), first_look.end(), backdrop(1, 0)), 0) << "no backdrop tile";
}

TEST_F(main_window, moves_with_its_title_strip) {
    ASSERT_TRUE(start()) << output();
    const auto before = main_origin();
    const auto strip = point_in("WindowMover", "WM_ExchangeMover", 120, 16);
    hands().drag(strip, {strip.x + 70, strip.y + 45});
    EXPECT_TRUE(eventually([&] {
        const auto now = main_origin();
        return now.x == before.x + 70 && now.y == before.y + 45;
    }, 5s)) << output();
    // A press on the playlist selects a row and leaves the window where it is.
    const auto moved = main_origin();
    const auto list = centre_of("ListView", "LV_PlaylistFileLister");
    hands().drag(list, {list.x + 80, list.y + 40});
    EXPECT_EQ(main_origin().x, moved.x);
    EXPECT_EQ(main_origin().y, moved.y);
}

TEST_F(main_window, its_minimise_button_asks_the_desktop_to_iconify_it) {
    ASSERT_TRUE(start()) << output();
    hands().iconify_requests();
    click_on("Button", "B_Minimize");
    EXPECT_TRUE(eventually([&] {
        for (const auto& title : hands().iconify_requests())
            if (title == main_title) return true;
        return false;
    }, 5s)) << output();
}

TEST_F(main_window, its_close_button_ends_the_program_in_order) {
    write("debug", "");  // traces the shutdown's steps
    ASSERT_TRUE(start()) << output();
    click_on("Button", "B_Close");
    ASSERT_EQ(wait_for_end(), 0) << output();
    EXPECT_NE(output().find("S_Main -> control::set ( Engine , save )"), std::string::npos) << output();
}

TEST_F(main_window, maximised_the_backdrop_covers_it_the_rows_take_their_places_and_restored_they_come_back) {
    ASSERT_TRUE(start()) << output();
    const auto before = hands().window_area(main_title);
    ASSERT_TRUE(before);
    const int dx = screen_width - before->width, dy = screen_height - before->height;
    // A point of a key's face left of its label, in window pixels, and its colour at rest.
    const auto face = [&](int x, int y) { const auto p = at(x + 4, y + 10); return hands().pixel(p.x, p.y); };
    const unsigned key = 0xA8BFE3;
    const auto number = [&](const char* typ, const char* name, const char* property) {
        return std::atoi(get(typ, name, property).c_str());
    };
    struct place {
        const char* name;
        int x, y;
    };
    std::vector<place> transport;
    for (const char* name : {"B_Back", "B_Play", "B_Forward"})
        transport.push_back({name, number("Button", name, "X"), number("Button", name, "Y")});
    const int play_x = transport[1].x, play_y = transport[1].y;
    // Where the other rows' controls stand at rest, and how far each goes with the window's
    // growth (in halves of it): the time and the playlist's first keys stay at the left, the
    // position keeps to the middle, the volume and the fade keys go to the right edge.
    struct anchored {
        const char* typ;
        const char* name;
        int halves, x;
    };
    std::vector<anchored> rows = {{"Bitmap", "TO_Time", 0, 0},          {"MultiBitmap", "MBM_POSITION", 1, 0},
                                  {"MultiBitmap", "MBM_Volume", 2, 0},  {"Button", "B_NewList", 0, 0},
                                  {"Button", "B_SaveList", 0, 0},       {"Button", "B_FadeList", 2, 0},
                                  {"Button", "B_NoFadeList", 2, 0}};
    for (auto& r : rows) r.x = number(r.typ, r.name, "X");
    const int time_x = rows[0].x;
    const std::string list_height = get("ListView", "LV_PlaylistFileLister", "Height");
    ASSERT_TRUE(eventually([&] { return face(play_x, play_y) == key; }, 5s)) << std::hex << face(play_x, play_y);

    click_on("Button", "B_Maximize");
    ASSERT_TRUE(eventually([&] {
        const auto now = hands().window_area(main_title);
        return now && now->width == screen_width && number("Button", "B_Play", "Y") == play_y + dy;
    }, 10s)) << output();
    // The transport row keeps to the middle, the title strip's buttons to the right.
    for (const auto& k : transport) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(get("Button", k.name, "X"), std::to_string(k.x + dx / 2));
        EXPECT_TRUE(eventually([&] { return face(k.x + dx / 2, k.y + dy) == key; }, 5s)) << std::hex << face(k.x + dx / 2, k.y + dy);
    }
    for (const auto& r : rows) EXPECT_EQ(number(r.typ, r.name, "X"), r.x + dx * r.halves / 2) << r.name;
    // not left behind at the left edge
    EXPECT_EQ(face(play_x, play_y + dy), backdrop(play_x + 4, play_y + 10 + dy));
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
    const int strip = number("Bitmap", "BM_TitleStrip", "Height");
    EXPECT_EQ(off_pattern(0, screen_height - 3, screen_width, 1, backdrop), "");
    EXPECT_EQ(off_pattern(screen_width - 6, strip + 3, 1, screen_height - strip - 3, backdrop), "");
    EXPECT_EQ(off_pattern(0, strip - 2, screen_width, 1, [](int, int) { return title_band; }), "");

    click_on("Button", "B_Maximize");
    ASSERT_TRUE(eventually([&] {
        const auto now = hands().window_area(main_title);
        return now && now->width == before->width && number("Button", "B_Play", "Y") == play_y;
    }, 10s)) << output();
    for (const auto& k : transport) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(get("Button", k.name, "X"), std::to_string(k.x));
        EXPECT_TRUE(eventually([&] { return face(k.x, k.y) == key; }, 5s)) << std::hex << face(k.x, k.y);
    }
    EXPECT_EQ(number("Bitmap", "TO_Time", "X"), time_x);
    EXPECT_EQ(get("ListView", "LV_PlaylistFileLister", "Height"), list_height);

    // Restored, it stays so at the next start.
    click_on("Button", "B_Close");
    ASSERT_EQ(wait_for_end(), 0) << output();
    ASSERT_TRUE(start()) << output();
    const auto next = hands().window_area(main_title);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->width, before->width);
    EXPECT_EQ(number("Button", "B_Play", "X"), play_x);
}

}  // namespace
}  // namespace orvix::test

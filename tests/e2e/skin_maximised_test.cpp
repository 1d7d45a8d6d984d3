// The player maximised and restored with its windows open, as a user does it: the Tools menu
// drops below its button wherever that went, the tool windows and the browser take the
// playlist's room of the large window with their lists grown and their buttons at the edges,
// and all of it goes back when the window is restored.
#include <cstdlib>
#include <string>

#include "tests/e2e/desktop.h"

namespace orvix::test {
namespace {

using namespace std::chrono_literals;

class maximised : public desktop {
protected:
    int number(const std::string& typ, const std::string& name, const std::string& property) {
        return std::atoi(get(typ, name, property).c_str());
    }
    int main_width() {
        const auto area = hands().window_area(main_title);
        return area ? area->width : 0;
    }
    bool maximise_or_restore(int to_width) {
        click_on("Button", "B_Maximize");
        return eventually([&] { return main_width() == to_width; }, 10s);
    }
    bool open_tool(const std::string& entry, const std::string& scene) {
        click_on("Bitmap", "BM_OpenTools");
        if (!scene_shown("S_Tools")) return false;
        click_on("Bitmap", entry);
        return scene_shown(scene);
    }
    // The room the tool windows take, in the main window's pixels: as wide as the song's
    // title row (the playlist and its scroll bar), from below the title strip over the
    // playlist to above the time row.
    struct room {
        int left, right, top, list_top, list_bottom, bottom;
    };
    room room_now() {
        const int left = number("Bitmap", "TO_Title", "X");
        const int list_top = number("ListView", "LV_PlaylistFileLister", "Y");
        return {left, left + number("Bitmap", "TO_Title", "Width"), number("Bitmap", "BM_TitleStrip", "Height"),
                list_top, list_top + number("ListView", "LV_PlaylistFileLister", "Height"),
                number("Bitmap", "TO_Time", "Y")};
    }
    struct place {
        int x, y, width, height;
    };
    place window_place(const std::string& window) {
        return {number("Window", window, "X"), number("Window", window, "Y"), number("Window", window, "Width"),
                number("Window", window, "Height")};
    }
    ::testing::AssertionResult fills(const std::string& window, const room& r) {
        const place w = window_place(window);
        if (w.x == r.left && w.x + w.width == r.right && w.y >= r.top && w.y <= r.list_top &&
            w.y + w.height >= r.list_bottom && w.y + w.height <= r.bottom)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << window << " at " << w.x << "," << w.y << " " << w.width << "x"
                                             << w.height << "; the room from " << r.left << "," << r.top << " to "
                                             << r.right << "," << r.bottom << ", the list from " << r.list_top
                                             << " to " << r.list_bottom;
    }
};

TEST_F(maximised, windows_and_menus_take_their_place_in_the_large_window_and_come_back) {
    ASSERT_TRUE(start()) << output();
    const int rest_width = main_width();
    ASSERT_GT(rest_width, 0);
    const room at_rest = room_now();
    const int button_at_rest = number("Bitmap", "BM_OpenTools", "X");

    // The equalizer open at rest follows the window as it is maximised: its curve takes the
    // room, its presets keep to the right edge, where a click reaches them.
    ASSERT_TRUE(open_tool("BM_OpenEqualizer", "S_Equalizer")) << output();
    EXPECT_TRUE(fills("W_Equalizer", at_rest));
    ASSERT_TRUE(maximise_or_restore(screen_width)) << output();
    const room large = room_now();
    ASSERT_GT(large.right - large.left, at_rest.right - at_rest.left + 300);
    EXPECT_TRUE(eventually([&] { return bool(fills("W_Equalizer", large)); }, 5s)) << fills("W_Equalizer", large);
    const int equalizer_width = number("Window", "W_Equalizer", "Width");
    EXPECT_GT(number("SplineSlider", "SS_Equalizer", "Width"), equalizer_width - 250);
    EXPECT_GT(number("Button", "B_EqRock", "X"), equalizer_width - 200);
    click_on("Button", "B_EqRock");
    EXPECT_TRUE(eventually([&] { return get("Button", "B_EqRock", "State") == "Aktiv"; }, 5s));

    // The Tools menu drops below its button, which the large window moved right, and its
    // entry takes the click.
    click_on("Bitmap", "BM_OpenTools");
    ASSERT_TRUE(scene_shown("S_Tools")) << output();
    const int button_x = number("Bitmap", "BM_OpenTools", "X");
    EXPECT_GT(button_x, button_at_rest);
    EXPECT_EQ(number("Window", "W_Tools", "X"), button_x);
    EXPECT_GE(number("Window", "W_Tools", "Y"), number("Bitmap", "BM_OpenTools", "Y") + number("Bitmap", "BM_OpenTools", "Height"));
    click_on("Bitmap", "BM_OpenVisual");
    ASSERT_TRUE(scene_shown("S_Visual")) << output();
    // Opened in the large window, the visualisation takes the room at once, its picture the
    // whole inside of its frame.
    EXPECT_TRUE(fills("W_Visual", large));
    const int picture_width = number("Window", "W_VisualScreen", "Width");
    EXPECT_GT(picture_width, number("Window", "W_Visual", "Width") - 60);
    EXPECT_EQ(number("Animation", "A_WaveVisual", "Width"), picture_width);
    click_on("Bitmap", "BM_CloseVisual");

    // So does the browser, its lister growing, its tabs stacked where a click finds them.
    click_on("Bitmap", "BM_OpenExplorer");
    ASSERT_TRUE(scene_shown("S_Explorer")) << output();
    EXPECT_TRUE(fills("W_Explorer", large));
    EXPECT_GT(number("ListView", "LV_ExplorerLister", "Width"), number("Window", "W_Explorer", "Width") / 2);
    click_on("Button", "B_Playlist");
    EXPECT_TRUE(eventually([&] { return get("Button", "B_Playlist", "State") == "Aktiv"; }, 5s));
    // Its splitter dragged left gives the lister what the tree loses, the lister's right edge
    // staying at the window's.
    const int split = number("Splitter", "SPV_Browser", "X");
    const int lister_x = number("ListView", "LV_ExplorerLister", "X");
    const int lister_right = lister_x + number("ListView", "LV_ExplorerLister", "Width");
    const int middle = number("Splitter", "SPV_Browser", "Height") / 2;
    hands().drag(point_in("Splitter", "SPV_Browser", 3, middle), point_in("Splitter", "SPV_Browser", -57, middle));
    ASSERT_TRUE(eventually([&] { return number("Splitter", "SPV_Browser", "X") == split - 60; }, 5s)) << output();
    EXPECT_EQ(number("ListView", "LV_ExplorerLister", "X"), lister_x - 60);
    EXPECT_EQ(number("ListView", "LV_ExplorerLister", "X") + number("ListView", "LV_ExplorerLister", "Width"),
              lister_right);

    // Restored: the windows, shown or hidden, are back in their resting place and size, and
    // the menu under the button's resting place.
    ASSERT_TRUE(maximise_or_restore(rest_width)) << output();
    for (const char* window : {"W_Explorer", "W_Equalizer"}) {
        SCOPED_TRACE(window);
        EXPECT_TRUE(eventually([&] { return bool(fills(window, at_rest)); }, 5s)) << fills(window, at_rest);
    }
    EXPECT_LT(number("SplineSlider", "SS_Equalizer", "Width"), rest_width);
    EXPECT_EQ(number("Window", "W_Tools", "X"), button_at_rest);
}

}  // namespace
}  // namespace orvix::test

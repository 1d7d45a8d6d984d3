// Windows stacked as a user sees them, under a window manager: a menu or a window that opens
// comes in front of the panels already shown and takes the clicks meant for it; a quick tip
// goes when the pointer leaves and never stands over a box.
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/desktop.h"

namespace orvix::test {
namespace {

using namespace std::chrono_literals;

class stacking : public desktop {
protected:
    bool gone(const std::string& scene) {
        return eventually([&] { const auto s = scene_status(scene); return s == "hide" || s == "closed"; }, 5s);
    }
    // Opens a window as a user does: the browser through its button, the others through
    // their entry of the Tools menu.
    bool open_through(const std::string& opener) {
        if (opener != "BM_OpenExplorer") {
            click_on("Bitmap", "BM_OpenTools");
            if (!scene_shown("S_Tools")) return false;
        }
        click_on("Bitmap", opener);
        return true;
    }
    std::vector<unsigned> picture(const x_input::area& a) { return hands().pixels(a.x, a.y, a.width, a.height); }
    bool tip_shown() { return hands().window_area("QuickTip").has_value(); }
    // Rests the pointer on a control until its tip shows; the tip's place.
    std::optional<x_input::area> rest_on(const std::string& typ, const std::string& name) {
        const auto p = centre_of(typ, name);
        hands().move(p.x - 2, p.y);
        hands().move(p.x, p.y);
        // The move closes a tip shown before; the resting pointer gets its own.
        eventually([&] { return !tip_shown(); }, 1s);
        std::optional<x_input::area> tip;
        eventually([&] { return (tip = hands().window_area("QuickTip")).has_value(); }, 5s);
        return tip;
    }
};

// A panel, the entry of the Tools menu that opens it, and an entry of another window.
struct panel_case {
    const char* scene;
    const char* opener;
    const char* entry;
    const char* entry_scene;
};
const panel_case panels[] = {
    {"S_Equalizer", "BM_OpenEqualizer", "BM_OpenVisual", "S_Visual"},
    {"S_Explorer", "BM_OpenExplorer", "BM_OpenVisual", "S_Visual"},
    {"S_Grab", "BM_OpenGrab", "BM_OpenVisual", "S_Visual"},
    {"S_Visual", "BM_OpenVisual", "BM_OpenEqualizer", "S_Equalizer"},
    {"S_Edit", "BM_OpenEdit", "BM_OpenVisual", "S_Visual"},
};

TEST_F(stacking, the_tools_menu_opened_over_each_panel_shows_whole_and_takes_its_clicks) {
    ASSERT_TRUE(start()) << output();
    // The menu as it shows over the bare main window.
    click_on("Bitmap", "BM_OpenTools");
    ASSERT_TRUE(scene_shown("S_Tools")) << output();
    const auto menu = place_of("Window", "W_Tools");
    ASSERT_GT(menu.width, 0);
    std::vector<unsigned> bare;
    eventually([&] { const auto before = picture(menu); std::this_thread::sleep_for(100ms); return (bare = picture(menu)) == before; }, 5s);
    click_on("Bitmap", "BM_CloseTools");
    ASSERT_TRUE(gone("S_Tools")) << output();

    for (const auto& c : panels) {
        SCOPED_TRACE(c.scene);
        ASSERT_TRUE(open_through(c.opener)) << output();
        ASSERT_TRUE(scene_shown(c.scene)) << output();
        click_on("Bitmap", "BM_OpenTools");
        ASSERT_TRUE(scene_shown("S_Tools")) << output();
        EXPECT_TRUE(eventually([&] { return picture(menu) == bare; }, 5s)) << "the panel covers the menu";
        // A click on an entry opens its window; the panel under the menu gets none.
        click_on("Bitmap", c.entry);
        EXPECT_TRUE(scene_shown(c.entry_scene)) << output();
        EXPECT_TRUE(gone("S_Tools")) << output();
        for (const char* scene : {c.entry_scene, c.scene}) send({"set", "SzeneManager", "SM_Main", "Close", scene});
        ASSERT_TRUE(gone(c.scene) && gone(c.entry_scene)) << output();
    }
}

TEST_F(stacking, the_browser_opened_over_the_grabber_is_in_front_and_takes_its_clicks) {
    ASSERT_TRUE(start()) << output();
    // The browser's picture over the bare main window.
    ASSERT_TRUE(open_through("BM_OpenExplorer")) << output();
    ASSERT_TRUE(scene_shown("S_Explorer")) << output();
    const auto close = place_of("Bitmap", "BM_CloseExplorer");
    std::vector<unsigned> bare;
    eventually([&] { const auto before = picture(close); std::this_thread::sleep_for(100ms); return (bare = picture(close)) == before; }, 5s);
    send({"set", "SzeneManager", "SM_Main", "Close", "S_Explorer"});
    ASSERT_TRUE(gone("S_Explorer")) << output();

    ASSERT_TRUE(open_through("BM_OpenGrab")) << output();
    ASSERT_TRUE(scene_shown("S_Grab")) << output();
    click_on("Bitmap", "BM_OpenExplorer");
    ASSERT_TRUE(scene_shown("S_Explorer")) << output();
    EXPECT_TRUE(eventually([&] { return picture(close) == bare; }, 5s)) << "the grabber covers the browser";
    // Its close key is the browser's, not the grabber's below it.
    click_on("Bitmap", "BM_CloseExplorer");
    EXPECT_TRUE(gone("S_Explorer")) << output();
}

// Where the pointer goes after its tip has shown: the tip closes.
struct leave_case {
    const char* what;
    x_input::point (*to)(const x_input::area& window, const x_input::area& tip, int width, int height);
};

bool inside(const x_input::area& a, x_input::point p) {
    return p.x >= a.x && p.y >= a.y && p.x < a.x + a.width && p.y < a.y + a.height;
}

const leave_case leaves[] = {
    {"off the window",
     [](const x_input::area& window, const x_input::area& tip, int width, int height) {
         for (x_input::point p : {x_input::point{1, 1}, {width - 2, height - 2}, {width - 2, 1}, {1, height - 2}})
             if (!inside(window, p) && !inside(tip, p)) return p;
         return x_input::point{1, 1};
     }},
    {"onto the tip",
     [](const x_input::area&, const x_input::area& tip, int, int) {
         return x_input::point{tip.x + tip.width / 2, tip.y + tip.height / 2};
     }},
};

TEST_F(stacking, a_tip_closes_when_the_pointer_leaves_for_another_window_or_the_tip) {
    ASSERT_TRUE(start()) << output();
    const auto window = hands().window_area(main_title);
    ASSERT_TRUE(window);
    for (const auto& c : leaves) {
        SCOPED_TRACE(c.what);
        const auto tip = rest_on("Button", "B_Play");
        ASSERT_TRUE(tip) << output();
        const auto p = c.to(*window, *tip, screen_width, screen_height);
        hands().move(p.x, p.y);
        EXPECT_TRUE(eventually([&] { return !tip_shown(); }, 5s)) << output();
    }
}

TEST_F(stacking, no_tip_shows_while_a_box_is_open_and_a_resting_pointer_gets_it_once_the_box_is_gone) {
    ASSERT_TRUE(start()) << output();
    click_on("Bitmap", "BM_OpenOptions");
    ASSERT_TRUE(scene_shown("S_Options")) << output();
    click_on("Bitmap", "BM_ArchivSize");
    const auto box = wait_for_window("ORVIX");
    ASSERT_TRUE(box) << output();
    // The explorer's key has a tip and lies outside the box.
    const auto key = centre_of("Bitmap", "BM_OpenExplorer");
    ASSERT_FALSE(key.x >= box->x && key.y >= box->y && key.x < box->x + box->width && key.y < box->y + box->height);
    hands().move(key.x - 2, key.y);
    hands().move(key.x, key.y);
    EXPECT_FALSE(eventually([&] { return tip_shown(); }, 2500ms)) << "a tip over the box";
    ASSERT_TRUE(click_box_button("ORVIX", 0, 1)) << output();
    EXPECT_TRUE(rest_on("Bitmap", "BM_OpenExplorer")) << output();
}

}  // namespace
}  // namespace orvix::test

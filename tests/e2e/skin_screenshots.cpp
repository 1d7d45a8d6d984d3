// Not a test: `scripts/screenshots` runs this program to save the screen of every scene and
// dialog of the default skin, each opened the way a user's click opens it, as PPM files into
// the folder named by ORVIX_SCREENSHOT_DIR.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "tests/e2e/desktop.h"
#include "tests/support/file_bytes.h"

namespace orvix::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class screenshots : public desktop {
protected:
    void SetUp() override {
        desktop::SetUp();
        const char* dir = std::getenv("ORVIX_SCREENSHOT_DIR");
        if (!dir || !*dir) GTEST_SKIP() << "ORVIX_SCREENSHOT_DIR names no folder";
        folder_ = dir;
        fs::create_directories(folder_);
    }
    // What the user's click on the control does.
    void press(const std::string& typ, const std::string& name) { send({"set", typ, name, "CallFunction", "true"}); }
    void open(const std::string& scene) { send({"set", "SzeneManager", "SM_Main", "Open", scene}); }
    void close(const std::string& scene) {
        send({"set", "SzeneManager", "SM_Main", "Close", scene});
        send({"set", "SzeneManager", "SM_Main", "Open", "S_Main"});
    }
    // The screen once painting has settled: not all of one colour, and the same on two looks
    // a moment apart (a window resized to the whole screen takes a while on a busy machine).
    void shoot(const std::string& name) {
        const int width = std::atoi(screen_geometry().c_str());
        const int height = std::atoi(screen_geometry().substr(screen_geometry().find('x') + 1).c_str());
        // The pointer rests where no control shows a tip.
        hands().move(width - 1, height - 1);
        std::vector<unsigned> before;
        eventually([&] {
            std::this_thread::sleep_for(400ms);
            auto now = hands().pixels(0, 0, width, height);
            const bool plain = std::all_of(now.begin(), now.end(), [&](unsigned p) { return p == now.front(); });
            const bool settled = !plain && now == before;
            before = std::move(now);
            return settled;
        }, 10s);
        EXPECT_TRUE(hands().save_ppm((folder_ / (name + ".ppm")).string())) << name;
    }
    void modal(const std::string& typ, const std::string& name, const std::string& title, const std::string& shot,
               const std::function<void()>& answer) {
        std::thread pressing([&] { press(typ, name); });
        if (wait_for_window(title)) shoot(shot);
        answer();
        pressing.join();
    }
    // The display's size: ORVIX_SCREEN_SIZE ("1920x1080") or the tests' desktop.
    std::string screen_geometry() const override {
        const char* size = std::getenv("ORVIX_SCREEN_SIZE");
        return size && *size ? std::string(size) + "x24" : desktop::screen_geometry();
    }
    // The main window, its tools menu, each tool window, the burn window and the browser on
    // each of its tabs, and the options, each opened as a click opens it; `suffix` ends
    // every picture's name.
    void every_window(const std::string& suffix) {
        shoot("main" + suffix);
        press("Bitmap", "BM_OpenTools");
        shoot("tools_menu" + suffix);
        press("Bitmap", "BM_CloseTools");

        const std::pair<const char*, const char*> tools[] = {
            {"BM_OpenEqualizer", "S_Equalizer"}, {"BM_OpenVisual", "S_Visual"}, {"BM_OpenEdit", "S_Edit"},
            {"BM_OpenGrab", "S_Grab"}};
        for (const auto& [entry, scene] : tools) {
            press("Bitmap", "BM_OpenTools");
            press("Bitmap", entry);
            shoot(std::string("tool_") + scene + suffix);
            if (std::string(scene) == "S_Visual") close("S_VisualScreen");
            close(scene);
        }

        // The burn window, opened from the grabber, with the drives open and the playlist's
        // songs in the compilation.
        press("Bitmap", "BM_OpenTools");
        press("Bitmap", "BM_OpenGrab");
        press("Bitmap", "BM_BurnList");
        send({"set", "Script", "PY_BurnFiles", "Open", "Model.drives"});
        send({"set", "Script", "PY_BurnFiles", "Model.drives.NodeState", "open"});
        send({"set", "TreeView", "C_BurnFiles", "Visible", "screenupdate"});
        press("Bitmap", "BM_BurnFillPlaylist");
        shoot("burn" + suffix);
        close("S_Burn");

        // The browser on each of its tabs: the first below the explorer's title, the others
        // stacked at the bar's bottom until chosen.
        press("Bitmap", "BM_OpenExplorer");
        shoot("browser_files" + suffix);
        click_on("Button", "B_MusicFiles");
        shoot("browser_archive" + suffix);
        click_on("Button", "B_Playlist");
        shoot("browser_playlists" + suffix);
        press("Bitmap", "BM_CloseExplorer");

        press("Bitmap", "BM_OpenOptions");
        shoot("options" + suffix);
        press("Bitmap", "BM_CloseOptions");
    }
    // The main window's width on the screen, and the screen's.
    int width_now() {
        const auto area = hands().window_area(main_title);
        return area ? area->width : 0;
    }
    int screen_width_now() const { return std::atoi(screen_geometry().c_str()); }
    fs::path folder_;
};

TEST_F(screenshots, every_scene_and_dialog) {
    // Two songs of a few seconds' silence in the playlist, so that its rows and the burn
    // window's compilation show them with their lengths.
    const fs::path songs = user_folder() / "songs";
    fs::create_directories(songs);
    std::string list = "#EXTM3U\r\n";
    for (const auto& [name, seconds] : {std::pair<const char*, int>{"First Song.wav", 4}, {"Second Song.wav", 7}}) {
        std::ofstream(songs / name, std::ios::binary) << wave_bytes(1, 2, 44100, 16, std::string(44100 * 4 * seconds, '\0'));
        list += (songs / name).string() + "\r\n";
    }
    write("temp.m3u", list);
    ASSERT_TRUE(start()) << output();

    // Every window at the main window's own size, then maximised. A window open while the
    // main window is maximised or restored follows it: the browser, each time.
    every_window("");
    press("Bitmap", "BM_OpenExplorer");
    press("Button", "B_Maximize");
    EXPECT_TRUE(eventually([&] { return width_now() == screen_width_now(); }, 10s)) << output();
    shoot("browser_followed_maximised");
    press("Bitmap", "BM_CloseExplorer");
    every_window("_maximised");
    press("Bitmap", "BM_OpenExplorer");
    press("Button", "B_Maximize");
    EXPECT_TRUE(eventually([&] { return width_now() < screen_width_now(); }, 10s)) << output();
    shoot("browser_followed_restored");
    press("Bitmap", "BM_CloseExplorer");

    // The modal windows: the press waits for their answer, so it runs beside the camera.
    press("Bitmap", "BM_OpenOptions");
    modal("Bitmap", "BM_ArchivSize", "ORVIX", "message_box", [&] { click_box_button("ORVIX", 0, 1); });
    modal("Bitmap", "BM_About", "Dravena", "about", [&] { hands().key("Escape"); });
    press("Bitmap", "BM_CloseOptions");

    // The progress dialog of a long job.
    send({"set", "Progress", "P_Progress", "SetTitle", "Encoding"});
    send({"set", "Progress", "P_Progress", "Open", "none"});
    shoot("progress");
    send({"set", "Progress", "P_Progress", "Close", "true"});

    // The file dialog of "Open...".
    click_on("Button", "B_OpenList");
    if (wait_for_window("Open")) shoot("open_dialog");
    hands().key("Escape");
}

}  // namespace
}  // namespace orvix::test

// Not a test: `scripts/screenshots` runs this program to save the screen of every scene and
// dialog of the default skin, each opened the way a user's click opens it, as PPM files into
// the folder named by ORVIX_SCREENSHOT_DIR.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "tests/e2e/desktop.h"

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
    // The screen once painting has settled.
    void shoot(const std::string& name) {
        std::this_thread::sleep_for(700ms);
        EXPECT_TRUE(hands().save_ppm((folder_ / (name + ".ppm")).string())) << name;
    }
    void modal(const std::string& typ, const std::string& name, const std::string& title, const std::string& shot,
               const std::function<void()>& answer) {
        std::thread pressing([&] { press(typ, name); });
        if (wait_for_window(title)) shoot(shot);
        answer();
        pressing.join();
    }
    fs::path folder_;
};

TEST_F(screenshots, every_scene_and_dialog) {
    write("temp.m3u", "#EXTM3U\r\n");
    ASSERT_TRUE(start()) << output();
    shoot("main");

    press("Button", "B_Maximize");
    shoot("main_maximised");
    press("Button", "B_Maximize");

    press("Bitmap", "BM_OpenTools");
    shoot("tools_menu");
    press("Bitmap", "BM_CloseTools");

    const std::pair<const char*, const char*> tools[] = {
        {"BM_OpenEqualizer", "S_Equalizer"}, {"BM_OpenVisual", "S_Visual"}, {"BM_OpenEdit", "S_Edit"},
        {"BM_OpenGrab", "S_Grab"}};
    for (const auto& [entry, scene] : tools) {
        press("Bitmap", "BM_OpenTools");
        press("Bitmap", entry);
        shoot(std::string("tool_") + scene);
        if (std::string(scene) == "S_Visual") close("S_VisualScreen");
        close(scene);
    }

    // The burn window, opened from the grabber, with the drives open and two songs of the
    // playlist in the compilation.
    const fs::path songs = user_folder() / "songs";
    fs::create_directories(songs);
    std::string list = "#EXTM3U\r\n";
    for (const char* name : {"First Song.wav", "Second Song.wav"}) {
        std::ofstream(songs / name) << "RIFF";
        list += (songs / name).string() + "\r\n";
    }
    std::ofstream(user_folder() / "data" / "orvix" / "temp.m3u", std::ios::binary) << list;
    press("Bitmap", "BM_OpenTools");
    press("Bitmap", "BM_OpenGrab");
    press("Bitmap", "BM_BurnList");
    send({"set", "Script", "PY_BurnFiles", "Open", "Model.drives"});
    send({"set", "Script", "PY_BurnFiles", "Model.drives.NodeState", "open"});
    send({"set", "TreeView", "C_BurnFiles", "Visible", "screenupdate"});
    press("Bitmap", "BM_BurnFillPlaylist");
    shoot("burn");
    close("S_Burn");

    // The browser on each of its tabs: the first below the explorer's title, the others
    // stacked at the bar's bottom until chosen.
    press("Bitmap", "BM_OpenExplorer");
    shoot("browser_files");
    click(16 + 8 + 60, 40 + 156 + 9);
    shoot("browser_archive");
    click(16 + 8 + 60, 40 + 174 + 9);
    shoot("browser_playlists");
    press("Bitmap", "BM_CloseExplorer");

    press("Bitmap", "BM_OpenOptions");
    shoot("options");

    // The modal windows: the press waits for their answer, so it runs beside the camera.
    modal("Bitmap", "BM_ArchivSize", "ORVIX", "message_box", [&] { click_box_button("ORVIX", 0, 1); });
    modal("Bitmap", "BM_About", "Dravena", "about", [&] { hands().key("Escape"); });
    press("Bitmap", "BM_CloseOptions");

    // The progress dialog of a long job.
    send({"set", "Progress", "P_Progress", "SetTitle", "Encoding"});
    send({"set", "Progress", "P_Progress", "Open", "none"});
    shoot("progress");
    send({"set", "Progress", "P_Progress", "Close", "true"});

    // The file dialog of "Open...".
    click(116, 156);
    if (wait_for_window("Open")) shoot("open_dialog");
    hands().key("Escape");
}

}  // namespace
}  // namespace orvix::test

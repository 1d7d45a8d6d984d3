// The start-up screen, its sound and version line, and the about window with its dismissal.
#include "framework/startup_window.h"

#include <algorithm>

#include "core/process_values.h"
#include "platform/sound.h"
#include "tests/framework/scene_skin.h"
#include "tests/support/file_bytes.h"

namespace orvix::test {
namespace {

std::string wave_file() { return wave_bytes(1, 1, 8000, 16, std::string(400, '\0')); }

class startup_window_test : public scene_fixture {
protected:
    void TearDown() override {
        // Puts back the real sleep so a test's lambda, which captures its locals by reference, is
        // not called after the test ends.
        dismiss_pause() = platform::sleep_milliseconds;
        // Removes any start-up or about window a test left open before the fixture resets the
        // manager.
        destroy_startup_window();
        scene_fixture::TearDown();
    }
    Window& main_window(const std::string& lines) {
        // The database version 1.4 feeds the version line; the caller's lines are added to W_Main
        // after its size.
        load("(Database\n(Database\n.Version = 1.4\n)\n)\n(Window\n(W_Main\n.Width = 800\n.Height = 600\n" + lines +
             ")\n)\n");
        Window* w = window("W_Main");
        testing::internal::CaptureStdout();
        // Creating the main window brings up the start-up screen; what it prints is captured only
        // to be thrown away.
        w->set_visible("Visible", "create");
        testing::internal::GetCapturedStdout();
        return *w;
    }
    static platform::rect rect_of(platform::window_handle h) {
        platform::rect r;
        platform::get_window_rect(h, r);
        return r;
    }
};

TEST_F(startup_window_test, the_start_up_screen_stands_centred_with_its_sound) {
    picture("startup.bmp", 300, 200, 0x2040A0);
    folder.write("startup.wav", wave_file());
    Window& w = main_window(".X = 100\n.Y = 50\n");
    ASSERT_NE(splash_window, 0u);
    const platform::rect r = rect_of(splash_window);
    // Not centred on the main window, which would give (350, 250); the values equal (1024 - 300) /
    // 2 and (768 - 200) / 2.
    EXPECT_EQ(r.left, 362);
    EXPECT_EQ(r.top, 284);
    EXPECT_EQ(r.width(), 300);
    EXPECT_EQ(platform::get_window_text(splash_window), "Dravena");
    EXPECT_EQ(platform::get_class_name(splash_window).rfind("window", 0), 0u);
    EXPECT_EQ(platform::get_class_name(splash_window).find(' '), std::string::npos);
    EXPECT_EQ(platform::get_parent(splash_window), w.native.handle);  // owned by the main window
    // The bottom-right pixel of the 300 x 200 splash shows the picture's colour on screen.
    EXPECT_EQ(screen_pixel(362 + 299, 284 + 199), 0x2040A0u);
    EXPECT_EQ(platform::sound_requests(), std::vector<std::string>{"startup.wav"});
    EXPECT_FALSE(w.native.startup_pending);
    // Only once per Window control.
    const platform::window_handle first = splash_window;
    // A second Startup on the same Window neither opens another window nor plays the sound again.
    w.Startup("Startup", "");
    EXPECT_EQ(splash_window, first);
    EXPECT_EQ(platform::sound_requests().size(), 1u);
    destroy_startup_window();
    EXPECT_EQ(splash_window, 0u);
    EXPECT_FALSE(platform::is_window(first));
    // Destroying the start-up window also releases its picture.
    EXPECT_TRUE(splash_bitmap().empty());
}

TEST_F(startup_window_test, no_picture_no_window_and_a_file_to_play_no_sound) {
    folder.write("startup.wav", wave_file());
    // The WAV file is present but startup_sound is off; there is no startup.bmp, so no window is
    // made either.
    startup_sound = false;
    Window& w = main_window("");
    EXPECT_EQ(splash_window, 0u);
    EXPECT_TRUE(platform::sound_requests().empty());
    EXPECT_FALSE(w.native.startup_pending);
}

TEST_F(startup_window_test, the_version_line) {
    struct row {
        const char* lines;
        const char* version;
        const char* text;
    } rows[] = {
        {"(Startup\n.Label = -\n)\n", "1.4", "1.4"},
        {"(Startup\n.Label = Version\n)\n", "1.4", "Version 1.4"},
        {"", "1.4", "1.4"},
        {"(Startup\n.Label = Version\n)\n", "", "Version "},
        {"", "", ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.lines);
        manager().reset();
        load(std::string("(Window\n(W_Main\n.Width = 10\n") + r.lines + ")\n)\n");
        // Only a non-empty version is set; the other rows keep the empty value left after reset.
        if (*r.version) manager().set_value("Database.Database.Version", r.version);
        // A label of "-" or no Startup block gives the version alone; any other label is followed
        // by one space, even before an empty version.
        EXPECT_EQ(version_line(*window("W_Main")), r.text);
    }
}

TEST_F(startup_window_test, the_about_window_stays_until_a_new_press) {
    picture("impressum.bmp", 300, 200, 0x00FF00);
    Window& w = main_window(".X = 100\n.Y = 50\n(Impressum\n(Text\n: one\n: two\n)\n)\n");
    destroy_startup_window();
    std::vector<platform::rect> seen;
    int pauses = 0;
    // Replaces the wait between polls; it counts each 100 ms pause, notes where the window stands,
    // and moves the button.
    dismiss_pause() = [&](unsigned ms) {
        EXPECT_EQ(ms, 100u);
        ++pauses;
        if (splash_window && platform::is_window(splash_window)) seen.push_back(rect_of(splash_window));
        if (pauses == 2) platform::headless::release_button(platform::vk::left_button);
        if (pauses == 4) platform::headless::press_button(platform::vk::left_button);
    };
    platform::headless::move_mouse(500, 400);
    platform::headless::press_button(platform::vk::left_button);  // the click that opened it
    EXPECT_TRUE(w.Impressum("Impressum", "true"));
    EXPECT_EQ(pauses, 5);  // held twice, two idle polls, the press, then one more pause
    ASSERT_EQ(seen.size(), 5u);
    // Centred on the main window: 100 + (800 - 300) / 2 = 350 and 50 + (600 - 200) / 2 = 250.
    EXPECT_EQ(seen[0].left, 350);
    EXPECT_EQ(seen[0].top, 250);
    EXPECT_EQ(splash_window, 0u);
    EXPECT_TRUE(splash_bitmap().empty());
    platform::headless::release_button(platform::vk::left_button);
}

TEST_F(startup_window_test, about_lines_stand_one_font_height_and_a_pixel_apart) {
    picture("impressum.bmp", 300, 200, 0x000000);
    Window& w = main_window("(Impressum\n.Color = FFFFFF\n.X = 10\n.Y = 40\n(Font\n.Size = 12\n)\n"
                           "(Text\n: IIII\n: IIII\n: IIII\n)\n)\n(Startup\n.Label = -\n)\n");
    destroy_startup_window();
    manager().set_value("Database.Database.Version", "");
    std::vector<int> inked_rows;
    dismiss_pause() = [&](unsigned) {
        // On the first pause only, scans the left 80 columns of the about window for rows with any
        // non-black pixel.
        if (inked_rows.empty()) {
            const auto pixels = platform::headless::read_window(splash_window);
            for (int y = 0; y < pixels.height; ++y)
                for (int x = 0; x < 80; ++x)
                    if (pixels.pixel(x, y) != 0) {
                        inked_rows.push_back(y);
                        break;
                    }
        }
        // Escape closes the window, so the first scan is taken before it goes.
        platform::headless::press_key(platform::vk::escape);
    };
    w.Impressum("Impressum", "");
    ASSERT_FALSE(inked_rows.empty());
    EXPECT_GE(inked_rows.front(), 40);
    // Three lines of 13 rows from row 40 end before row 79.
    EXPECT_LT(inked_rows.back(), 79);
    // Font size 12 plus one pixel gives a 13-row step, so the lines should start near rows 40, 53
    // and 66; each band must hold ink.
    for (int band : {40, 53, 66}) {
        SCOPED_TRACE(band);
        EXPECT_TRUE(std::any_of(inked_rows.begin(), inked_rows.end(), [&](int y) { return y >= band && y < band + 13; }));
    }
}

TEST_F(startup_window_test, the_about_window_closes_on_its_keys_only) {
    picture("impressum.bmp", 300, 200, 0x00FF00);
    const int keys[] = {platform::vk::escape, platform::vk::alt, platform::vk::control, platform::vk::shift,
                        platform::vk::right_button};
    for (int key : keys) {
        SCOPED_TRACE(key);
        fresh();
        Window& w = main_window("");
        destroy_startup_window();
        int pauses = 0;
        dismiss_pause() = [&](unsigned) {
            ++pauses;
            // The window stays open through pause 2; the closing key or right button comes at
            // pause 3.
            if (pauses == 1) platform::headless::press_key('A');  // other keys do not close it
            if (pauses == 3) {
                if (key == platform::vk::right_button) platform::headless::press_button(key);
                else platform::headless::press_key(key);
            }
        };
        w.Impressum("Impressum", "");
        // One more pause follows the closing press before the window goes, so four in all.
        EXPECT_EQ(pauses, 4);
        EXPECT_EQ(splash_window, 0u);
    }
}

}  // namespace
}  // namespace orvix::test

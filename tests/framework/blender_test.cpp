// Blend plug-ins: names resolved in the program folder, the loader and the blend protocol.
#include "framework/blender.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "gfx/gc.h"
#include "platform/headless.h"
#include "tests/support/temp_folder.h"

namespace orvix::test {
namespace {

using namespace std::string_literals;

// Each test runs inside its own temporary folder, set as the working directory. It gets fresh
// copies of the recorder plug-in and of the plug-in built without End, a 40x30 popup window whose
// back buffer holds the red new picture, a blue 20x10 old picture, and a headless clock at 0.
class blender_test : public ::testing::Test {
protected:
    void SetUp() override {
        platform::headless::reset();
        // The built libraries are copied under .so names, while the tests load them by .dll names;
        // the name-resolution test shows that a .dll name maps to the .so file in the current
        // folder.
        copy(ORVIX_BLEND_RECORDER, "recorder.so");
        copy(ORVIX_BLEND_WITHOUT_END, "noend.so");
        // The window class lives for the whole process, so it is registered only by the first test
        // that runs.
        if (!platform::class_registered("blend test")) {
            platform::window_class cls;
            cls.name = "blend test";
            cls.procedure = platform::default_window_proc;
            platform::register_class(cls);
        }
        handle = platform::create_window(0, "blend test", "blend", platform::ws::popup, 0, 0, 40, 30, 0);
        target.window = handle;
        target.back_buffer.create_dib(40, 30);
        target.back_buffer.fill(200, 0, 0);  // the new picture: red
        old_picture.create(20, 10);
        old_picture.fill(0, 0, 200);
        // Starting the clock at 0 makes the t values the recorder logs equal to the milliseconds
        // its Step moved the clock.
        platform::headless::set_clock(0);
    }
    void TearDown() override { platform::headless::reset(); }

    void copy(const char* built, const std::string& as) {
        std::filesystem::copy_file(built, folder.path() / as, std::filesystem::copy_options::overwrite_existing);
    }
    // The recorder loaded from this test's folder: its log, reset with the host clock.
    void* recorder() { return dlopen((folder.path() / "recorder.so").c_str(), RTLD_NOW | RTLD_NOLOAD); }
    std::string recorded() {
        auto calls = reinterpret_cast<const char* (*)()>(dlsym(recorder(), "RecordedCalls"));
        // When the symbol is not found, the log is reported as "(not loaded)" instead of calling
        // through a null pointer.
        return calls ? calls() : "(not loaded)";
    }
    void reset_recorder() {
        // Loading through `load_blender` first makes sure `recorder()` finds the library already
        // loaded.
        ASSERT_TRUE(load_blender("recorder.so"));
        auto reset = reinterpret_cast<void (*)(void (*)(unsigned))>(dlsym(recorder(), "ResetRecorder"));
        // The lambda captures nothing, so it converts to the plain function pointer the plug-in
        // takes. The plug-in calls it to move the headless clock.
        reset([](unsigned ms) { platform::headless::advance_clock(ms); });
    }
    // Runs a blend; `shows` counts the show calls, `log_at_show` holds the log at the first.
    bool blend(const std::map<std::string, std::string>& parameters) {
        // Standard output is captured so the tests can check the line that names the blender and
        // any crash report.
        testing::internal::CaptureStdout();
        const bool result = blend_pictures("recorder.dll", parameters, old_picture, target, [&] {
            // Keeping the log at the first show tells the tests whether the window appeared before
            // or after a given plug-in call.
            if (shows++ == 0) log_at_show = recorded();
            platform::show_window(handle, platform::show_command::show);
        });
        output = testing::internal::GetCapturedStdout();
        return result;
    }
    unsigned screen(int x, int y) { return platform::headless::read_window(handle).pixel(x, y); }

    temp_folder folder;
    // Members are built in declaration order, so the working directory is set only after the
    // folder exists, and it is restored before the folder is removed.
    working_directory cwd{folder.path()};
    platform::window_handle handle = 0;
    gc target;
    bitmap old_picture;
    int shows = 0;
    std::string log_at_show, output;
};

TEST_F(blender_test, names_resolve_inside_the_program_folder_only) {
    const std::string here = std::filesystem::current_path().string() + "/";
    struct row {
        const char* name;
        std::string file;
    } rows[] = {
        {"fade.dll", here + "fade.so"}, {"FADE.DLL", here + "FADE.so"}, {"fade", here + "fade.so"},
        {"fade.so", here + "fade.so"},  {"", ""},                       {"/usr/lib/fade.so", ""},
        {"sub/fade.dll", ""},           {"..", ""},                     {"..\\fade.dll", ""},
        {"c:\\fade.dll", ""},           {"fade..dll", ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(blender_file(r.name), r.file);
    }
}

TEST_F(blender_test, a_library_loads_only_with_all_seven_entry_points) {
    EXPECT_FALSE(load_blender("missing.dll"));
    EXPECT_FALSE(load_blender("../recorder.dll"));
    // A library without End is refused, and the checks below show it is not left loaded.
    EXPECT_FALSE(load_blender("noend.dll"));
    EXPECT_EQ(current_blender().module, nullptr);  // freed at once
    ASSERT_TRUE(load_blender("recorder.dll"));
    const blender& b = current_blender();
    EXPECT_NE(b.module, nullptr);
    EXPECT_TRUE(b.set_source0 && b.set_source1 && b.set_destination && b.set_param && b.blend && b.begin && b.end);
}

TEST_F(blender_test, calls_follow_the_protocol_and_the_screen_ends_on_the_new_picture) {
    reset_recorder();
    // SetParam calls come in name order. "x7" reaches the plug-in as 0 and " 2" as 2. Step 400
    // moves the clock 400 ms at each Blend, so the second Blend is logged at t = 0.4. Stop 2 makes
    // that second call return 0, and End follows it.
    ASSERT_TRUE(blend({{"Zeta", "3"}, {"Step", "400"}, {"Alpha", "x7"}, {"Stop", " 2"}}));
    EXPECT_EQ(recorded(),
              "SetParam Alpha=0\nSetParam Step=400\nSetParam Stop=2\nSetParam Zeta=3\n"
              "SetSource0 20x10\nSetSource1 40x30\nSetDestination 40x30\nBegin\n"
              "Blend 0\nBlend 400\nEnd\n");
    EXPECT_EQ(shows, 1);
    // The window is shown after the first Blend and before the second.
    EXPECT_EQ(log_at_show.find("Blend 400"), std::string::npos);  // shown with the first frame
    EXPECT_EQ(output, "blend with blender recorder.dll\n");
    // Both corners hold the new picture's red (0xC80000, red 200), whatever the plug-in drew.
    EXPECT_EQ(screen(5, 5), 0xC80000u);
    EXPECT_EQ(screen(39, 29), 0xC80000u);
}

TEST_F(blender_test, a_plugin_that_never_stops_ends_after_one_second) {
    reset_recorder();
    ASSERT_TRUE(blend({{"Step", "300"}, {"Grey", "64"}}));
    // With Step 300 the Blends fall at 0, 300, 600 and 900 ms. After the fourth call the clock
    // reads 1200; one more Blend runs at 1200, and End follows it.
    EXPECT_NE(recorded().find("Blend 0\nBlend 300\nBlend 600\nBlend 900\nBlend 1200\nEnd\n"), std::string::npos)
        << recorded();
    // Grey 64 filled the destination at every Blend, yet the screen holds the new picture.
    EXPECT_EQ(screen(10, 10), 0xC80000u);  // not the grey of the last call
}

TEST_F(blender_test, stop_at_once_shows_the_window_after_end) {
    reset_recorder();
    ASSERT_TRUE(blend({{"Stop", "1"}}));
    // Stop 1 makes the first Blend return 0, so End comes straight after it, and the single show
    // happens only after End.
    EXPECT_NE(recorded().find("Begin\nBlend 0\nEnd\n"), std::string::npos) << recorded();
    EXPECT_EQ(shows, 1);
    EXPECT_NE(log_at_show.find("End"), std::string::npos);
    EXPECT_TRUE(platform::is_window_visible(handle));
    EXPECT_EQ(screen(0, 0), 0xC80000u);
}

TEST_F(blender_test, a_crash_is_reported_and_the_blend_still_ends) {
    reset_recorder();
    // Throw 1 makes the first Blend throw. The blend still returns true, prints the crash line,
    // calls End and shows the window.
    ASSERT_TRUE(blend({{"Throw", "1"}}));
    EXPECT_NE(output.find("szene blender recorder.dll crashed \n"), std::string::npos) << output;
    EXPECT_NE(recorded().find("Blend 0\nEnd\n"), std::string::npos) << recorded();
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(screen(20, 20), 0xC80000u);
}

TEST_F(blender_test, no_blend_without_a_loadable_plugin) {
    // An empty name and a library that does not exist both fail before the show callback is ever
    // called.
    EXPECT_FALSE(blend_pictures("", {}, old_picture, target, [&] { ++shows; }));
    EXPECT_FALSE(blend_pictures("gone.dll", {}, old_picture, target, [&] { ++shows; }));
    EXPECT_EQ(shows, 0);
}

TEST_F(blender_test, the_plugin_stays_loaded_between_blends) {
    reset_recorder();
    ASSERT_TRUE(blend({{"Stop", "1"}}));
    ASSERT_TRUE(blend({{"Stop", "1"}}));
    // `recorder()` opens with RTLD_NOLOAD, so a non-null handle means the library is still loaded
    // after two blends.
    EXPECT_NE(recorder(), nullptr);
    EXPECT_EQ(shows, 2);
}

TEST_F(blender_test, the_cross_fade_mixes_and_ends_on_the_new_picture) {
    copy(ORVIX_BLEND_CROSSFADE, "crossfade.so");
    ASSERT_TRUE(load_blender("crossfade.dll"));
    blender& b = current_blender();
    bitmap from, to, out;
    from.create(2, 1);
    from.fill(0, 0, 0);
    to.create(2, 1);
    to.fill(200, 100, 0);
    out.create(2, 1);
    // With a Duration of 500, t = 0.25 is half way: the red byte 200 becomes 100. At t = 0.5 the
    // fade is complete and Blend returns 0.
    b.set_param("Duration", 500);
    b.set_source0(from.pixels(), 2, 1);
    b.set_source1(to.pixels(), 2, 1);
    b.set_destination(out.pixels(), 2, 1);
    b.begin();
    EXPECT_EQ(b.blend(0.25f), 1);
    EXPECT_EQ(out.pixels()[2], 100);  // red half way
    EXPECT_EQ(b.blend(0.5f), 0);
    // Index 5 is the red byte of the second pixel (3 bytes per pixel, red at offset 2); it now
    // holds the full 200 of the target picture.
    EXPECT_EQ(out.pixels()[5], 200);
    b.end();
}

}  // namespace
}  // namespace orvix::test

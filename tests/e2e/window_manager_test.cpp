// The desktop the end-to-end tests run on: a window mapped the moment its window manager has
// been started shows, as it does on a desktop in use.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "tests/e2e/program_run.h"
#include "tests/support/x_input.h"
#include "tests/support/xvfb.h"

// After the test framework: Xlib's macros (None, Bool) would break its headers.
#include <X11/Xlib.h>

namespace orvix::test {
namespace {

using namespace std::chrono_literals;

struct display_closer {
    void operator()(Display* d) const { XCloseDisplay(d); }
};

// Openbox, busy with its own start, takes a map request that comes meanwhile into its queue
// and then sleeps on: on a still screen that window would never show. Several rounds, as
// that is a race.
TEST(desktop_window_manager, shows_a_window_mapped_as_soon_as_it_has_started) {
    if (!std::filesystem::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "no Xvfb";
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        xvfb server("1280x1024x24");
        ASSERT_FALSE(server.name().empty()) << "Xvfb did not start";
        std::string why;
        ASSERT_TRUE(server.start_window_manager(why)) << why;
        std::unique_ptr<Display, display_closer> d(XOpenDisplay(server.name().c_str()));
        x_input screen(server.name());
        ASSERT_TRUE(d && screen.connected());
        const Window w = XCreateSimpleWindow(d.get(), DefaultRootWindow(d.get()), 240, 262, 800, 500, 0, 0, 0);
        XStoreName(d.get(), w, "mapped at once");
        XMapWindow(d.get(), w);
        XFlush(d.get());
        EXPECT_TRUE(eventually([&] { return screen.window_area("mapped at once").has_value(); }, 5s))
            << screen.describe_windows();
    }
}

}  // namespace
}  // namespace orvix::test

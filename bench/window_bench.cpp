// Presents a full 800 x 600 window through the window system (blit into the window, compose,
// convert from 24 bits, XShmPutImage) beside a bare XShmPutImage of the same size, under a
// private Xvfb, in the same run. Prints milliseconds per frame and the ratio.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/screen.h"
#include "platform/window.h"
#include "platform/window_registry.h"
#include "tests/support/xvfb.h"

namespace {

constexpr int width = 800, height = 600, frames = 300;

platform::lresult proc(platform::window_handle w, unsigned m, platform::wparam wp, platform::lparam lp) {
    return platform::default_window_proc(w, m, wp, lp);
}

double ms_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

double window_system_frames() {
    platform::register_class({"bench", 0, proc, 0, 0});
    auto w = platform::create_window(0, "bench", "bench", platform::ws::popup, 0, 0, width, height, 0);
    platform::show_window(w, platform::show_command::show);
    std::vector<unsigned char> pixels(platform::row_bytes(width) * height);
    platform::message m;
    while (platform::peek_message(m)) platform::dispatch_message(m);
    const std::size_t puts = platform::display_image_puts();
    auto t = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        // Never the black the window was shown with: each frame changes every pixel.
        std::fill(pixels.begin(), pixels.end(), static_cast<unsigned char>(i % 255 + 1));
        platform::blit_to_window(w, {pixels.data(), width, height, platform::row_bytes(width)}, 0, 0, width,
                                 height, 0, 0);
        while (platform::peek_message(m)) platform::dispatch_message(m);  // presents when dry
    }
    double total = ms_since(t);
    // Each frame must have gone to the server.
    if (platform::display_image_puts() - puts < frames) {
        std::fprintf(stderr, "window_bench: frames were not sent to the server\n");
        std::exit(1);
    }
    platform::destroy_window(w);
    return total / frames;
}

// The same with what a skinned window has: an outline with cut corners and a child window
// drawn with it, so that each present composes the frame.
double shaped_frames() {
    auto w = platform::create_window(0, "bench", "shaped", platform::ws::popup, 0, 0, width, height, 0);
    platform::set_window_region(w, {{20, 0}, {width - 20, 0}, {width, 20}, {width, height - 20},
                                    {width - 20, height}, {20, height}, {0, height - 20}, {0, 20}},
                                false);
    constexpr int child_width = 300, child_height = 200;
    auto child = platform::create_window(0, "bench", "", platform::ws::child, 250, 200, child_width, child_height, w);
    platform::show_window(child, platform::show_command::show);
    platform::show_window(w, platform::show_command::show);
    std::vector<unsigned char> pixels(platform::row_bytes(width) * height);
    platform::message m;
    while (platform::peek_message(m)) platform::dispatch_message(m);
    auto t = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        std::fill(pixels.begin(), pixels.end(), static_cast<unsigned char>(i % 255 + 1));
        const platform::pixel_view view{pixels.data(), width, height, platform::row_bytes(width)};
        platform::blit_to_window(w, view, 0, 0, width, height, 0, 0);
        platform::blit_to_window(child, view, 0, 0, child_width, child_height, 0, 0);
        while (platform::peek_message(m)) platform::dispatch_message(m);
    }
    double total = ms_since(t);
    platform::destroy_window(w);
    return total / frames;
}

double bare_frames(const std::string& name) {
    Display* d = XOpenDisplay(name.c_str());
    if (!d) {
        std::fprintf(stderr, "window_bench: cannot open %s\n", name.c_str());
        std::exit(1);
    }
    int screen = DefaultScreen(d);
    Window win = XCreateSimpleWindow(d, RootWindow(d, screen), 0, 0, width, height, 0, 0, 0);
    XMapWindow(d, win);
    XSync(d, False);
    XShmSegmentInfo shm{};
    XImage* image = XShmCreateImage(d, DefaultVisual(d, screen), DefaultDepth(d, screen), ZPixmap, nullptr,
                                    &shm, width, height);
    if (!image) {
        std::fprintf(stderr, "window_bench: no MIT-SHM image\n");
        std::exit(1);
    }
    shm.shmid = shmget(IPC_PRIVATE, image->bytes_per_line * height, IPC_CREAT | 0600);
    shm.shmaddr = image->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
    XShmAttach(d, &shm);
    XSync(d, False);
    shmctl(shm.shmid, IPC_RMID, nullptr);
    auto t = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        std::fill(image->data, image->data + image->bytes_per_line * height, static_cast<char>(i));
        XShmPutImage(d, win, DefaultGC(d, screen), image, 0, 0, 0, 0, width, height, False);
        XSync(d, False);
    }
    double total = ms_since(t);
    XShmDetach(d, &shm);
    XDestroyImage(image);
    shmdt(shm.shmaddr);
    XCloseDisplay(d);
    return total / frames;
}

}  // namespace

int main() {
    // Without -noreset the server resets when the bare run's connection, its last, closes, and
    // refuses the window system's connection meanwhile. Static, so that an exit() on the way
    // (ours, or the window system's when it loses the display) ends the server too.
    static orvix::test::xvfb server("1024x768x24", {"-noreset"});
    if (!server.running()) {
        std::fprintf(stderr, "window_bench: Xvfb did not start\n");
        return 1;
    }
    const std::string& name = server.name();
    setenv("DISPLAY", name.c_str(), 1);
    setenv("ORVIX_DISPLAY", "x11", 1);
    // Rounds side by side, the fastest of each: on a busy machine a slow round measures the
    // others' load, not the code.
    double bare = bare_frames(name), ours = window_system_frames(), shaped = shaped_frames();
    for (int round = 1; round < 4; ++round) {
        bare = std::min(bare, bare_frames(name));
        ours = std::min(ours, window_system_frames());
        shaped = std::min(shaped, shaped_frames());
    }
    std::printf("800x600 frames: window system %.3f ms, bare XShmPutImage %.3f ms, ratio %.2f\n", ours, bare,
                ours / bare);
    std::printf("shaped 800x600 frames with a child: %.3f ms, ratio %.2f\n", shaped, shaped / bare);
    platform::close_window_registry();
    return 0;
}

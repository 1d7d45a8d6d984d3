// The headless backend: presents nothing, keeps a clock of its own, and takes its input
// from tests (platform/headless.h). The clock runs in real time until a test sets or
// advances it; from then on it moves only when told to (or when a loop waits for a timer).
#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/headless.h"
#include "platform/screen.h"
#include "platform/window_system.h"

namespace platform::detail {

void raise_termination_request();

namespace {

class headless_backend;
// The live headless backend: its constructor sets this pointer and its destructor clears it. The
// test functions below reach it through backend_in_use.
headless_backend* the_backend = nullptr;

class headless_backend : public backend {
public:
    headless_backend() : start_(std::chrono::steady_clock::now()) { the_backend = this; }
    ~headless_backend() override { the_backend = nullptr; }

    std::string name() const override { return "headless"; }
    point screen_size() override { return {1024, 768}; }
    void create_surface(window_handle, const rect&, const std::string&, window_handle, bool) override {}
    void destroy_surface(window_handle) override {}
    void move_surface(window_handle, const rect&) override {}
    void show_surface(window_handle, bool, bool) override {}
    void raise_surface(window_handle) override {}
    void set_title(window_handle, const std::string&) override {}
    void set_shape(window_handle, const std::vector<rect>&) override {}
    void set_accept_drops(window_handle, bool) override {}
    void present(window_handle, const pixel_view&, const std::vector<rect>&) override {}
    // A plain shape drops the frames of any image cursor, and an image cursor reports shape none
    // together with its frames. Tests can therefore tell the two kinds apart.
    void show_cursor(cursor_shape shape) override {
        cursor_ = shape;
        frames_.clear();
    }
    void show_image_cursor(cursor_handle, const std::vector<cursor_frame>& frames) override {
        cursor_ = cursor_shape::none;
        frames_ = frames;
    }
    void warp_cursor(point) override {}
    // Always answers at once, with the text a test set (empty after reset).
    clipboard_content clipboard_text(std::chrono::milliseconds) override { return {clipboard_state::text, clipboard_}; }
    // There is no descriptor: input arrives only through the functions below, which call the input
    // sink directly.
    int input_fd() override { return -1; }
    void process_input() override {}

    // In manual mode the clock is clock_. Otherwise it is the milliseconds since construction, cut
    // to 32 bits.
    std::uint32_t ticks() override {
        if (manual_) return clock_;
        auto elapsed = std::chrono::steady_clock::now() - start_;
        return static_cast<std::uint32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
    }
    // In manual mode a sleep advances the clock instead of waiting, so sleeping 50 ms moves time
    // by 50 at once.
    void sleep(unsigned milliseconds) override {
        if (manual_) clock_ += milliseconds;
        else std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
    bool clock_is_real() const override { return !manual_; }
    // Sets clock_ without switching modes; ticks reads clock_ only in manual mode.
    void jump_clock(std::uint32_t to) override { clock_ = to; }

    void set_manual(std::uint32_t to) {
        manual_ = true;
        clock_ = to;
    }
    void advance(unsigned ms) {
        // Leaving real time freezes the clock at its current reading first. At 1500 real ms,
        // advance(100) gives 1600, and time stays there until the next call.
        if (!manual_) set_manual(ticks());
        clock_ += ms;
    }
    cursor_shape cursor_ = cursor_shape::none;
    std::vector<cursor_frame> frames_;  // of the image cursor shown, else empty
    std::string clipboard_;

private:
    std::chrono::steady_clock::time_point start_;
    bool manual_ = false;
    std::uint32_t clock_ = 0;
};

// Dereferences the_backend, which is null unless the headless backend is the one alive.
headless_backend& backend_in_use() {
    sys();
    return *the_backend;
}

}  // namespace

std::unique_ptr<backend> make_headless_backend() { return std::make_unique<headless_backend>(); }

}  // namespace platform::detail

namespace platform::headless {

using namespace platform::detail;

bool active() { return sys().display->name() == "headless"; }

void reset() {
    auto& s = sys();
    // Destroys windows from a copy of z_order, since destroying a window changes that list.
    for (auto h : std::vector<window_handle>(s.z_order)) destroy_window(h);
    s.windows.clear();
    s.z_order.clear();
    s.capture = s.focus = s.active = s.main_window = 0;
    s.screen = {1024, 768};
    input::reset();
    queue_reset();
    // After reset the clock is manual at 0, so timers fire only when a test advances it.
    backend_in_use().set_manual(0);
    backend_in_use().cursor_ = cursor_shape::none;
    backend_in_use().frames_.clear();
    backend_in_use().clipboard_.clear();
}

void move_mouse(int x, int y) { input::mouse_move({x, y}); }
void press_button(int virtual_button) { input::button(virtual_button, true); }
void release_button(int virtual_button) { input::button(virtual_button, false); }

void click(int x, int y, int virtual_button) {
    // Moving first makes the press and release land at (x, y).
    move_mouse(x, y);
    press_button(virtual_button);
    release_button(virtual_button);
}

void turn_wheel(int delta) { input::wheel(delta); }

namespace {
// Maps a virtual key to the character a US-style layout would give, using the window system's
// Shift state. Letters are lower case unless Shift is held, and Shift with '1' gives '!'. Any key
// not handled here gives 0.
unsigned character_of(int key) {
    bool shift = sys().keys[vk::shift];
    if (key >= 'A' && key <= 'Z') return shift ? key : key - 'A' + 'a';
    if (key >= '0' && key <= '9') return shift ? ")!@#$%^&*("[key - '0'] : key;
    switch (key) {
    case vk::space: return ' ';
    case vk::return_key: return 13;
    case vk::tab: return 9;
    case vk::back: return 8;
    case vk::escape: return 27;
    default: return 0;
    }
}
}  // namespace

void press_key(int virtual_key, int character) {
    // A negative character asks for the one character_of derives; any other value is used as
    // given.
    unsigned c = character < 0 ? character_of(virtual_key) : static_cast<unsigned>(character);
    // With Control held, printable characters become 0, while control characters below 32 (Return
    // 13, Tab 9) still pass.
    if (sys().keys[vk::control] && c >= 32) c = 0;
    input::key(virtual_key, true, c);
}

void release_key(int virtual_key) { input::key(virtual_key, false, 0); }

void type_key(int virtual_key, int character) {
    press_key(virtual_key, character);
    release_key(virtual_key);
}

void set_clipboard_text(const std::string& text) { backend_in_use().clipboard_ = text; }

void drop_files(int x, int y, const std::vector<std::string>& paths) { input::drop({x, y}, paths); }
void device_change(unsigned code) { input::device_changed(code); }
void display_change(int width, int height) { input::display_changed(width, height); }
void terminate_request() { raise_termination_request(); }

void advance_clock(unsigned milliseconds) { backend_in_use().advance(milliseconds); }
void set_clock(std::uint32_t ticks) { backend_in_use().set_manual(ticks); }

// Peeks without removing first, so a quit message stays queued for the caller's own loop. Up to
// `limit` other messages are then removed, translated and dispatched, and damage is presented once
// at the end. The return value is the number of messages dispatched.
int run_pending(int limit) {
    int count = 0;
    message m;
    while (count < limit && peek_message(m, 0, false)) {
        if (m.id == msg::quit) break;
        peek_message(m, 0, true);
        translate_message(m);
        dispatch_message(m);
        ++count;
    }
    present_damage();
    return count;
}

// Time moves in steps with pending messages run after each one; the last step is shortened. For
// example, 250 ms with a step of 100 advances by 100, 100 and 50.
void run_for(unsigned milliseconds, unsigned step) {
    for (unsigned t = 0; t < milliseconds; t += step) {
        advance_clock(std::min(step, milliseconds - t));
        run_pending();
    }
}

unsigned pixels::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    const unsigned char* p = data.data() + y * row_bytes(width) + 3 * x;
    // Frames store pixels as BGR; the result is 0xRRGGBB. Any point outside the picture gives 0.
    return (unsigned(p[2]) << 16) | (unsigned(p[1]) << 8) | p[0];
}

// Windows are drawn back to front, each visible and not minimized, and only pixels inside each
// window's region are copied. Where no window covers the area the result stays 0. A negative width
// or height gives an empty picture.
pixels read_screen(const rect& area) {
    auto& s = sys();
    pixels out;
    out.width = std::max(0, area.width());
    out.height = std::max(0, area.height());
    out.data.assign(static_cast<std::size_t>(row_bytes(out.width)) * out.height, 0);
    // Back to front, so the front window wins.
    for (auto it = s.z_order.rbegin(); it != s.z_order.rend(); ++it) {
        auto* w = find(*it);
        if (!w || !w->visible || w->minimized) continue;
        compose_frame(*w);
        // The frame has just been composed over the damage, so the damage is cleared.
        w->damage.clear();
        for (int y = 0; y < out.height; ++y) {
            int sy = area.top + y - w->area.top;
            if (sy < 0 || sy >= w->height()) continue;
            for (int x = 0; x < out.width; ++x) {
                int sx = area.left + x - w->area.left;
                if (sx < 0 || sx >= w->width() || !in_region(*w, sx, sy)) continue;
                std::memcpy(out.data.data() + y * row_bytes(out.width) + 3 * x,
                            w->frame.data() + sy * row_bytes(w->width()) + 3 * sx, 3);
            }
        }
    }
    return out;
}

pixels read_window(window_handle window) {
    rect r;
    // A handle that get_window_rect does not know gives an empty picture.
    if (!get_window_rect(window, r)) return {};
    return read_screen(r);
}

int present_count(window_handle top_level) {
    auto* w = find(top_level);
    // A window that find does not know counts 0 presents.
    return w ? w->presents : 0;
}

cursor_shape shown_cursor() { return backend_in_use().cursor_; }
const std::vector<cursor_frame>& shown_cursor_frames() { return backend_in_use().frames_; }

}  // namespace platform::headless

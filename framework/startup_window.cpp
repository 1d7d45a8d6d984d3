// The Window control's start-up screen and about window.
#include "framework/startup_window.h"

#include "core/process_values.h"
#include "framework/control_manager.h"
#include "framework/window_control.h"
#include "framework/window_map.h"
#include "framework/window_procedure.h"
#include "gfx/font.h"
#include "platform/file_system.h"
#include "platform/screen.h"
#include "platform/sound.h"

namespace orvix {

namespace {

std::string or_default(const std::string& text, const char* fallback) { return text.empty() ? fallback : text; }

// The picture of a file, as a private surface that may be drawn on (the cached picture
// stays as it is). Empty when the file does not exist.
void load_picture(const std::string& file, bitmap& picture) {
    if (!platform::file_exists(file)) return;
    bitmap source;
    source.load(file);
    if (source.empty()) return;
    picture.create_dib(source.width(), source.height());
    picture.copy_from(source);
}

font make_font(const control& window, const std::string& prefix) {
    font f;
    f.face = or_default(window.get_path(prefix + ".Font.Name"), "Arial");
    f.height = window.get_path_int(prefix + ".Font.Size", 12);
    f.create();
    return f;
}

// The picture becomes the start-up window's (the caller's is left empty).
void show_picture(bitmap& picture, int x, int y) {
    bitmap& shown = splash_bitmap();
    shown.release();
    shown.swap(picture);
    create_splash_window(x, y, shown.width(), shown.height());
}

void centre_on_screen(const bitmap& picture, int& x, int& y) {
    x = platform::screen_width() / 2 - picture.width() / 2;
    y = platform::screen_height() / 2 - picture.height() / 2;
}

bool any_down(std::initializer_list<int> keys) {
    for (int k : keys)
        if (platform::key_down(k)) return true;
    return false;
}

bool is_input(unsigned id) {
    using namespace platform;
    return (id >= msg::key_down && id <= msg::sys_character) || (id >= msg::mouse_move && id <= msg::mouse_wheel);
}

// The presses that close the about window: its keys and the mouse buttons.
bool dismisses(const platform::message& m) {
    using namespace platform;
    if (m.id == msg::left_down || m.id == msg::right_down) return true;
    if (m.id != msg::key_down && m.id != msg::sys_key_down) return false;
    const int key = static_cast<int>(m.w);
    return key == vk::escape || key == vk::alt || key == vk::control || key == vk::shift;
}

// Serves the queued messages while the about window is shown, so that it and the other
// windows are painted and the timers run; input is dropped. True when a press that closes it
// was among the input (only when `dismissable`), or when the program is to end.
bool serve_while_shown(bool dismissable) {
    using namespace platform;
    message m;
    bool pressed = false;
    while (peek_message(m)) {
        if (m.id == msg::quit) {
            post_quit_message(quit_code());
            return true;
        }
        if (is_input(m.id)) {
            pressed = pressed || (dismissable && dismisses(m));
            continue;
        }
        translate_message(m);
        dispatch_message(m);
    }
    return pressed;
}

}  // namespace

bitmap& splash_bitmap() {
    static bitmap picture;
    return picture;
}

std::function<void(unsigned)>& dismiss_pause() {
    static std::function<void(unsigned)> pause = platform::sleep_milliseconds;
    return pause;
}

std::string version_line(const control& window) {
    std::string version = control_manager::instance().get_value("Database.Database.Version");
    const std::string label = window.get_path("Startup.Label");
    if (label.empty() || label == "-") return version;
    return label + " " + version;
}

void Window::draw_version_line(bitmap& picture) {
    font f = make_font(*this, "Startup");
    native.gc.set_text_color(get_path_hex("Startup.Color", 0));
    native.gc.draw_text(picture, get_path_int("Startup.X", 0), get_path_int("Startup.Y", 0), f,
                        version_line(*this), picture.width(), picture.height());
}

bool Window::Startup(const std::string& property, const std::string& value) {
    if (!native.startup_pending) return true;
    bitmap picture;
    load_picture(or_default(get_path("Startup.Bitmap"), "startup.bmp"), picture);
    if (!picture.empty()) {
        draw_version_line(picture);
        int x0 = 0, y0 = 0;
        centre_on_screen(picture, x0, y0);
        show_picture(picture, x0, y0);
    }
    // The sound plays on while the program starts.
    const std::string sound = or_default(get_path("Startup.Sound"), "startup.wav");
    if (startup_sound && platform::file_exists(sound)) platform::play_sound(sound);
    native.startup_pending = false;
    return true;
}

bool Window::Impressum(const std::string& property, const std::string& value) {
    // A start-up window still open is no longer tracked.
    splash_window = 0;
    bitmap picture;
    load_picture(or_default(get_path("Impressum.Bitmap"), "impressum.bmp"), picture);
    if (!picture.empty()) {
        {
            font f = make_font(*this, "Impressum");
            native.gc.set_text_color(get_path_hex("Impressum.Color", 0));
            const int left = get_path_int("Impressum.X", 0), top = get_path_int("Impressum.Y", 0);
            int i = 0;
            for (const std::string& line : get_list("Impressum.Text"))
                native.gc.draw_text(picture, left, top + i++ * (f.height + 1), f, line, picture.width(),
                                    picture.height());
        }
        draw_version_line(picture);
        int x0 = 0, y0 = 0;
        if (native.maximized) {
            centre_on_screen(picture, x0, y0);
        } else {
            x0 = native.width / 2 - picture.width() / 2 + x;
            y0 = native.height / 2 - picture.height() / 2 + y;
        }
        show_picture(picture, x0, y0);
    }
    if (splash_window) {
        wait_for_dismiss();
        platform::destroy_window(splash_window);
        splash_window = 0;
        splash_bitmap().release();
    }
    platform::update_window(native.handle);
    return true;
}

void destroy_startup_window() {
    if (!splash_window) return;
    platform::destroy_window(splash_window);
    update_windows();
    splash_bitmap().release();
    splash_window = 0;
}

void create_splash_window(int x, int y, int width, int height) {
    using namespace platform;
    window_class cls;
    cls.name = "window" + std::to_string(splash_class_counter++);
    cls.procedure = splash_window_proc;
    if (!register_class(cls)) return;
    window_handle handle =
        create_window(0, cls.name, "Dravena", ws::popup | ws::sys_menu, x, y, width, height, main_window_handle);
    if (!handle) return;
    splash_window = handle;
    // Above every other window, without taking the focus.
    show_window(handle, show_command::show);
    update_window(handle);
    bring_window_to_top(handle);
}

platform::lresult splash_window_proc(platform::window_handle window, unsigned message, platform::wparam w,
                                     platform::lparam l) {
    if (message == platform::msg::paint) {
        const platform::rect area = platform::begin_paint(window);
        platform::blit_to_window(window, splash_bitmap().view(), area.left, area.top, area.width(),
                                 area.height(), area.left, area.top);
        platform::end_paint(window);
    }
    return platform::default_window_proc(window, message, w, l);
}

void wait_for_dismiss() {
    using namespace platform;
    // The press that opened the window does not close it; a new press while it is still
    // held does.
    serve_while_shown(false);
    while (key_down(vk::left_button)) {
        const bool pressed = serve_while_shown(true);
        dismiss_pause()(100);
        if (pressed) return;
    }
    for (;;) {
        // A press quicker than the poll is still seen among the queued input.
        const bool pressed = serve_while_shown(true);
        const bool over =
            pressed || any_down({vk::left_button, vk::right_button, vk::alt, vk::escape, vk::control, vk::shift});
        dismiss_pause()(100);
        if (over) return;
    }
}

}  // namespace orvix

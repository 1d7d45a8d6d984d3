#include "gfx/modal_window.h"

#include <algorithm>
#include <map>

#include "platform/screen.h"
#include "platform/window.h"

namespace orvix {

namespace {

std::map<platform::window_handle, modal_window*>& open_windows() {
    static std::map<platform::window_handle, modal_window*> windows;
    return windows;
}

modal_window* creating = nullptr;  // the modal window whose window is being created

// How much of a dragged window's title stays on the screen across: enough to take it again.
constexpr int title_kept_in_view = 80;

// Puts the window where the pointer, as it is now, holds the grabbed point of its title. Not
// where a move was queued: moves queued while the window followed earlier ones were measured
// from where it stood then.
void follow_pointer(modal_window& modal) {
    using namespace platform;
    point pointer;
    get_cursor_pos(pointer);
    const point size{modal.g.back_buffer.width(), modal.g.back_buffer.height()};
    const point to = title_drag_place(pointer, *modal.title_grab, size, modal.title_height);
    set_window_pos(modal.window, to.x, to.y, 0, 0, swp::no_size | swp::no_zorder | swp::no_activate);
}

void end_title_drag(modal_window& modal) {
    follow_pointer(modal);
    modal.title_grab.reset();
    platform::release_capture();
}

// A left press on the title takes the pointer, its moves move the window, the release ends
// it (as does a move with the button up: a release lost elsewhere). True when the message
// was taken.
bool drag_title(modal_window& modal, unsigned id, platform::wparam w, platform::lparam l) {
    using namespace platform;
    const point at{param_x(l), param_y(l)};
    if ((id == msg::left_down || id == msg::left_double) && !modal.title_grab) {
        if (at.y < 0 || at.y >= modal.title_height || at.x < 0 || at.x >= modal.g.back_buffer.width()) return false;
        modal.title_grab = at;
        // Released already (the program was busy): the pointer rests where the drag ended,
        // and the moves and release queued meanwhile went to the windows they passed.
        if (!key_down(vk::left_button)) {
            end_title_drag(modal);
            return true;
        }
        set_capture(modal.window);
        return true;
    }
    if (!modal.title_grab) return false;
    if (id == msg::mouse_move && (w & mk::left)) {
        follow_pointer(modal);
        return true;
    }
    if (id == msg::left_up) {
        end_title_drag(modal);
        return true;
    }
    if (id == msg::mouse_move || id == msg::cancel_mode) {
        modal.title_grab.reset();
        release_capture();
        return true;
    }
    return false;
}

platform::lresult modal_procedure(platform::window_handle window, unsigned id, platform::wparam w,
                                  platform::lparam l) {
    auto& windows = open_windows();
    auto it = windows.find(window);
    if (it == windows.end() && creating) it = windows.emplace(window, creating).first;
    if (it == windows.end()) return platform::default_window_proc(window, id, w, l);
    if (drag_title(*it->second, id, w, l)) return 0;
    if (id != platform::msg::paint) return it->second->handle(id, w, l);
    platform::begin_paint(window);
    it->second->show();
    platform::end_paint(window);
    return 0;
}

bool is_input(unsigned id) {
    using namespace platform::msg;
    return (id >= key_down && id <= sys_character) || (id >= mouse_move && id <= mouse_wheel);
}

// Centred on its owner, yet whole on the screen (an owner near an edge would push it off).
platform::point centred_on(platform::window_handle owner, int w, int h) {
    const int screen_w = platform::screen_width(), screen_h = platform::screen_height();
    platform::rect area{0, 0, screen_w, screen_h};
    if (owner) platform::get_window_rect(owner, area);
    const int x = std::min(area.left + (area.width() - w) / 2, screen_w - w);
    const int y = std::min(area.top + (area.height() - h) / 2, screen_h - h);
    return {std::max(0, x), std::max(0, y)};
}

// Alt+F4 closes the modal window as the window manager's close does, where no window manager
// took the shortcut.
bool is_close_key(const platform::message& m) {
    return m.id == platform::msg::sys_key_down && m.w == static_cast<platform::wparam>(platform::vk::f4);
}

void serve_until_done(modal_window& modal) {
    platform::message m;
    while (!modal.done && platform::is_window(modal.window)) {
        if (!platform::get_message(m)) {
            platform::post_quit_message(platform::quit_code());
            break;
        }
        // The keyboard stays with the modal window: a window of ours that took it (one mapped
        // late, which the window manager focuses) hands it back.
        if (m.id == platform::msg::activate && platform::get_foreground_window() != modal.window)
            platform::set_foreground_window(modal.window);
        if (is_input(m.id) && m.window != modal.window) continue;
        if (is_close_key(m)) {
            platform::post_message(modal.window, platform::msg::close, 0, 0);
            continue;
        }
        platform::translate_message(m);
        platform::dispatch_message(m);
    }
}

}  // namespace

void modal_window::show() {
    platform::blit_to_window(window, g.back_buffer.view(), 0, 0, g.back_buffer.width(), g.back_buffer.height(), 0, 0);
}

bool register_modal_class(const char* name, std::uint32_t style) {
    platform::window_class cls;
    cls.name = name;
    cls.style = style;
    cls.procedure = &modal_procedure;
    return platform::register_class(cls) || platform::class_registered(name);
}

bool run_modal(modal_window& modal, const char* class_name, const std::string& caption,
               platform::window_handle owner, const std::function<void(platform::window_handle)>& shown) {
    using namespace platform;
    const int w = modal.g.back_buffer.width(), h = modal.g.back_buffer.height();
    const point at = centred_on(owner, w, h);
    // A control that took the pointer (the button that asked) would keep every click from
    // reaching the modal window, whose loop drops other windows' input.
    release_capture();
    // Over a window of ours alone (a file dialog) a managed one would be stacked below it,
    // unseen, yet take the keys: it is ours alone too.
    const auto owning = open_windows().find(owner);
    if (owning != open_windows().end() && !owning->second->managed) modal.managed = false;
    creating = &modal;
    modal.window = create_window(ws_ex::topmost | (modal.managed ? ws_ex::dialog : 0u), class_name, caption, ws::popup | ws::visible, at.x,
                                 at.y, w, h, owner);
    creating = nullptr;
    if (!modal.window) return false;
    modal.g.window = modal.window;
    open_windows()[modal.window] = &modal;
    set_foreground_window(modal.window);
    set_focus(modal.window);
    modal.show();
    if (shown) shown(modal.window);
    serve_until_done(modal);
    // The owner takes the keyboard before the window goes: a focused window that goes would
    // leave the focus to the window manager, which may give it to another window.
    if (owner) set_foreground_window(owner);
    destroy_window(modal.window);
    std::erase_if(open_windows(), [&](const auto& entry) { return entry.second == &modal; });
    return true;
}

platform::point title_drag_place(platform::point pointer, platform::point grab, platform::point size,
                                 int title_height) {
    const int screen_w = platform::screen_width(), screen_h = platform::screen_height();
    const int kept = std::min({size.x, title_kept_in_view, screen_w});
    const int x = std::clamp(pointer.x - grab.x, kept - size.x, screen_w - kept);
    const int y = std::clamp(pointer.y - grab.y, 0, std::max(0, screen_h - title_height));
    return {x, y};
}

bool modal_window_open() { return !open_windows().empty(); }

}  // namespace orvix

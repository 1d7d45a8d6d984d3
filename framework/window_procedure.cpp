// The window procedure and message translation.
#include "framework/window_procedure.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <utility>

#include "core/control_database.h"
#include "core/engine_processes.h"
#include "core/log_line.h"
#include "core/process_values.h"
#include "framework/control.h"
#include "framework/native_window.h"
#include "framework/window_map.h"
#include "gfx/modal_window.h"
#include "platform/paths.h"
#include "platform/screen.h"

namespace orvix {

using namespace platform;

namespace {

// The help page of the chosen language, copied into place with its texts.
constexpr const char* help_file = "ombrel.html";
constexpr const char* main_window_title = "Ombrel ORVIX";

// Virtual key -> key code of a key record.
const std::map<int, std::int32_t> key_codes = {
    {vk::left, base::key_left}, {vk::right, base::key_right}, {vk::up, base::key_up},
    {vk::down, base::key_down}, {vk::home, base::key_home}, {vk::end, base::key_end},
    {vk::insert, base::key_insert}, {vk::prior, base::key_page_up}, {vk::next, base::key_page_down},
    {vk::right_windows, base::key_right_windows}, {vk::left_windows, base::key_left_windows},
    {vk::del, base::key_delete}, {vk::back, base::key_backspace}, {vk::space, base::key_space},
    {vk::escape, base::key_escape}, {vk::tab, base::key_tab}, {vk::return_key, base::key_return},
    {vk::apps, base::key_apps},
};

// Set when the pointer left every window and any tip was closed; the check then skips the
// closer on every further tick outside.
bool tip_closed_outside = false;

// The hook reads quick_tip_pending to call off a pending tip and clears it itself.
void close_quick_tip() {
    if (auto& hook = window_procedure_links().close_quick_tip) {
        hook();
        return;
    }
    procedure_state().quick_tip_pending = false;
    procedure_state().quick_tip_debug_text.clear();
}

void open_help() {
    if (auto& hook = window_procedure_links().open_document) hook(data_folder + help_file);
}

template <class F>
void for_each_native_window(F f) {
    // A handler may create windows: walk a copy.
    auto copy = window_map();
    for (auto& [handle, window] : copy)
        if (window_map().count(handle)) f(*window);
}

void to_every_window_keydown(base::keydownevent& e) {
    for_each_native_window([&](native_window& w) { dispatch<base::keydownevent>(e, w); });
}

lresult default_proc(window_handle h, unsigned m, wparam w, lparam l) {
    return default_window_proc(h, m, w, l);
}

// The hand-over of a second instance.
void serve_song_update(lparam id) {
    const std::optional<std::string> files = take_hand_over(id);
    if (!files) return;
    if (auto& hook = window_procedure_links().play_shell) hook(*files);
}

// What came while a progress dialog was open, now that none is.
void serve_held_hand_overs() {
    for (const std::int64_t id : std::exchange(procedure_state().held_hand_overs, {})) serve_song_update(id);
}

// Wheel records go to the window under the cursor.
void wheel(unsigned message, wparam w) {
    auto e = base::make<base::mousewheelevent>();
    if (message == msg::mouse_wheel) {
        e.delta = static_cast<std::int16_t>(high_word(w));
        mouse_buttons(low_word(w), e);
    } else {
        e.delta = static_cast<std::int32_t>(w);
    }
    point p;
    get_cursor_pos(p);
    window_handle under = window_from_point(p);
    screen_to_client(under, p);
    e.x = p.x;
    e.y = p.y;
    for_each_native_window([&](native_window& nw) {
        if (nw.handle == under) dispatch<base::mousewheelevent>(e, nw);
    });
}

void paint(window_handle h, native_window& nw) {
    rect r = begin_paint(h);
    if (!nw.gc.back_buffer.empty() && !r.empty())
        blit_to_window(h, nw.gc.back_buffer.view(), 0, r.top, r.right, r.bottom - r.top, 0, r.top);
    end_paint(h);
    auto e = base::make<base::updateevent>();
    dispatch<base::updateevent>(e, nw);
}

void key_down(native_window& nw, wparam key) {
    close_quick_tip();
    if (key == static_cast<wparam>(vk::help) || key == static_cast<wparam>(vk::f1)) {
        open_help();
        return;
    }
    auto e = base::make<base::keydownevent>();
    if (!translate_virtual_key(static_cast<int>(key), e)) return;
    key_modifiers(e);
    to_every_window_keydown(e);
}

void character(wparam c) {
    close_quick_tip();
    if (c == '?') open_help();
    if (c == 9) return;  // Tab went out as a key already
    auto e = base::make<base::keydownevent>();
    e.character = static_cast<unsigned char>(c);
    key_modifiers(e);
    to_every_window_keydown(e);
}

template <class E>
E mouse_record(wparam w, lparam l, std::int32_t double_click) {
    auto e = base::make<E>();
    e.x = param_x(l);
    e.y = param_y(l);
    e.double_click = double_click;
    mouse_buttons(w, e);
    return e;
}

void mouse_move(native_window& nw, wparam w, lparam l) {
    auto e = base::make<base::mousemoveevent>();
    e.x = param_x(l);
    e.y = param_y(l);
    e.button = (w & mk::left) ? base::button_left : (w & mk::right) ? base::button_right : base::button_none;
    dispatch<base::mousemoveevent>(e, nw);
}

void device_change(wparam code) {
    auto e = base::make<base::commandevent>();
    if (code == dbt::device_arrival) {
        e.command = "cdchanged";
    } else if (code == dbt::device_remove_complete) {
        procedure_state().cddb_ask_flag = true;
        e.command = "cdremoved";
    } else {
        return;
    }
    if (auto& hook = window_procedure_links().notify_cd_change) hook(e);
}

// On each tick: with a Windows key held, "M" minimises the main screen. It pumps nothing.
void windows_key_shortcut() {
    if (!platform::key_down(vk::left_windows) && !platform::key_down(vk::right_windows)) return;
    for (;;) {
        if (!platform::key_down(vk::left_windows) && !platform::key_down(vk::right_windows)) return;
        if (platform::key_down('M')) {
            if (auto& hook = window_procedure_links().minimize_main_screen) hook();
            return;
        }
        sleep_milliseconds(100);
    }
}

// Work of the procedure's own for later ticks: the progress dialog's thinning, the Windows-key
// shortcut, and the quick-tip check while the pointer rests in a window that has no tip yet.
bool procedure_wants_ticks() {
    if (progress_open || platform::key_down(vk::left_windows) || platform::key_down(vk::right_windows)) return true;
    if (!quick_tips_on || !animations_on || procedure_state().quick_tip_shown) return false;
    point p;
    return get_cursor_pos(p) && p.x > 0 && find_native_window(window_from_point(p));
}

// The engines are guarded: no look-up is needed until the loop wakes for an engine's end.
bool engine_end_wakes_loop() {
    auto& hook = window_procedure_links().engines_guarded;
    return hook && hook();
}

lresult timer_tick(native_window& nw, window_handle h, unsigned m, wparam w, lparam l) {
    // While the ticks rest, the watchdog's own timer runs out in their place.
    if (w == watchdog_timer) {
        procedure_state().engine_watchdog = 50;
        if (auto& hook = window_procedure_links().check_engines) hook();
        watchdog_checked(nw, engine_end_wakes_loop());
        return 1;
    }
    ticks_resumed(nw);
    // The engine watchdog counts the ticks of all windows together.
    if (procedure_state().engine_watchdog-- < 0) {
        procedure_state().engine_watchdog = 50;
        if (nw.title == main_window_title)
            if (auto& hook = window_procedure_links().check_engines) hook();
    }
    // One tick in four while the progress dialog is open.
    if (progress_open) {
        if (procedure_state().progress_tick_counter-- >= 0) return default_proc(h, m, w, l);
        procedure_state().progress_tick_counter = 2;
    } else {
        serve_held_hand_overs();
    }
    windows_key_shortcut();
    quick_tip_check(nw);
    auto e = base::make<base::commandevent>();
    e.command = "timer";
    dispatch<base::commandevent>(e, nw);
    // A tick that leaves no work for later ones lets them rest until the loop has work again;
    // the watchdog's timer runs meanwhile unless an engine's end would wake the loop anyway.
    settle_ticks(nw, subscribers_want_ticks() || procedure_wants_ticks(),
                 nw.title == main_window_title && !engine_end_wakes_loop());
    return 1;
}

void file_drop(native_window& nw, window_handle h, wparam drop) {
    // Bring the window forward.
    set_foreground_window(h);
    show_window(h, show_command::normal);
    set_active_window(h);
    set_foreground_window(h);
    bring_window_to_top(h);
    update_window(h);
    update_windows();
    read_drop_files(drop);
    auto e = base::make<base::dropexternevent>();
    e.files = procedure_state().drop_list;
    point p = procedure_state().drop_point;
    window_handle under = window_from_point(p);
    if (native_window* target = find_native_window(under)) {
        screen_to_client(under, p);
        e.x = p.x;
        e.y = p.y;
        dispatch<base::dropexternevent>(e, *target);
    }
    if (!e.taken) {
        auto c = base::make<base::commandevent>();
        c.command = "filedrop";
        for_each_native_window([&](native_window& w) { dispatch<base::commandevent>(c, w); });
    }
    drop_finish(drop);
}

lresult handle(native_window& nw, window_handle h, unsigned m, wparam w, lparam l) {
    switch (m) {
    case msg::destroy:
        post_quit_message(0);
        return 1;
    case msg::size:
    case msg::cancel_mode:
    case msg::command:
        return 1;
    case msg::paint:
        if (screen_updates_off) return default_proc(h, m, w, l);
        paint(h, nw);
        return 1;
    case msg::display_change:
        if (auto& hook = window_procedure_links().main_screen_display_change)
            hook(static_cast<int>(low_word(static_cast<std::uintptr_t>(l))),
                 static_cast<int>(high_word(static_cast<std::uintptr_t>(l))));
        return 1;
    case msg::close:
        // The window manager's close: the run ends as the window goes, when the user lets it.
        if (!user_lets_close()) return 1;
        return default_proc(h, m, w, l);
    case msg::sys_key_down:
        if (w == static_cast<wparam>(vk::f4) && user_lets_close()) nw.quit();
        key_down(nw, w);
        return 1;
    case msg::key_down:
        key_down(nw, w);
        return 1;
    case msg::character:
        character(w);
        return 1;
    case msg::timer:
        return timer_tick(nw, h, m, w, l);
    case msg::mouse_move:
        mouse_move(nw, w, l);
        return 1;
    case msg::left_down: {
        close_quick_tip();
        set_capture(h);
        auto e = mouse_record<base::mousedownevent>(w, l, 0);
        dispatch<base::mouseupevent>(e, nw);
        return 1;
    }
    case msg::left_up: {
        procedure_state().left_button_released = true;
        auto e = mouse_record<base::mouseupevent>(w, l, 0);
        dispatch<base::mouseupevent>(e, nw);
        release_capture();
        return 1;
    }
    case msg::left_double: {
        auto e = mouse_record<base::mousedownevent>(w, l, 1);
        dispatch<base::mouseupevent>(e, nw);
        return 1;
    }
    case msg::right_up: {
        auto e = base::make<base::menuevent>();
        e.x = param_x(l);
        e.y = param_y(l);
        dispatch<base::menuevent>(e, nw);
        return 1;
    }
    case msg::device_change:
        device_change(w);
        return 1;
    case msg::drop_files:
        file_drop(nw, h, w);
        return 1;
    default:
        return default_proc(h, m, w, l);
    }
}

}  // namespace

window_procedure_link& window_procedure_links() {
    static window_procedure_link links = [] {
        window_procedure_link l;
        l.check_engines = check_technik;
        l.engines_guarded = engines_guarded;
        return l;
    }();
    return links;
}

lresult window_proc(window_handle h, unsigned m, wparam w, lparam l) {
    // After the loop has ended, everything is answered at once.
    if (shutting_down) return 1;
    // Windows still inside their creation call have no native window yet.
    native_window* nw = find_native_window(h);
    if (!nw) return default_proc(h, m, w, l);
    // The hand-over; one that comes while a progress dialog is open waits for its end.
    if (procedure_state().song_update_message && m == procedure_state().song_update_message) {
        if (progress_open) {
            procedure_state().held_hand_overs.push_back(l);
        } else {
            serve_held_hand_overs();
            serve_song_update(l);
        }
        return 1;
    }
    if (!procedure_state().wheel_message) procedure_state().wheel_message = register_window_message("MSWHEEL_ROLLMSG");
    if (m == msg::mouse_wheel || m == procedure_state().wheel_message) {
        wheel(m, w);
        return default_proc(h, m, w, l);
    }
    return handle(*nw, h, m, w, l);
}

void dispatch_to(base::event_type as, base::event& e, native_window& window) {
    if (dispatch_blocked) return;
    auto handler = window.get_handler(as);
    if (!handler) handler = window.get_handler(base::type_of<base::dispatchevent>());
    if (!handler) return;
    try {
        (window.*handler)(e);
    } catch (...) {
        // The window goes on as if the handler had returned; the line names what failed.
        const char* event = base::event_name(e.type ? e.type : as);
        const std::string& where = window.owner ? window.owner->name : window.title;
        std::cout << "event crashed: " << event << " in " << where << ": " << current_failure() << std::endl;
    }
}

void update_windows() {
    for_each_native_window([](native_window& w) { update_window(w.handle); });
}

std::string hand_over_file(std::int64_t id) {
    std::string play = to_native("play");
    if (id == hand_over_legacy_id) return play;
    char name[32];
    std::snprintf(name, sizeof name, "play.%016llx", static_cast<unsigned long long>(id));
    return (std::filesystem::path(play).parent_path() / name).string();
}

std::optional<std::string> take_hand_over(std::int64_t id) {
    // Claimed first: a start that gave up on its message takes back only what is not read.
    const std::string file = hand_over_file(id) + ".taken";
    if (std::rename(hand_over_file(id).c_str(), file.c_str()) != 0) return std::nullopt;
    std::error_code ignored;
    std::ifstream play(file, std::ios::binary);
    if (!play) {
        std::filesystem::remove(file, ignored);
        return std::nullopt;
    }
    // One file per line; the hand-over is a text file: its lines end in CR LF, and the CR is
    // not part of the name.
    std::string files;
    for (std::string line; std::getline(play, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) files += (files.empty() ? "" : "\n") + line;
    }
    play.close();
    std::filesystem::remove(file, ignored);
    return files;
}

void read_drop_files(wparam drop) {
    procedure_state().drop_list.clear();
    get_cursor_pos(procedure_state().drop_point);
    unsigned count = drop_file_count(drop);
    for (unsigned i = 0; i < count; ++i) {
        std::string path = drop_file(drop, i);
        if (path.size() >= 1024) continue;  // the buffer a path had to fit
        procedure_state().drop_list.push_back(from_native(path));
    }
}

void quick_tip_check(native_window& window) {
    if (!quick_tips_on) return;
    // Only the window under the cursor looks for a tip.
    point p;
    get_cursor_pos(p);
    window_handle under = window_from_point(p);
    // Off our windows, or with a box open that takes all input: no tip.
    if (!find_native_window(under) || modal_window_open()) {
        // Once is enough: only a tip event from inside a window opens a tip again.
        if (!tip_closed_outside || procedure_state().quick_tip_pending) close_quick_tip();
        tip_closed_outside = true;
        // Coming back, even to the same place, is a move.
        procedure_state().quick_tip_last_point = p;
        return;
    }
    tip_closed_outside = false;
    const std::uint32_t now = get_tick_count();
    // Any window sees a move, wherever the pointer went (onto the tip itself too).
    const bool moved =
        p.x != procedure_state().quick_tip_last_point.x || p.y != procedure_state().quick_tip_last_point.y;
    if (moved) {
        procedure_state().quick_tip_last_move = now;
        procedure_state().quick_tip_last_point = p;
        if (procedure_state().quick_tip_shown) {
            close_quick_tip();
            procedure_state().quick_tip_shown = false;
        }
    }
    if (under != window.handle) return;
    point c = p;
    screen_to_client(window.handle, c);
    // After resting longer than the delay.
    if (now - procedure_state().quick_tip_last_move > static_cast<std::uint32_t>(quick_tip_delay.load()) &&
        animations_on && !moved && !procedure_state().quick_tip_shown) {
        if (p.x > 0) {
            auto e = base::make<base::quicktipevent>();
            e.x = c.x;
            e.y = c.y;
            e.show = 1;
            dispatch<base::quicktipevent>(e, window);
            procedure_state().quick_tip_shown = procedure_state().quick_tip_pending = true;
        }
        procedure_state().quick_tip_last_move = now;
    }
}

void key_modifiers(base::keydownevent& e) {
    e.modifier = base::key_none;
    if (platform::key_down(vk::shift)) e.modifier = base::key_shift;
    if (platform::key_down(vk::control)) e.modifier = base::key_ctrl;
}

bool translate_virtual_key(int virtual_key, base::keydownevent& e) {
    e.character = 0;
    e.key_code = 0;
    e.modifier = base::key_none;
    if (virtual_key >= vk::f1 && virtual_key <= vk::f12) {
        if (virtual_key == vk::f12) quick_tips_on = false;
        e.key_code = base::key_f1 + (virtual_key - vk::f1);
        return true;
    }
    auto it = key_codes.find(virtual_key);
    if (it == key_codes.end()) return false;
    e.key_code = it->second;
    return true;
}

void mouse_buttons(wparam key_flags, base::mouse_fields& e) {
    e.button = base::button_none;
    e.modifier = base::mouse_none;
    if (key_flags & mk::right) e.button = base::button_right;
    if (key_flags & mk::left) e.button = base::button_left;
    if (key_flags & mk::middle) e.button = base::button_middle;
    if (key_flags & mk::control) e.modifier = base::mouse_ctrl;
    if (key_flags & mk::shift) e.modifier = base::mouse_shift;
    if (platform::key_down(vk::alt)) e.modifier = base::mouse_alt;
}

}  // namespace orvix

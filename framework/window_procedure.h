#pragma once
// The one window procedure of every skinned window: each message becomes an event record
// for the native window of the message (key records for every native window), and the
// window's 40 ms timer carries the engine watchdog, the quick-tip check and the "timer"
// command. Main thread only; re-entered from the modal loops of handlers.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/event.h"
#include "platform/window.h"

namespace orvix {

class native_window;

// Process-wide state of the procedure.
struct window_procedure_state {
    unsigned song_update_message = 0;  // "ORVIX Song Update", registered at start-up
    unsigned wheel_message = 0;        // "MSWHEEL_ROLLMSG"
    std::int32_t progress_tick_counter = 2;
    std::int32_t engine_watchdog = 50;
    platform::point quick_tip_last_point;
    std::uint32_t quick_tip_last_move = 0;
    bool quick_tip_shown = false;
    bool quick_tip_pending = false;
    std::string quick_tip_debug_text;
    std::vector<std::string> drop_list;
    // Hand-overs (their ids) that came while a progress dialog was open, in order.
    std::vector<std::int64_t> held_hand_overs;
    platform::point drop_point;
    bool left_button_released = false;
    bool cddb_ask_flag = true;
};

// The program's one procedure state. A test starts from a fresh one: `procedure_state() = {}`.
inline window_procedure_state& procedure_state() {
    static window_procedure_state state;
    return state;
}

// What the procedure calls in parts of the program above or beside it. An empty hook does
// nothing (close_quick_tip then only clears the quick-tip state).
struct window_procedure_link {
    std::function<void(const std::string& files)> play_shell;  // the hand-over, one file a line
    std::function<void()> close_quick_tip;
    std::function<void(int width, int height)> main_screen_display_change;
    std::function<void(base::commandevent& e)> notify_cd_change;
    std::function<void()> minimize_main_screen;
    // The watchdog's look-up of the engine windows (restarts a missing engine).
    std::function<void()> check_engines;
    // True while an engine's end would wake the loop anyway: no look-up is needed until then.
    std::function<bool()> engines_guarded;
    // Opens a document with the desktop (the help file).
    std::function<void(const std::string& file)> open_document;
};
window_procedure_link& window_procedure_links();

// The class procedure of every native window.
platform::lresult window_proc(platform::window_handle window, unsigned message, platform::wparam w,
                              platform::lparam l);

// Window-level dispatch: the native window's handler for E, else its handler for
// base::dispatchevent; nothing while dispatch_blocked. A handler that throws is reported as
// "event crashed".
void dispatch_to(base::event_type as, base::event& e, native_window& window);
template <class E>
void dispatch(base::event& e, native_window& window) {
    dispatch_to(base::type_of<E>(), e, window);
}

// The hand-over of a second start: the files it names, one per line ("\n" between them), and
// the native path they travel in. Each start writes a file of its own ("play." and the id in
// 16 hex digits) beside "play", the file of earlier versions (id hand_over_legacy_id), and
// names the id in the message's second parameter.
constexpr std::int64_t hand_over_legacy_id = 100000;
std::string hand_over_file(std::int64_t id);
// Reads and removes the hand-over of this id, so no later message takes it again; nothing
// when there is none. The file is renamed before it is read ("<file>.taken"), so a start
// that removes its file instead knows the player did not get it.
std::optional<std::string> take_hand_over(std::int64_t id);

// UpdateWindow of every native window, in window_map order.
void update_windows();
// Fills drop_list and drop_point from a drop.
void read_drop_files(platform::wparam drop);
void quick_tip_check(native_window& window);

// Field fillers.
void key_modifiers(base::keydownevent& e);
bool translate_virtual_key(int virtual_key, base::keydownevent& e);
void mouse_buttons(platform::wparam key_flags, base::mouse_fields& e);

}  // namespace orvix

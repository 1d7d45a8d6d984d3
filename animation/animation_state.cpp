/*
 * Holds the library's single state object and drives it from window messages. The hidden timer
 * window and the full-screen window both send their messages to animation_procedure, which turns
 * timer ticks into tick and typed characters into typed. Every key passes through apply_key, which
 * changes a scene; note_changes compares the scene before and after and leaves one pending report
 * per changed setting for the C functions to take. tick reads the newest sound from the engine's
 * ring, updates the level meters and the automatic mode, steps the visualisation and shows it
 * through present. export_film instead draws a separate visualisation block by block into an AVI
 * film, replaying the song's saved recording.
 */
#include "animation/animation_state.h"

#include <algorithm>
#include <cctype>

#include "animation/avi_writer.h"
#include "animation/sound_block.h"
#include "platform/screen.h"
#include "platform/window.h"

namespace animation {
namespace {

using namespace platform;

const char* const window_class_name = "ORVIX animation";

// Messages are told apart by handle, so one window class serves both windows. Unhandled messages,
// and a destroy after its bookkeeping, go to the default procedure.
lresult animation_procedure(window_handle h, unsigned m, wparam w, lparam l) {
    library_state& s = state();
    if (h == s.ticker) {
        if (m == msg::timer) {
            s.tick();
            return 0;
        }
        // Clearing the handle on destroy keeps drop_ticker from destroying a window that is
        // already gone.
        if (m == msg::destroy) s.ticker = 0;
    } else if (h == s.full_window) {
        if (m == msg::character || m == msg::sys_character) {
            s.typed(static_cast<unsigned char>(w));
            return 0;
        }
        if (m == msg::paint) {
            begin_paint(h);
            s.present();
            end_paint(h);
            return 0;
        }
        if (m == msg::destroy) {
            // Closed from outside: the library is back in its window.
            s.full_window = 0;
            // full_window is cleared first, so leave_fullscreen does not try to destroy this
            // window a second time.
            if (s.fullscreen) s.leave_fullscreen();
        }
    }
    return default_window_proc(h, m, w, l);
}

void register_window_class() {
    if (class_registered(window_class_name)) return;
    window_class cls;
    cls.name = window_class_name;
    cls.procedure = &animation_procedure;
    register_class(cls);
}

unsigned char upper(unsigned char k) { return static_cast<unsigned char>(std::toupper(k)); }

}  // namespace

library_state& state() {
    static library_state* s = new library_state;  // lives as long as the windows may call in
    return *s;
}

// Leaving full screen and stopping first destroys both windows while their handles are still held.
// Assigning a fresh state before that would forget windows that still send their messages here.
void reset_state() {
    library_state& s = state();
    s.leave_fullscreen();
    s.stop();
    s = library_state{};
}

// Picture keys win over table keys, and both win over the built-in keys, so a picture key never
// changes the look. Digits and symbols are compared as given, letters after upper-casing. Unknown
// keys and Return leave the scene unchanged. For example, 'e' sets style 2, and '+' at pace 95
// gives 100.
bool apply_key(scene& s, unsigned char k, const std::vector<std::pair<char, palette>>& tables,
               const std::map<char, picture>& pictures, const picture** stamp) {
    if (auto p = pictures.find(static_cast<char>(k)); p != pictures.end()) {
        if (stamp) *stamp = &p->second;
        return false;
    }
    for (const auto& [key, colors] : tables) {
        if (key == static_cast<char>(k)) {
            s.table_key = key;
            s.colors = colors;
            return false;
        }
    }
    const unsigned char u = upper(k);
    static const char style_keys[] = "QWERT";
    if (k >= '0' && k <= '9') s.l.motion = k - '0';
    else if (u == 'Y') s.l.motion = 10;
    else if (u && std::find(style_keys, style_keys + 5, u) != style_keys + 5)
        s.l.style = static_cast<int>(std::find(style_keys, style_keys + 5, u) - style_keys);
    else if (u == 'A') s.automode = !s.automode;
    else if (u == 'S') s.l.stereo = !s.l.stereo;
    else if (k == '+') s.l.pace = std::min(s.l.pace + 10, 100);
    else if (k == '-') s.l.pace = std::max(s.l.pace - 10, 0);
    else if (k == '>') s.l.fade = std::min(s.l.fade + 10, 100);
    else if (k == '<') s.l.fade = std::max(s.l.fade - 10, 0);
    else if (k == 13) return true;
    return false;
}

void library_state::key(unsigned char k) {
    // Keys from the program and keys typed while keys are on both enter a running recording, timed
    // by the play time (0 without a callback).
    if (recording) steps.push_back({current_play_time(), k});
    apply_and_report(k);
}

void library_state::typed(unsigned char k) {
    // Escape (27) is handled even while keys are off, so the full-screen window can always be
    // left.
    if (k == 27) {
        if (fullscreen) leave_fullscreen();
        return;
    }
    if (keys_on) key(k);
}

void library_state::apply_and_report(unsigned char k) {
    // The scene is copied before the key so note_changes can report what the key altered. A
    // picture is shown at once when no timer is drawing. The full-screen switch comes after the
    // reports, because enter and leave set report_full themselves.
    const scene before = now;
    const picture* shown = nullptr;
    const bool toggle_full = apply_key(now, k, tables, pictures, &shown);
    if (shown) {
        vis.stamp(*shown);
        if (!running) present();
    }
    note_changes(before);
    if (toggle_full) fullscreen ? leave_fullscreen() : enter_fullscreen();
}

void library_state::note_changes(const scene& before) {
    if (now.l.motion != before.l.motion) report_motion = now.l.motion;
    if (now.l.style != before.l.style) report_style = now.l.style;
    if (now.table_key != before.table_key) report_color = static_cast<unsigned char>(now.table_key);
    if (now.l.stereo != before.l.stereo) report_stereo = now.l.stereo ? 1 : 0;
    if (now.automode != before.automode) report_auto = now.automode ? 1 : 0;
    if (now.l.pace != before.l.pace) report_pace = now.l.pace;
    if (now.l.fade != before.l.fade) report_fade = now.l.fade;
}

// The level flags count as reports, so a new meter level alone makes animationIsStateChanged
// return 1.
bool library_state::any_report() const {
    return report_motion >= 0 || report_style >= 0 || report_color >= 0 || report_stereo >= 0 ||
           report_auto >= 0 || report_full >= 0 || report_pace >= 0 || report_fade >= 0 || level_left_new ||
           level_right_new;
}

int library_state::current_play_time() const { return play_time ? play_time() : 0; }

void library_state::automatic_step() {
    const scene before = now;
    // A multiply-and-add step on the seed; three choices are taken from different bits of its
    // upper 16. The style is drawn from 1 upward, so the automatic mode never picks style 0. The
    // table changes only when tables exist.
    random_seed = random_seed * 1103515245u + 12345u;
    const unsigned r = random_seed >> 16;
    now.l.style = static_cast<int>(r % (style_count - 1)) + 1;
    now.l.motion = static_cast<int>((r >> 3) % motion_count);
    if (!tables.empty()) {
        const auto& next = tables[(r >> 7) % tables.size()];
        now.table_key = next.first;
        now.colors = next.second;
    }
    note_changes(before);
}

void library_state::tick() {
    // Nothing happens while stopped or paused, so the levels and the automatic mode freeze too.
    // Each tick reads the newest live_frames (1024) sound frames.
    if (!running || !drawing) return;
    const unsigned char* ring = sound_pointer ? static_cast<const unsigned char*>(sound_pointer()) : nullptr;
    const sound_block sound = latest_frames(ring, sound_size ? sound_size() : 0, live_frames);
    const int left = peak_level(sound.left), right = peak_level(sound.right);
    if (left != level_left) level_left = left, level_left_new = true;
    if (right != level_right) level_right = right, level_right_new = true;
    // frame_number advances only in automatic mode. With 200 frames of 40 ms, the look changes
    // every 8 s of automatic running.
    if (now.automode && ++frame_number % auto_change_frames == 0) automatic_step();
    vis.step(now.l, sound);
    present();
}

void library_state::present() {
    // Nothing is drawn without a window or with an empty visualisation. The background and blend
    // map apply only in the window. The frame goes to the area's top-left corner, or to 0,0 of the
    // full-screen window.
    const window_handle to = target();
    if (!to || vis.width() == 0 || vis.height() == 0) return;
    backdrop under;
    if (!fullscreen && background) {
        under.pixels = background;
        under.width = background_width;
        under.height = background_height;
        under.blend = blend_map.empty() ? nullptr : &blend_map;
    }
    vis.compose(now.colors, under, frame_);
    pixel_view view{frame_.data(), vis.width(), vis.height(), row_bytes(vis.width())};
    const int x = fullscreen ? 0 : area.left, y = fullscreen ? 0 : area.top;
    blit_to_window(to, view, x, y, vis.width(), vis.height(), 0, 0);
}

void library_state::ensure_ticker() {
    // An existing ticker is kept only while it is still a window and a child of the current
    // window. Otherwise it is replaced, so changing the window moves the timer too. Timer 1 fires
    // every 40 ms.
    if (ticker && is_window(ticker) && get_parent(ticker) == window) return;
    drop_ticker();
    if (!window || !is_window(window)) return;
    register_window_class();
    ticker = create_window(0, window_class_name, "", ws::child, 0, 0, 0, 0, window);
    if (ticker) set_timer(ticker, 1, frame_ms);
}

void library_state::drop_ticker() {
    if (ticker && is_window(ticker)) destroy_window(ticker);
    ticker = 0;
}

void library_state::start() {
    running = true;
    ensure_ticker();
}

void library_state::stop() {
    running = false;
    drop_ticker();
}

// While stopped, only the handle is stored; start creates the ticker later.
void library_state::set_window(window_handle w) {
    window = w;
    if (running) ensure_ticker();
}

void library_state::set_area(const rect& r) {
    area = r;
    // In full screen the visualisation keeps the screen size; leave_fullscreen resizes it to this
    // stored area later.
    if (!fullscreen && (vis.width() != r.width() || vis.height() != r.height())) vis.resize(r.width(), r.height());
}

void library_state::enter_fullscreen() {
    if (fullscreen) return;
    register_window_class();
    // If the popup cannot be made, nothing changes and no report is left.
    full_window = create_window(ws_ex::topmost, window_class_name, "Animation", ws::popup | ws::visible, 0, 0,
                                screen_width(), screen_height(), window);
    if (!full_window) return;
    fullscreen = true;
    report_full = 1;
    vis.resize(screen_width(), screen_height());
    set_focus(full_window);
}

void library_state::leave_fullscreen() {
    if (!fullscreen) return;
    // fullscreen and full_window are cleared before the destroy, so the window's destroy message
    // no longer matches full_window and does not come back here.
    fullscreen = false;
    report_full = 0;
    const window_handle w = full_window;
    full_window = 0;
    if (w && is_window(w)) destroy_window(w);
    vis.resize(area.width(), area.height());
}

int library_state::export_film(const std::string& native_path, int width, int height, int seconds, bool sound) {
    avi_format format;
    format.width = width;
    format.height = height;
    // 1000 / 40 gives 25 frames a second.
    format.frames_per_second = 1000 / frame_ms;
    format.sound = sound;
    format.rate = ring_rate;
    format.channels = ring_channels;
    format.title = song_info;
    avi_writer film;
    // A non-positive length, or a film that cannot be opened, fails before the engine is asked for
    // any sound.
    if (seconds <= 0 || !film.open(native_path, format)) return -1;
    // The film has a look of its own that starts as the window's and follows the recording.
    scene look_now = now;
    look_now.automode = false;
    // A separate visualisation, so the export leaves the live picture and its size untouched.
    visualisation picture_of;
    picture_of.resize(width, height);
    const std::vector<record_step> replay = load_record(song_info);
    std::size_t next_step = 0;
    const unsigned char* ring = sound_pointer ? static_cast<const unsigned char*>(sound_pointer()) : nullptr;
    const int ring_width = sound_size ? sound_size() : 0;
    ring_reader reader;
    reader.start(ring, ring_width);
    std::vector<std::uint8_t> pixels;
    // For example, 10 seconds allow 250 frames.
    const int frames = seconds * format.frames_per_second;
    bool written = true;
    // A block that has not come yet (a late engine) makes no frame and takes none of the
    // film's length; a feed that keeps sending nothing is given up.
    for (int frame = 0, empty = 0; frame < frames && written && next_sound && empty < empty_blocks_given_up;) {
        // The block read after each call is drawn even when the call returns 0; only then does the
        // loop end.
        const bool more = next_sound() != 0;
        const std::vector<std::int16_t> block = reader.take(ring, ring_width);
        // Empty blocks count towards 250 in a row and do not advance frame; any non-empty block
        // resets the count.
        if (block.empty()) {
            ++empty;
        } else {
            empty = 0;
            // Recorded keys timed at or before this frame are applied first, so frame 50 (2000 ms)
            // takes every step up to 2000 ms. A Return in the recording has no effect here.
            for (; next_step < replay.size() && replay[next_step].time_ms <= frame * frame_ms; ++next_step) {
                const picture* shown = nullptr;
                apply_key(look_now, replay[next_step].key, tables, pictures, &shown);
                if (shown) picture_of.stamp(*shown);
            }
            sound_block drawn;
            // The block holds interleaved left and right samples; an odd last sample has no
            // partner and is not drawn.
            for (std::size_t i = 0; i + 1 < block.size(); i += 2) {
                drawn.left.push_back(block[i]);
                drawn.right.push_back(block[i + 1]);
            }
            picture_of.step(look_now.l, drawn);
            picture_of.compose(look_now.colors, {}, pixels);
            // The sound is written as block.size()/2 frames. A failing frame or sound chunk ends
            // the loop.
            written = film.add_frame(pixels.data(), row_bytes(width)) &&
                      (!sound || film.add_sound(block.data(), block.size() / 2));
            ++frame;
        }
        if (!more) break;
    }
    // A film that cannot be completed, or has no frame, leaves no file behind.
    if (!written) {
        film.discard();
        return -1;
    }
    if (film.frames() == 0) {
        film.discard();
        return 0;
    }
    return film.close() ? film.frames() : -1;
}

}  // namespace animation

#pragma once
// The animation library's state behind its C functions: the look of the visualisation, the
// tables, pictures and keys, the window it draws into, what it has to report, recordings
// and the export. Main thread only.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "animation/animation.h"
#include "animation/color_table.h"
#include "animation/picture_file.h"
#include "animation/record.h"
#include "animation/visualisation.h"
#include "platform/types.h"

namespace animation {

constexpr int frame_ms = 40;         // 25 frames a second, live and in films
constexpr int empty_blocks_given_up = 250;  // an export's feed silent for this many calls
constexpr int auto_change_frames = 200;  // the automatic mode changes something every 8 s
constexpr int live_frames = 1024;    // sound frames drawn per picture

// What keys change: the look, the colour table and the modes.
struct scene {
    look l;
    char table_key = 0;
    palette colors = grey_ramp();
    bool automode = false;
};

class library_state {
public:
    // Callbacks.
    animation_int_callback play_time = nullptr;
    animation_int_callback next_sound = nullptr;
    animation_pointer_callback sound_pointer = nullptr;
    animation_int_callback sound_size = nullptr;

    // Tables and pictures by key, in the order given.
    std::vector<std::pair<char, palette>> tables;
    std::map<char, picture> pictures;

    scene now;
    visualisation vis;
    bool running = false;
    bool drawing = true;  // false while paused
    bool keys_on = false;
    bool fullscreen = false;
    platform::window_handle window = 0;
    platform::rect area;
    platform::window_handle ticker = 0;       // hidden child of `window` that carries the timer
    platform::window_handle full_window = 0;  // the full-screen window while it is shown

    const unsigned char* background = nullptr;
    int background_width = 0, background_height = 0;
    picture blend_map;
    std::string song_info;

    // Pending reports: -1 none.
    int report_motion = -1, report_style = -1, report_color = -1, report_stereo = -1, report_auto = -1,
        report_full = -1, report_pace = -1, report_fade = -1;
    int level_left = 0, level_right = 0;
    bool level_left_new = false, level_right_new = false;

    bool recording = false;
    std::string record_song;
    std::vector<record_step> steps;
    int frame_number = 0;
    std::uint32_t random_seed = 12345;

    // A key from the program or typed by the user.
    void key(unsigned char k);
    // One live frame: sound, levels, automatic mode, motion, drawing.
    void tick();
    // Shows the current picture in the window (or the full-screen window).
    void present();
    void start();
    void stop();
    void set_window(platform::window_handle w);
    void set_area(const platform::rect& r);
    void enter_fullscreen();
    void leave_fullscreen();
    // A key typed into the library's own window.
    void typed(unsigned char k);
    // The frames written; 0 when the feed gave no sound (no file is left), -1 when the film
    // could not be written.
    int export_film(const std::string& native_path, int width, int height, int seconds, bool sound);
    int current_play_time() const;
    bool any_report() const;

private:
    void apply_and_report(unsigned char k);
    void note_changes(const scene& before);
    void automatic_step();
    void ensure_ticker();
    void drop_ticker();
    platform::window_handle target() const { return fullscreen && full_window ? full_window : window; }
    std::vector<std::uint8_t> frame_;
};

library_state& state();
// Back to the state of a fresh library, its windows closed (tests).
void reset_state();

// Applies a key to a scene; `stamp` gets the picture of a picture key. True when the key
// asks for a change of full screen (Return), which only the live state can make.
bool apply_key(scene& s, unsigned char k, const std::vector<std::pair<char, palette>>& tables,
               const std::map<char, picture>& pictures, const picture** stamp);

}  // namespace animation

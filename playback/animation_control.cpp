/*
 * Implements the Animation control, which drives a drawing library reached through lib(), bound to
 * named actions and events. Engine("new") wires the library's callbacks and color tables and makes
 * this control current_animation. Visible("true") then hands the control's window to the library
 * and, the first time only, starts it and applies settings, which sets set_up. Once set_up is set,
 * resize events resize the library's drawing area. Other actions start, stop, show or hide the
 * library, change pace, fade, pictures and background, and record the song shown. The destructor
 * clears current_animation when it points at this control.
 */
#include "playback/animation_control.h"

#include <cstdlib>
#include <iostream>

#include "companion/zun_kom.h"
#include "core/play_state.h"
#include "core/process_values.h"
#include "framework/class_registry.h"
#include "framework/control_manager.h"
#include "framework/window_control.h"
#include "gfx/gc.h"
#include "playback/animation_link.h"

namespace orvix {

namespace {

using animation_action = bool (Animation::*)(const std::string&, const std::string&);

// Binding order of the class.
const std::pair<const char*, animation_action> animation_actions[] = {
    {"Visible", &Animation::Visible},         {"Engine", &Animation::Engine},
    {"Set", &Animation::Set},                 {"Fade", &Animation::Fade},
    {"Pace", &Animation::Pace},           {"ShowPicture", &Animation::ShowPicture},
    {"LoadPicture", &Animation::LoadPicture}, {"Keys", &Animation::Keys},
    {"Export", &Animation::Export},           {"CancelExport", &Animation::CancelExport},
    {"StartRecord", &Animation::StartRecord}, {"StopRecord", &Animation::StopRecord},
    {"DeleteRecord", &Animation::DeleteRecord}, {"SetBackground", &Animation::SetBackground},
    {"SetSongInfo", &Animation::SetSongInfo},
};

// Every action reaches the one shared animation_library object through this.
animation_functions& lib() { return animation_library; }

// The first character of a text, 0 for the empty text.
char first_char(const std::string& text) { return text.empty() ? '\0' : text[0]; }

// Leading blanks, an optional sign, then digits; 0 when no number begins the text.
int leading_number(const std::string& text) { return static_cast<int>(std::strtol(text.c_str(), nullptr, 10)); }

}  // namespace

Animation::Animation() {
    // Each name in animation_actions is bound to its method in table order; AdjustPosition is
    // accepted with no handler of its own.
    for (const auto& [property, handler] : animation_actions) bind(property, handler);
    bind("AdjustPosition", &control::accept_action);
    set_handler(base::type_of<base::mouseupevent>(), &control::mark_mouse_hit);
    set_handler(base::type_of<base::mousedownevent>(), &control::mark_mouse_hit);
    set_handler(base::type_of<base::resizeevent>(), &Animation::on_resize);
    set_handler(base::type_of<base::commandevent>(), &Animation::on_command);
    set_handler(base::type_of<base::updateevent>(), &Animation::on_update);
    tick_need = static_cast<tick_query>(&Animation::wants_ticks);
}

// The library's callbacks must never reach a deleted control.
Animation::~Animation() {
    // Only the current control clears the pointer, so destroying another Animation leaves the
    // current one in place.
    if (current_animation == this) current_animation = nullptr;
}

// --- actions --------------------------------------------------------------------------------

bool Animation::Engine(const std::string&, const std::string& value) {
    // Any other value is accepted and ignored.
    if (value != "new") return true;
    set_path("Mode.Fullscreen", "false");
    lib().SetGetPlayTimeCallback(&Animation::get_play_time);
    lib().SetNextSoundDataCallback(&Animation::next_sound_data);
    color_map = get_map("ColorMap");
    lib().ClearColorTable();
    // Each table is keyed by the first character of its name: "blue" gives 'b', and an empty name
    // gives '\0'.
    for (const auto& [key, table] : color_map) lib().AddColorTable(table.c_str(), first_char(key));
    // Empty when unset; Visible("stop") skips empty slider names.
    volume_slider_left = get_or("VolumeSliderLeft", "");
    volume_slider_right = get_or("VolumeSliderRight", "");
    pace_slider = get_or("PaceSlider", "");
    fade_slider = get_or("FadeSlider", "");
    // The library reads the engine's sample buffer through the companion library itself.
    lib().SetSoundPointerCallback(&KomGetPointer);
    lib().SetSoundSizeCallback(&KomGetBreite);
    lib().ClearPictures();
    // From here on, resize events act on this control.
    current_animation = this;
    return true;
}

bool Animation::on_resize(base::event& e) {
    const int kind = base::as<base::resizeevent>(e).flag_b;
    // Nothing is done before set-up, for a control that is not current, or for kinds 0, 3 and 4.
    if (!set_up || current_animation != this || kind == 0 || kind == 3 || kind == 4) return true;
    // The window's own size is written after its controls have been told.
    Window* window = as_window(get_gc());
    if (!window) return true;
    const int w = window->native.width, h = window->native.height;
    set_int("Width", w);
    set_int("Height", h);
    layout();
    lib().SetDimension(0, 0, w, h);
    return true;
}

bool Animation::Visible(const std::string&, const std::string& value) {
    const bool showing = value == "show" || value == "true" || value == "start";
    // Unknown words succeed without effect. The four showing words fail while animations_on is
    // false.
    if (!showing && value != "hide" && value != "stop") return true;
    if (showing && !animations_on) return false;
    // Only the words that show or hide the window need the Window control.
    Window* window = value == "hide" || value == "show" ? nullptr : as_window(get_gc());
    if (value == "hide") {
        lib().Keys(0);
        lib().SetPause(0);
        shown = false;
    } else if (value == "show") {
        lib().Keys(1);
        lib().SetPause(1);
        shown = true;
    } else if (value == "start") {
        lib().Keys(1);
        lib().Start();
        if (window) window->set_visible("Visible", "true");
        shown = true;
    } else if (value == "stop") {
        lib().Keys(0);
        if (window) window->set_visible("Visible", "false");
        shown = false;
        lib().Stop();
        // Each named volume slider is sent StepTo 0.
        for (const std::string* slider : {&volume_slider_left, &volume_slider_right})
            if (!slider->empty())
                if (control* c = control_manager::instance().find_control(*slider)) c->activate("StepTo", "0");
    } else {
        // "true": hand the window over and set the library up.
        const bool running = lib().IsRunning() != 0;
        lib().Keys(1);
        if (window) window->set_visible("Visible", "false");
        shown = false;
        lib().Stop();
        // The library draws into the control's window, at its full size.
        const int w = window ? window->width : 0, h = window ? window->height : 0;
        set_int("Width", w);
        set_int("Height", h);
        layout();
        gc* g = get_window();
        lib().SetWindow(g ? g->window : 0);
        lib().SetDimension(0, 0, w, h);
        // Only the first "true" starts the library and applies settings, blend map and background;
        // set_up also lets on_resize work.
        if (!set_up) {
            lib().Start();
            apply_settings();
            const std::string blend_map = get("BlendMap");
            if (!blend_map.empty()) lib().SetBlendMap(blend_map.c_str());
            const std::string picture_name = get("Background");
            if (!picture_name.empty()) {
                background.load(picture_name);
                hand_over_background();
            }
            set_up = true;
        }
        if (running) {
            lib().Start();
            if (window) window->set_visible("Visible", "true");
        }
        shown = true;
    }
    return true;
}

void Animation::hand_over_background() {
    // A picture with no width is not handed over.
    if (background.width() <= 0) return;
    if (gc* g = get_window()) g->back_buffer.copy_from(background);
    // The library reads no further than the rows the picture has.
    lib().SetBackground(background.pixels(), background.width(), std::abs(background.height()), 0);
}

void Animation::apply_settings() {
    // Pace and Fade take back the stored values, which they also store again. Set runs three
    // times, and an empty Style, Motion or Color is rejected without effect.
    Pace("Pace", get("PaceValue"));
    Fade("Fade", get("FadeValue"));
    Set("Set", get("Style"));
    Set("Set", get("Motion"));
    Set("Set", get("Color"));
}

bool Animation::SetBackground(const std::string&, const std::string& value) {
    // The library is stopped while blend map and background change, and restarted whatever the
    // value.
    lib().Stop();
    if (value == "true") {
        const std::string blend_map = get("BlendMap");
        if (!blend_map.empty()) lib().SetBlendMap(blend_map.c_str());
        if (!get("Background").empty()) hand_over_background();
    } else {
        lib().SetBlendMap(nullptr);
        lib().SetBackground(nullptr, 0, 0, 0);
    }
    lib().Start();
    return true;
}

bool Animation::Set(const std::string&, const std::string& value) {
    if (value.empty()) return false;
    // "ReturnKey" sends '\r'; any other text sends its first character, so "Motion2" sends 'M'.
    lib().SetKey(value == "ReturnKey" ? '\r' : value[0]);
    return true;
}

bool Animation::Keys(const std::string&, const std::string& value) {
    // Only "off" turns keys off; any other value turns them on.
    lib().Keys(value == "off" ? 0 : 1);
    return true;
}

bool Animation::Pace(const std::string& property, const std::string& value) {
    // Shared by pace and fade through the property name. The text is stored as given, while the
    // library gets its leading number: " 42ms" gives 42, and "fast" gives 0.
    const int number = leading_number(value);
    if (property == "Pace") {
        set("PaceValue", value);
        lib().SetPace(number);
    } else {
        set("FadeValue", value);
        lib().SetFade(number);
    }
    return true;
}

bool Animation::picture(const std::string& value, bool show) {
    const std::string path = get_path("Picture." + value);
    // A missing path, or "-", fails.
    if (path.empty() || path == "-") return false;
    // The picture is keyed by the value's first character; with show set, it is also selected as
    // the key.
    lib().NewPicture(path.c_str(), first_char(value));
    if (show) lib().SetKey(first_char(value));
    return true;
}

bool Animation::ShowPicture(const std::string&, const std::string& value) { return picture(value, true); }

bool Animation::LoadPicture(const std::string&, const std::string& value) { return picture(value, false); }

bool Animation::SetSongInfo(const std::string&, const std::string& value) {
    // A running recording ends before the song changes.
    if (recording) StopRecord("StopRecord", "true");
    if (value == "-") {
        Visible("Visible", "stop");
        lib().SetSongInfo("-");
        return true;
    }
    // Showing fails while animations are off; that is no failure of the song info.
    if (get_path("Mode.Fullscreen") != "true") {
        Visible("Visible", "true");
        Visible("Visible", "start");
    }
    lib().SetSongInfo(value.c_str());
    std::cout << "set last song " << value << std::endl;
    song_info = value;
    // The lister is kept from before when the current one is empty or "-".
    if (!now_playing().current_song_lister.empty() && now_playing().current_song_lister != "-")
        song_lister = now_playing().current_song_lister;
    set("AnimatorSong", song_info);
    set("AnimatorLister", song_lister);
    return true;
}

}  // namespace orvix

ORVIX_REGISTER_CONTROL_CLASS("Animation", orvix::Animation);

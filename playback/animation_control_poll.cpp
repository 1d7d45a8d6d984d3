// The Animation control's timer poll, its redraw on update events and the play-time
// callback.
#include "core/engine_job.h"
#include "core/process_values.h"
#include "framework/control_manager.h"
#include "playback/animation_control.h"
#include "playback/animation_link.h"
#include "core/play_state.h"

namespace orvix {

namespace {

// Every library call in this file goes through this table, so a replaced table is used here too.
animation_functions& lib() { return animation_library; }

// Indexed by the style number the library reports; the check that it lies between 0 and 4 keeps
// the lookup inside these five names.
const char* const style_names[] = {"None", "Oszilloskop", "Spektrumlinie", "Spektrumbalken1", "Spektrumbalken2"};

}  // namespace

// The property holds the address, not the text: the text goes to whatever address the named
// property currently has.
void Animation::send_report(const std::string& address_property, const std::string& text) {
    send(get(address_property), text);
}

// A negative answer means no change since the last poll, so nothing is set or sent; any positive
// value becomes "true" and 0 "false", and only then does the word reach the ModeFunction address.
void Animation::report_mode(int reported, const std::string& property, const std::string& word) {
    if (reported < 0) return;
    set_path(property, reported > 0 ? "true" : "false");
    send_report("ModeFunction", word);
}

// A negative value means the library did not change it; the slider gets both StepTo and Value with
// the same number, e.g. pace 7 gives "7" twice.
void Animation::follow_slider(int value, const std::string& slider) {
    if (value < 0 || slider.empty()) return;
    control* c = control_manager::instance().find_control(slider);
    if (!c) return;
    c->activate("StepTo", std::to_string(value));
    c->activate("Value", std::to_string(value));
}

// The library is queried before the play check, so a change read while no song plays is not passed
// to the slider; levels of 0 or below are never passed on.
void Animation::follow_volume(const std::string& slider, int (*changed)()) {
    if (slider.empty()) return;
    const int level = changed();
    if (level <= 0 || !now_playing().song_playing) return;
    if (control* c = control_manager::instance().find_control(slider)) c->activate("StepTo", std::to_string(level));
}

// Only the timer command is handled; other commands pass through as handled, and with animations
// off the tick is refused.
bool Animation::on_command(base::event& e) {
    if (base::as<base::commandevent>(e).command != "timer") return true;
    if (!animations_on) return false;
    if (lib().IsStateChanged() < 0) return true;
    layout();
    // Each setting changed inside the library is reported through the function named for it.
    const int motion = lib().IsMotionChanged();
    // Motion 10 is reported as "Y"; 0 to 9 go as their digit, e.g. 3 gives "3", and values outside
    // 0 to 10 are not reported.
    if (motion >= 0 && motion <= 10) send_report("MotionFunction", motion == 10 ? "Y" : std::to_string(motion));
    const int style = lib().IsStyleChanged();
    if (style >= 0 && style <= 4) send_report("StyleFunction", style_names[style]);
    // The cast makes a byte of 128 or more negative, so like the library's negative answers it
    // counts as no change.
    const signed char color = static_cast<signed char>(lib().IsColorChanged());
    if (color >= 0) send_report("ColorFunction", std::string(1, static_cast<char>(color)));
    report_mode(lib().IsStereoscopeChanged(), "Mode.Stereoscope", "Stereoscope");
    report_mode(lib().IsAutoChanged(), "Mode.Automode", "Automode");
    const int full = lib().IsFullscreenChanged();
    report_mode(full, "Mode.Fullscreen", "Fullscreen");
    // Only 0, leaving full screen, hands the window over again; the stop, then true, then start
    // order re-attaches it before the library runs.
    if (full == 0) {
        // Back from full screen: the window is handed over again.
        Visible("Visible", "stop");
        Visible("Visible", "true");
        Visible("Visible", "start");
    }
    follow_slider(lib().IsPaceChanged(), pace_slider);
    follow_slider(lib().IsFadeChanged(), fade_slider);
    // Sliders are not followed while the animation fills the screen.
    if (lib().IsFullscreen() != 0) return true;
    follow_volume(volume_slider_left, lib().IsVolumeLeftChanged);
    follow_volume(volume_slider_right, lib().IsVolumeRightChanged);
    return true;
}

// Redraws only a windowed, shown animation whose library is not running.
bool Animation::on_update(base::event&) {
    if (lib().IsFullscreen() == 0 && shown && lib().IsRunning() == 0) lib().UpdateWindow();
    return true;
}

// Field 4 of the engine status as a decimal number; with fewer than five fields it returns 1000,
// the value the export treats as the song's end.
int Animation::get_play_time() {
    const engine_status status = engine_status::read();
    if (status.fields.size() <= 4) return 1000;
    return control::decimal_value(status.fields[4]);
}

}  // namespace orvix

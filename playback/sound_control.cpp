#include "playback/sound_control.h"

#include <optional>

#include "companion/zun_kom.h"
#include "core/engine_job.h"
#include "core/skin_names.h"
#include "framework/class_registry.h"
#include "framework/control_manager.h"
#include "platform/named_event.h"
#include "playback/spline_slider_control.h"

namespace orvix {

namespace {

using sound_action = bool (SoundControl::*)(const std::string&, const std::string&);

// Binding order of the class.
const std::pair<const char*, sound_action> sound_actions[] = {
    {"Engine", &SoundControl::Engine},       {"OnOff", &SoundControl::OnOff},
    {"Reset", &SoundControl::Reset},         {"SetEffect", &SoundControl::SetEffect},
    {"SetEqualizer", &SoundControl::SetEqualizer}, {"AdjustEqualizer", &SoundControl::AdjustEqualizer},
};

const char* const options_name = skin::O_SoundControl;
const char* const slider_name = skin::SS_Equalizer;
const char* const done_event_name = "BrindleZovividuFinished";
constexpr int done_wait_ms = 300;
constexpr int bands = 10;

void set_options(const std::string& property, const std::string& value) {
    control_manager::instance().set("Options", options_name, property, value);
}

// The stored value of an option; reads the database only.
std::string stored_option(const std::string& option) {
    return get_property("Options", options_name, "Option." + option + ".Value");
}

void set_slider(const std::string& property, const std::string& value) {
    control_manager::instance().set("SplineSlider", slider_name, property, value);
}

// The job "audio", verb, parameter; nothing when a line would carry a line break.
std::optional<engine_job> audio_job(const std::string& verb, const std::string& parameter) {
    engine_job job("audio");
    job.line(verb).line(parameter);
    if (job.refused()) return std::nullopt;
    return job;
}

// Written behind the jobs already queued: a clearing would hide them, and those before it,
// from an engine that has not started reading yet.
void queue_audio_job(const std::string& verb, const std::string& parameter) {
    const auto job = audio_job(verb, parameter);
    if (!job) return;
    KomSetString(engine_job_text(take_job_number(), job->command_lines()).c_str(), 0);
}

// One band: the product rounded to single precision, limited to 0..1000, truncated.
int band_value(const std::string& item) {
    const auto number = curve_item_number(item);
    if (!number) return 0;
    const float product = static_cast<float>(double(*number) * 1000.0);
    if (!(product > 0)) return 0;
    if (product > 1000) return 1000;
    return static_cast<int>(product);
}

}  // namespace

std::string equalizer_payload(const std::string& curve) {
    std::string payload;
    std::size_t at = 0;
    bool more = true;
    for (int band = 0; band < bands; ++band) {
        int value = 500;
        if (more) {
            const std::size_t comma = band + 1 < bands ? curve.find(',', at) : std::string::npos;
            value = band_value(curve.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
            more = comma != std::string::npos;
            at = comma + 1;
        }
        if (band > 0) payload += ',';
        payload += std::to_string(value);
    }
    return payload;
}

SoundControl::SoundControl() {
    for (const auto& [property, handler] : sound_actions) bind(property, handler);
}

SoundControl::~SoundControl() = default;

// --- actions --------------------------------------------------------------------------------

bool SoundControl::Engine(const std::string&, const std::string& value) {
    if (value == "new") {
        // Without the event, jobs are sent without waiting.
        try {
            done_event = std::make_unique<platform::named_event>(
                platform::named_event::create(done_event_name, platform::named_event::reset_kind::automatic));
        } catch (const std::exception&) {
            done_event.reset();
        }
    }
    if (value == "delete") done_event.reset();
    if (value == "load") send_kept_settings();
    return true;
}

bool SoundControl::SetEqualizer(const std::string&, const std::string& value) {
    set_equalizer(value);
    return true;
}

bool SoundControl::SetEffect(const std::string&, const std::string& value) {
    all_passive("Effects");
    const std::string button = value.empty() ? std::string() : get_path("Effects." + value);
    if (button.empty()) return true;
    set_button(button, "Aktiv");
    set_options("Value", "EffectStyle." + value);
    set_options("Save", "true");
    const std::string number = get_path("EffectsNr." + value);
    if (!number.empty()) send_audio_job("Reverb", number);
    return true;
}

bool SoundControl::OnOff(const std::string&, const std::string& value) {
    // The state is the whole rest after the first ".".
    const auto dot = value.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == value.size()) return false;
    const std::string word = value.substr(0, dot);
    const bool on = value.substr(dot + 1) == "On";
    const std::string button = get_path("OnOff." + word);
    if (button.empty()) return false;
    // The button changes between the clearing of the channel and the job.
    const bool sent = send_audio_job(word, on ? "1" : "0", [&] { set_button(button, on ? "Aktiv" : "Passiv"); });
    if (sent) switches[word] = on;
    return sent;
}

bool SoundControl::Reset(const std::string&, const std::string&) {
    // A user preset goes back to the curve stored for its reset.
    if (is_individual()) {
        const std::string curve = stored_option(current_preset + "Reset");
        set_options("Value", current_preset + "." + curve);
    } else {
        // A built-in preset goes back to its default (an empty name is ignored).
        set_options("SetDefault", current_preset);
    }
    set_equalizer(current_preset);
    return true;
}

bool SoundControl::AdjustEqualizer(const std::string&, const std::string& value) {
    if (is_individual()) {
        set_slider("SetAnimate", "block");
        set_options("Value", current_preset + "." + value);
    } else {
        set_options("Value", current_preset + "." + value);
        set_slider("SetAnimate", "block");
    }
    // The curve read back from the option.
    set_equalizer(current_preset);
    // The curve as written.
    send_audio_job("equalizer_parameter", equalizer_payload(value));
    return true;
}

// --- helpers --------------------------------------------------------------------------------

void SoundControl::set_equalizer(const std::string& preset) {
    all_passive("Equalizer");
    all_passive("Individual");
    std::string button;
    if (!preset.empty()) {
        button = get_path("Equalizer." + preset);
        if (button.empty()) button = get_path("Individual." + preset);
    }
    if (!button.empty()) {
        current_preset = preset;
        set_button(button, "Aktiv");
        set_options("Value", "EqualizerStyle." + preset);
    }
    // Kept at once: the panel may be left any way, the program closed or ended.
    set_options("Save", "true");
    // A preset without a stored curve reaches neither the slider nor the engine.
    const std::string curve = preset.empty() ? std::string() : stored_option(preset);
    if (curve.empty()) return;
    set_slider("Set", curve);
    send_audio_job("equalizer_parameter", equalizer_payload(curve));
}

void SoundControl::send_kept_settings() {
    // The options read their file when they are made.
    control_manager::instance().get_control("Options", options_name);
    const std::string preset = stored_option("EqualizerStyle");
    const std::string curve = preset.empty() ? std::string() : stored_option(preset);
    if (!curve.empty()) queue_audio_job("equalizer_parameter", equalizer_payload(curve));
    // As a click on it: an effect without a button or a number sends nothing.
    const std::string effect = stored_option("EffectStyle");
    const std::string number = effect.empty() ? std::string() : get_path("EffectsNr." + effect);
    if (!number.empty() && !get_path("Effects." + effect).empty()) queue_audio_job("Reverb", number);
    for (const auto& [word, on] : switches) queue_audio_job(word, on ? "1" : "0");
}

bool SoundControl::is_individual() const {
    const auto presets = get_map("Individual");
    return presets.find(current_preset) != presets.end();
}

bool SoundControl::send_audio_job(const std::string& verb, const std::string& parameter,
                                  const std::function<void()>& before_write) {
    const auto job = audio_job(verb, parameter);
    if (!job) return false;
    if (done_event) done_event->reset();
    clear_command_channel(clearing_blanks);
    if (before_write) before_write();
    const std::string text = engine_job_text(take_job_number(), job->command_lines());
    KomSetString(text.c_str(), 0);
    // Signalled or timed out, the action goes on.
    if (done_event) done_event->wait(done_wait_ms);
    return true;
}

void SoundControl::set_button(const std::string& button, const std::string& state) {
    control_manager::instance().set("Button", button, "State", state);
}

void SoundControl::all_passive(const std::string& list) {
    for (const std::string& button : get_list(list)) set_button(button, "Passiv");
}

}  // namespace orvix

ORVIX_REGISTER_CONTROL_CLASS("SoundControl", orvix::SoundControl);

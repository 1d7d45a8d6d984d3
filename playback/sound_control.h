#pragma once
// The control class "SoundControl": the equalizer presets, the user's own presets, the sound
// effects and their on/off switches. The skin's buttons and the spline slider "SS_Equalizer"
// write to it; it keeps the buttons' "State" in step, records the choices in the options
// control "O_SoundControl", shows the chosen curve on the slider and sends every change to the
// engine as an "audio" job, waiting up to 300 ms for the engine's "BrindleZovividuFinished".
// It draws nothing. Main thread only.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "framework/control.h"

namespace platform {
class named_event;
}

namespace orvix {

class SoundControl : public control {
public:
    SoundControl();
    ~SoundControl() override;

    // Actions. "Engine" = "load" gives the engine the kept sound (send_kept_settings): at
    // start-up and after the engine was started again.
    bool Engine(const std::string& property, const std::string& value);
    bool OnOff(const std::string& property, const std::string& value);
    bool Reset(const std::string& property, const std::string& value);
    bool SetEffect(const std::string& property, const std::string& value);
    bool SetEqualizer(const std::string& property, const std::string& value);
    bool AdjustEqualizer(const std::string& property, const std::string& value);

    // Resets the completion event, clears channel 0, runs `before_write`, sends the job
    // "command", "audio", verb, parameter and waits for the event. False (nothing sent) when
    // the job would carry a line break.
    bool send_audio_job(const std::string& verb, const std::string& parameter,
                        const std::function<void()>& before_write = {});
    // The kept preset's curve, the kept effect and the switches set in this run, sent to the
    // engine without touching a button or the slider. Queued behind the jobs written since the
    // last clearing, with no clearing and no wait of their own: an engine that is only
    // starting takes them as well.
    void send_kept_settings();
    // The current preset is one of the list "Individual".
    bool is_individual() const;
    void set_equalizer(const std::string& preset);

    std::string current_preset;
    std::unique_ptr<platform::named_event> done_event;
    // The switches' last states in this run, by command word (true: on).
    std::map<std::string, bool> switches;

private:
    void set_button(const std::string& button, const std::string& state);
    void all_passive(const std::string& list);
};

// The engine's form of a curve: ten whole numbers 0..1000 joined by ",". Items are cut at
// commas, the tenth takes the rest of the text; an item that is no number gives 0, a missing
// item (a text of fewer than ten) the flat 500.
std::string equalizer_payload(const std::string& curve);

}  // namespace orvix

#pragma once
// Where the engine's samples go: the ALSA "default" device (so PipeWire and PulseAudio
// desktops work), or a silent output that takes samples at the pace of a device.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace technik {

class audio_output {
public:
    virtual ~audio_output() = default;
    // Prepares for a format; false when the output cannot take it.
    virtual bool open(int rate, int channels) = 0;
    // Blocks about as long as the frames take to play.
    virtual void write(const std::int16_t* samples, std::size_t frames) = 0;
    // Throws away what is queued (stop, seek).
    virtual void drop() = 0;
};

// Silent output that keeps time; with `fast`, it takes samples as quickly as they come.
std::unique_ptr<audio_output> make_silent_output(bool fast);

// The output the environment asks for: silent with ORVIX_AUDIO=null (fast with
// ORVIX_ENGINE_FAST=1), else the sound device, else silent with one line saying so.
std::unique_ptr<audio_output> make_audio_output();

}  // namespace technik

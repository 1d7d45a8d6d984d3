#pragma once
// Where the engine's samples go: the ALSA "default" device (so PipeWire and PulseAudio
// desktops work), a silent output that takes samples at the pace of a device, or a capture
// into a WAV file for tests. Every output takes one format: output_rate, stereo, 16-bit.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace technik {

constexpr int output_rate = 44100;
constexpr int output_channels = 2;

class audio_output {
public:
    virtual ~audio_output() = default;
    // Prepares the output; false when it cannot play.
    virtual bool open() = 0;
    // Interleaved stereo frames at output_rate; blocks while the output's buffer is full, so
    // that writing keeps the pace of playing.
    virtual void write(const std::int16_t* samples, std::size_t frames) = 0;
    // Throws away what is queued (stop, seek).
    virtual void drop() = 0;
    // Holds what is queued, silent at once, or lets it go on (the next write goes on too).
    virtual void pause(bool) {}
    // Plays out what is held back once no more comes (the list's end); returns early when
    // interrupted.
    virtual void finish() {}
    // From another thread: a write that waits for room returns early (pause, seek, stop);
    // what it was handed is kept.
    virtual void interrupt() {}
};

// Silent output that keeps time as a device with a short buffer does; with `fast`, it takes
// samples as quickly as they come.
std::unique_ptr<audio_output> make_silent_output(bool fast);

// Writes what a device would play into a WAV file at `native_path` (output format), at the
// pace of a device unless `fast`. The file's sizes are valid after every write, so it can be
// read while the engine plays. Null when the file cannot be created.
std::unique_ptr<audio_output> make_capture_output(const std::string& native_path, bool fast);

// The output the environment asks for: silent with ORVIX_AUDIO=null (fast with
// ORVIX_ENGINE_FAST=1), a capture with ORVIX_AUDIO=capture into ORVIX_AUDIO_CAPTURE, else
// the sound device, else silent with one line saying so.
std::unique_ptr<audio_output> make_audio_output();

}  // namespace technik

#pragma once
// The sound service: plays a WAV file in the background (the start-up sound). Output goes to
// the ALSA "default" device when one opens, otherwise nothing is heard. With
// ORVIX_AUDIO=null or ORVIX_DISPLAY=headless no device is ever opened: the request is only
// recorded, which is what tests read. Main thread for requests; playing runs on a thread of
// the service, stopped by the next request or at exit.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// PCM samples of a WAV file, interleaved as stored.
struct wave_data {
    int channels = 0;
    int rate = 0;
    int bits = 0;  // 8, 16, 24 or 32 per sample
    std::vector<std::uint8_t> samples;
};

// Reads an uncompressed PCM WAV file (RIFF "WAVE" with "fmt " and "data" chunks); a data
// chunk longer than the file is cut to what is there. False for anything else.
bool read_wave(const std::string& native_path, wave_data& out);

// Plays the file (Windows form or native) without waiting; a sound still playing is
// stopped first. False when the file is no playable WAV (then nothing is recorded).
bool play_sound(const std::string& file);
// Stops the sound playing, if any, and waits until its thread is gone.
void stop_sound();

// The files of every accepted request since the last clear, as given (any backend).
std::vector<std::string> sound_requests();
void clear_sound_requests();

}  // namespace platform

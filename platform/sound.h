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

// The samples of a WAV file, interleaved, as the bytes of 16-bit samples.
struct wave_data {
    int channels = 0;
    int rate = 0;
    int bits = 0;  // 16 once read
    std::vector<std::uint8_t> samples;
};

// Reads a WAV file of any form libsndfile decodes (wave_file.h), converted to 16 bits; a data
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

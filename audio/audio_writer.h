#pragma once
// Writing decoded sound: 16-bit PCM WAV files and MP3 files (libmp3lame). Files appear whole:
// they are written beside the target and renamed into place at the end.
#include <cstdint>
#include <memory>
#include <string>

namespace technik {

struct mp3_settings {
    int bitrate = 128;    // kbit/s
    bool fast = false;    // the encoder's quick mode instead of its default quality
};

class audio_writer {
public:
    virtual ~audio_writer() = default;
    virtual bool write(const std::int16_t* samples, std::size_t frames) = 0;
    // Finishes the file and puts it in place; false (and no file) when anything failed.
    virtual bool finish() = 0;
};

// For a native target path; null when the file cannot be created. A writer dropped without
// finish() leaves nothing behind.
std::unique_ptr<audio_writer> make_wave_writer(const std::string& native_path, int rate, int channels);
std::unique_ptr<audio_writer> make_mp3_writer(const std::string& native_path, int rate, int channels,
                                              const mp3_settings& settings);

}  // namespace technik

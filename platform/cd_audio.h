#pragma once
// The audio of one track of a disc in a CD drive that is a device or a disc image: 16-bit
// stereo at 44100 Hz, read through libcdio's paranoia, which compares overlapping reads and
// reads again where they disagree. (A simulated drive folder keeps each track in a WAV file,
// cd_track_audio_file in cd_drive.h.)
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class cd_audio_track {
public:
    // Null when the drive ("e:") is no device or image, holds no disc, or the track is not
    // an audio track of the disc.
    static std::unique_ptr<cd_audio_track> open(const std::string& drive, int track);
    ~cd_audio_track();
    cd_audio_track(const cd_audio_track&) = delete;
    cd_audio_track& operator=(const cd_audio_track&) = delete;

    std::int64_t frames() const;
    // Up to `frames` frames into `out` (two samples each); fewer at the end of the track or
    // where the disc cannot be read.
    std::size_t read(std::int16_t* out, std::size_t frames);
    // Moves to a frame of the track; false past its end.
    bool seek(std::int64_t frame);

private:
    struct state;
    explicit cd_audio_track(std::unique_ptr<state> s);
    std::unique_ptr<state> state_;
};

}  // namespace platform

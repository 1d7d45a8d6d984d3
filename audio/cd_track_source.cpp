/*
 * Opens a CD track as an audio_source, preferring the WAV file the platform names for it and
 * otherwise wrapping the platform's CD audio reader.
 */
#include "audio/cd_track_source.h"

#include "platform/cd_audio.h"
#include "platform/cd_drive.h"

namespace technik {
namespace {

class cd_track_source : public audio_source {
public:
    explicit cd_track_source(std::unique_ptr<platform::cd_audio_track> track) : track_(std::move(track)) {
        // CD audio is 44100 Hz stereo 16-bit; only the length comes from the track.
        rate_ = 44100;
        channels_ = 2;
        length_ = track_->frames();
    }
    std::size_t read(std::int16_t* out, std::size_t frames) override { return track_->read(out, frames); }
    bool seek(std::int64_t frame) override { return track_->seek(frame); }

private:
    std::unique_ptr<platform::cd_audio_track> track_;
};

}  // namespace

std::unique_ptr<audio_source> open_cd_track(const std::string& drive, int track) {
    const std::string file = platform::cd_track_audio_file(drive, track);
    // A non-empty path means the track is there as a file.
    if (!file.empty()) return open_audio(file);
    auto audio = platform::cd_audio_track::open(drive, track);
    return audio ? std::make_unique<cd_track_source>(std::move(audio)) : nullptr;
}

}  // namespace technik

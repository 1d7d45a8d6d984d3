#pragma once
// One song on its way to the output: its source read period by period and turned into the
// output's form (stereo at output_rate) at the speed asked for. A song at output_rate playing
// at speed 1 is copied through; otherwise libsamplerate converts it, continuously from one
// period to the next, and stays engaged for the rest of the song so that a return to speed 1
// does not jump.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "audio/audio_source.h"

typedef struct SRC_STATE_tag SRC_STATE;

namespace technik {

class deck {
public:
    explicit deck(std::unique_ptr<audio_source> source);
    ~deck();
    deck(const deck&) = delete;
    deck& operator=(const deck&) = delete;

    // Adds up to `frames` output frames times `gain(i)` into `mix` (interleaved stereo).
    // Returns how many came: fewer only at the song's end.
    template <typename Gain>
    std::size_t mix_into(float* mix, std::size_t frames, double speed, Gain gain) {
        const std::size_t got = pull(frames, speed);
        for (std::size_t i = 0; i < got; ++i) {
            const float g = gain(i);
            mix[2 * i] += pulled_[2 * i] * g;
            mix[2 * i + 1] += pulled_[2 * i + 1] * g;
        }
        return got;
    }

    // Moves to a frame of the source; false when it cannot seek there.
    bool seek(std::int64_t frame);

    audio_source& source() { return *source_; }
    int rate() const { return source_->rate(); }
    std::int64_t length() const { return source_->length_frames(); }
    // Frames of the source played so far.
    std::int64_t position() const { return read_ - static_cast<std::int64_t>(waiting_frames()); }
    // Output frames until the song ends at `speed`; -1 for a song without a length.
    std::int64_t frames_left(double speed) const;
    // Whether the converter is engaged.
    bool converting() const { return converter_ != nullptr; }
    // Output frames of the whole song at speed 1; 0 for a song without a length.
    std::int64_t output_length() const;

private:
    // Fills pulled_ with up to `frames` output frames.
    std::size_t pull(std::size_t frames, double speed);
    std::size_t copy_through(std::size_t frames);
    std::size_t convert(std::size_t frames, double speed);
    // Reads the next period into waiting_ as stereo floats; false at the source's end.
    bool read_period();
    std::size_t waiting_frames() const { return (waiting_.size() - waiting_at_) / 2; }

    std::unique_ptr<audio_source> source_;
    // Each channel's share of the left and right output (a mix of any count down to two).
    std::vector<std::pair<float, float>> weights_;
    SRC_STATE* converter_ = nullptr;  // engaged once the song needed it
    std::int64_t read_ = 0;           // source frames read
    bool source_ended_ = false;
    std::vector<std::int16_t> period_;
    std::vector<float> waiting_;  // read, not yet converted
    std::size_t waiting_at_ = 0;
    std::vector<float> pulled_;
};

}  // namespace technik

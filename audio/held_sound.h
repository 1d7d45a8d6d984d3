#pragma once
// An edited sound as a splice reads it: the editor's WAV file, of which only the frames the
// splice encodes anew (and changes, placing the edit's end) are held in memory; the rest is
// read from the file block by block as the compare and the check go through it. A sound
// that lies only in memory (a step of a larger save) is held whole.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_source.h"

namespace technik {

class held_sound {
public:
    held_sound() = default;
    // `values` (interleaved, `channels` wide), held whole.
    held_sound(std::vector<std::int16_t> values, int channels);
    // The sound of the WAV (or other) file at `path`, none of it held yet; false when it
    // cannot be opened.
    bool open(const std::string& path);

    int channels() const { return channels_; }
    std::int64_t frames() const { return from_ + held_frames() + (file_frames_ - file_end_); }
    // Frames [from, to) held in memory as well (within the sound); false when the file cannot
    // be read there.
    bool hold(std::int64_t from, std::int64_t to);
    // The held frames, from frame held_from() on: a change of their count moves the frames
    // after them.
    std::vector<std::int16_t>& held() { return held_; }
    std::int64_t held_from() const { return from_; }
    // Frame `frame`, which is held.
    const std::int16_t* at(std::int64_t frame) const { return held_.data() + (frame - from_) * channels_; }
    // Every frame, when all are held (a sound in memory).
    std::vector<std::int16_t> release();
    // The whole sound read from its start.
    std::unique_ptr<audio_source> reader(int rate) const;

private:
    std::int64_t held_frames() const { return static_cast<std::int64_t>(held_.size()) / channels_; }
    bool read_file(std::int64_t from, std::int64_t count, std::vector<std::int16_t>& out) const;

    std::string path_;
    int channels_ = 2;
    std::int64_t file_frames_ = 0;
    std::vector<std::int16_t> held_;
    // The held frames are the file's from from_ on; the frames after them the file's from
    // file_end_ on.
    std::int64_t from_ = 0, file_end_ = 0;
};

// A sound read forward block by block, one frame at a time: at(frame) is the frame, null past
// the end; no frame before the last one asked for may be asked again.
class frame_cursor {
public:
    explicit frame_cursor(std::unique_ptr<audio_source> source);
    const std::int16_t* at(std::int64_t frame);

private:
    std::unique_ptr<audio_source> source_;
    std::size_t width_ = 1;
    std::vector<std::int16_t> block_;
    std::int64_t base_ = 0, count_ = 0;
};

}  // namespace technik

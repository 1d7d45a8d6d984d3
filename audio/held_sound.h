#pragma once
// A sound as a splice reads it: pieces of files (the editor's WAV file of the edit, the song
// decoded once) one after the other, of which only the frames the splice encodes anew (and
// changes, placing an edit's end) are held in memory; the rest is read from the files block
// by block as a compare or a check goes through it. Sounds made of each other's pieces share
// what they hold.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_source.h"

namespace technik {

// A fresh decoder of a file, able to seek; null when it cannot be opened.
using sound_file = std::function<std::unique_ptr<audio_source>()>;

class held_sound {
public:
    held_sound() = default;
    // `values` (interleaved, `channels` wide), held whole.
    held_sound(std::vector<std::int16_t> values, int channels);
    // Frames [from, from + count) of `file`, `channels` wide, none of them held.
    held_sound(const sound_file& file, int channels, std::int64_t from, std::int64_t count);
    // The whole sound of the file at `path` (its length as its head says), none of it held;
    // false when it cannot be opened.
    bool open(const std::string& path);

    int channels() const { return channels_; }
    std::int64_t frames() const;
    // Frames [from, to) of this sound, sharing its pieces.
    held_sound part(std::int64_t from, std::int64_t to) const;
    // `more` (as wide) after this sound's frames.
    void append(const held_sound& more);
    // Frames [from, to) (within the sound) held in memory, with any held ones they touch, in
    // one piece of their own; false when a file cannot be read there.
    bool hold(std::int64_t from, std::int64_t to);
    // The frames the last hold held, from frame held_from() on: a change of their count moves
    // the frames after them.
    std::vector<std::int16_t>& held();
    std::int64_t held_from() const { return held_from_; }
    // Every frame, read (in memory).
    std::vector<std::int16_t> values() const;
    // The whole sound read from its start; null when a file cannot be opened.
    std::unique_ptr<audio_source> reader(int rate) const;

private:
    struct piece {
        std::shared_ptr<const sound_file> file;           // or else
        std::shared_ptr<std::vector<std::int16_t>> held;  // its frames from `from` on
        std::int64_t from = 0;
        std::int64_t count = -1;  // of a held piece: -1 to the end of its frames
    };
    friend class held_reader;
    std::int64_t count_of(const piece& p) const {
        return p.count >= 0 ? p.count : static_cast<std::int64_t>(p.held->size()) / channels_ - p.from;
    }
    bool read_piece(const piece& p, std::int64_t from, std::int64_t count, std::vector<std::int16_t>& out) const;

    int channels_ = 2;
    std::vector<piece> pieces_;
    std::shared_ptr<std::vector<std::int16_t>> held_values_;  // of the last hold
    std::int64_t held_from_ = 0;
    mutable std::int64_t frames_ = -1;  // counted when first asked for since a change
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
    bool ended_ = false;
};

// A file of raw interleaved 16-bit samples (a song decoded once) as a sound file.
sound_file raw_sound_file(const std::string& path, int rate, int channels);

}  // namespace technik

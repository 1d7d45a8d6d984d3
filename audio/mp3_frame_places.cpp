/*
 * Tells whether an MP3's frames may sound away from one fixed delay, and records where each audio
 * frame actually sounds. The constructor matches each decoded sound to an audio frame by its byte
 * offset, keeping each frame's first sample and count and the sound starts in order. delay_at
 * finds the sound covering a sample and derives the delay from its frame. run_end walks on from a
 * frame while each frame still sits where that delay puts it.
 */
#include "audio/mp3_frame_places.h"

#include <algorithm>

namespace technik {

bool mp3_frames_may_move(const mp3_frames& song, std::optional<std::int64_t> tag_frames, bool tag_played) {
    const auto& audio = song.audio;
    // A frame that does not end where the next begins means bytes lie between frames.
    const bool gaps = std::adjacent_find(audio.begin(), audio.end(), [](const mp3_frame& a, const mp3_frame& b) {
                          return a.offset + static_cast<std::size_t>(a.size()) != b.offset;
                      }) != audio.end();
    const bool gap_after_tag =
        song.info && song.info->offset + static_cast<std::size_t>(song.info->size()) != audio.front().offset;
    const bool counted_otherwise = tag_frames && *tag_frames != static_cast<std::int64_t>(audio.size());
    return gaps || gap_after_tag || tag_played || !song.one_mode || counted_otherwise;
}

mp3_frame_places::mp3_frame_places(const mp3_frames& song, const std::vector<mp3_frame_sound>& sounds)
    : places_(song.audio.size()), spf_(song.samples_per_frame()) {
    std::optional<std::int64_t> delay;
    for (std::size_t i = 0; i < sounds.size(); ++i) {
        const mp3_frame_sound& s = sounds[i];
        const std::size_t offset = song.begin + s.offset;
        // song.audio is sorted by offset, so this finds the frame at exactly this offset or shows
        // there is none.
        const auto it = std::lower_bound(song.audio.begin(), song.audio.end(), offset,
                                         [](const mp3_frame& f, std::size_t at) { return f.offset < at; });
        const bool audio = it != song.audio.end() && it->offset == offset;
        const std::int64_t k = audio ? it - song.audio.begin() : -1;
        starts_.push_back(s.first);
        frame_of_.push_back(k);
        length_ = s.first + s.count;
        // The decoder trims the first and the last sound in part; any other is whole.
        const bool whole = s.count == spf_;
        if (!audio || (!whole && i != 0 && i + 1 != sounds.size())) regular_ = false;
        if (!audio) continue;
        places_[static_cast<std::size_t>(k)] = {s.first, s.count};
        if (!whole) continue;
        // The first whole frame fixes the delay: frame 3 sounding from 2304 at 1152 samples a
        // frame gives 3 * 1152 - 2304 = 1152.
        if (!delay) delay = k * spf_ - s.first;
        if (*delay != k * spf_ - s.first) regular_ = false;
    }
}

std::optional<std::int64_t> mp3_frame_places::delay_at(std::int64_t at) const {
    // The sound just before upper_bound is the last one starting at or before at.
    const auto it = std::upper_bound(starts_.begin(), starts_.end(), at);
    if (it == starts_.begin()) return std::nullopt;
    const std::int64_t k = frame_of_[static_cast<std::size_t>(it - starts_.begin() - 1)];
    if (k < 0 || places_[static_cast<std::size_t>(k)].count != spf_) return std::nullopt;
    return k * spf_ - places_[static_cast<std::size_t>(k)].first;
}

std::int64_t mp3_frame_places::run_end(std::int64_t from, std::int64_t delay) const {
    std::int64_t k = std::max<std::int64_t>(0, from);
    for (; k < static_cast<std::int64_t>(places_.size()); ++k) {
        const place& p = places_[static_cast<std::size_t>(k)];
        if (p.count != spf_ || p.first != k * spf_ - delay) break;
    }
    // k is the first frame that breaks the run; a break at from itself gives from - 1.
    return k - 1;
}

}  // namespace technik

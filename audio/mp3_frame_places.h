#pragma once
// Where the decoder puts each frame's sound. In a clean song frame k sounds from
// k * samples_per_frame - delay on, one frame after the other. Junk between frames that the
// decoder takes for frames of noise (or that makes it lose some), a tag's frame that it plays
// as silence (VBRI), or a joined song whose first part's padding it leaves out where that part
// ended, moves the frames after it: an edit there is placed by the frames around it.
#include <cstdint>
#include <optional>
#include <vector>

#include "audio/audio_source.h"
#include "audio/mp3_frames.h"

namespace technik {

// Whether the decoder may put the song's frames elsewhere than one delay says: junk or a tag
// between them, a tag's frame that it plays (`tag_played`: a VBRI tag), a channel mode that
// changes (songs joined into one), or a Xing tag that counts other than `tag_frames`
// frames (where its count ends, the decoder leaves out the padding).
bool mp3_frames_may_move(const mp3_frames& song, std::optional<std::int64_t> tag_frames, bool tag_played);

class mp3_frame_places {
public:
    // `sounds`: the song's frames as mp3_frame_sounds gives them from song.begin on.
    mp3_frame_places(const mp3_frames& song, const std::vector<mp3_frame_sound>& sounds);

    // Every sound is an audio frame's, and each whole one lies where one delay puts it.
    bool regular() const { return regular_; }
    // Samples the decoder gives.
    std::int64_t length() const { return length_; }
    // The delay that puts the whole frame sounding at sample `at` where it sounds; none when
    // no audio frame sounds whole there.
    std::optional<std::int64_t> delay_at(std::int64_t at) const;
    // The last audio frame of the run from frame `from` (0 when before the song) on whose
    // frames each sound whole where `delay` puts them; -1 when `from` is none of them.
    std::int64_t run_end(std::int64_t from, std::int64_t delay) const;

private:
    struct place {
        std::int64_t first = -1, count = 0;  // -1: the frame does not sound
    };
    std::vector<place> places_;           // of each audio frame
    std::vector<std::int64_t> starts_;    // first sample of each sound, in order
    std::vector<std::int64_t> frame_of_;  // the audio frame of each sound; -1 for another
    std::int64_t spf_ = 1152, length_ = 0;
    bool regular_ = true;
};

}  // namespace technik

#pragma once
// The wave editor works at 44100 Hz in stereo: it loads a song of another rate resampled, and
// a mono one as two equal channels. A save that copies the frames its edit did not reach needs
// the edit in the song's own form: where the edited sound is still the song as the editor
// loaded it, the song's own samples; only the changed span is taken back to the song's rate
// and channels, with a margin that stays within the MP3 frames of the span's edges (which the
// save encodes anew in any case).
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace technik {

struct sound {
    std::vector<std::int16_t> values;  // interleaved
    int rate = 44100, channels = 2;

    std::int64_t frames() const { return static_cast<std::int64_t>(values.size()) / channels; }
};

// A song's MP3 frames: its sample s lies in frame (s + offset) / samples.
struct frame_grid {
    std::int64_t samples = 1152, offset = 0;
};

// `song` as the editor loaded it into the form (rate and channels) of `edited`; none when the
// resampler fails.
std::optional<sound> as_loaded(const sound& song, const sound& edited);

// `edited`, an edit of `song` made in the editor, in the song's rate and channels; none when
// the resampler fails.
std::optional<sound> edit_in_song_form(const sound& edited, const sound& song, const frame_grid& grid);

}  // namespace technik

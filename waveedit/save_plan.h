#pragma once
// What a save writes, planned from the edit (song_edit.h) and the song's form: each piece of
// the timeline as a span of the saved song's frames, and the chunks whose bodies change with
// the sound. One rule (at_rate) maps frames to the song's rate, so that the spans' lengths add
// up: a piece that plays a source (the song, another sample) takes that source's frames
// between the images of its source's ends (the song's last frames whole when it reaches
// them), any other piece the frames between the images of its ends on the timeline.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "waveedit/riff_layout.h"
#include "waveedit/song_edit.h"

namespace orvix {

// The song's frame count and rate.
struct song_form {
    std::int64_t frames = 0;
    int rate = 0;
};

struct saved_span {
    edit_piece piece;
    std::int64_t start = 0;   // the span's first frame in the saved song
    std::int64_t frames = 0;  // how many
    // The frame at the song's rate of the piece's source (the song, another sample, else the
    // timeline) that is the span's first.
    std::int64_t from = 0;
    // The timeline's frame where frame 0 of that source plays: span frame k sounds at
    // source_at + (from + k) * 44100 / rate.
    std::int64_t source_at = 0;
};

struct save_plan {
    std::vector<saved_span> spans;
    std::int64_t frames = 0;
    bool samples_as_they_were = false;
    std::vector<std::optional<std::string>> bodies;  // per chunk of the song: a new body
    bool left_out(const wave_source_file::chunk& c) const { return c.is("PEAK") && !samples_as_they_were; }
};

// The image at `rate` of frame `at` at 44100 Hz (of the timeline or of a source): the first
// frame at `rate` whose time is at or after it.
std::int64_t at_rate(std::int64_t at, int rate);

// The spans of the saved song alone.
save_plan plan_spans(const song_form& form, const song_edit& edit);
// The saved frame of song frame `frame`: where a piece that plays it puts it (of several, the
// one that moved it least); none when its sound is gone.
std::optional<std::uint32_t> moved_frame(const song_form& form, const save_plan& plan, std::uint32_t frame);
// The saved frames [first, end) that the edit's pasted frames become, in order and apart.
std::vector<std::pair<std::int64_t, std::int64_t>> pasted_in_saved(const song_form& form, const song_edit& edit,
                                                                   const save_plan& plan);
// The whole plan: the spans and the new bodies of the chunks that change with the sound (the
// markers: cue points, a sampler's loops and their labels; "fact" with the new frame count).
save_plan plan_save(const wave_source_file::layout& f, const song_edit& edit);

}  // namespace orvix

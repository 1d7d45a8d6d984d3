#pragma once
// An edit as a save that copies a song's MP3 frames sees it: the song's samples
// [first, old_end) became the edited sound's [first, new_end); after them both are the same,
// moved by new_end - old_end. The song's frames after the edit can be copied only when that
// move is by whole frames. An edit that changes the length by part of a frame keeps the rest
// of the song instead of its exact length: its end is placed on the song's frames, moved by
// less than one frame. Its new sound ends earlier, or (a cut) the song goes on from an
// earlier sample, whichever moves less and leaves an edit; else the song goes on from a later
// sample (a cut grows, inserted sound takes the place of as much of the song).
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace technik {

struct edit_span {
    std::int64_t first = 0, old_end = 0, new_end = 0;

    std::int64_t change() const { return new_end - old_end; }
};

// `edit` with its end placed so that the song after it moves by whole frames of
// `frame_samples`; none when it moves so already, or when less than `kept` samples of the
// song (`song_length` in all) would follow it: nothing there is worth the move.
std::optional<edit_span> placed_on_frames(const edit_span& edit, std::int64_t frame_samples, std::int64_t song_length,
                                          std::int64_t kept);

// A trim that keeps the song's samples [first, end), seen as a cut from the song's start and
// one to its end, each placed on the song's frames as a cut is: by whole frames of
// `frame_samples`, its edge moving outward by less than one frame where it can, else inward.
std::pair<std::int64_t, std::int64_t> trim_on_frames(std::int64_t first, std::int64_t end, std::int64_t frame_samples,
                                                     std::int64_t song_length);

// The edited sound (interleaved, `channels` wide) with its edit's end moved from `edit` to
// `placed`; `song` holds the song's samples [placed.old_end, edit.old_end), which come back
// when the song goes on from an earlier sample.
void move_edit_end(std::vector<std::int16_t>& edited, int channels, const edit_span& edit, const edit_span& placed,
                   std::span<const std::int16_t> song);

}  // namespace technik

#pragma once
// The new frames fitted between the copied ones: each new frame's main data placed in the
// areas of the new frames (after the unused end of the copied frames before them), leaving at
// their end the bytes that the first copied frame after them borrows from its predecessors,
// where it looks for them. The plan's new frames end at the first frame from its lowest end on
// where that fits; at a variable rate a new frame may take a higher one to make room.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "audio/mp3_frames.h"
#include "audio/mp3_reservoir.h"
#include "audio/mp3_save_plan.h"
#include "audio/mp3_splice_encode.h"

namespace technik {

struct mp3_fitting {
    std::int64_t last = 0;  // the last new frame
    // The unused end of the copied frames' areas before the new ones, which these may fill.
    pieces lead;
    std::int64_t lead_bytes = 0;
    std::vector<std::int64_t> starts;  // each new frame's main data, in the areas after the lead
    std::vector<mp3_frame> placed;     // the new frames put in, some at a higher rate
    byte_string kept;                  // the bytes the copied frames after them borrow
};

// The previous version's bytes and frames.
struct mp3_song_bytes {
    std::span<const unsigned char> bytes;
    const mp3_frames& frames;
};

// The encoded frames fitted into the plan; none when they fit at no end it allows.
std::optional<mp3_fitting> fit_new_frames(const mp3_song_bytes& song, const mp3_save_plan& plan,
                                          const mp3_encoding& encoding);

}  // namespace technik

#pragma once
// A saved MP3 of the wave editor's round trip held against the model (round_trip_model.h) and
// the version the save replaced: decoded (by the engine's decoder, ffmpeg and mpg123) as the
// model says wherever its frames were copied, every frame encoded anew next to a change (or
// in the room a change needs, as the save's box told it), the copied frames moved by whole
// frames, the length off by less than a frame for each change, and the tags kept.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/waveedit/round_trip_model.h"

namespace orvix::test {

// What a save did to the song's sound: the model's samples whose frames were encoded anew
// (with their reach), and where the rest of the base lies in the saved version.
struct mp3_saved {
    std::vector<std::pair<std::int64_t, std::int64_t>> anew;
    std::vector<song_model::carried> copied;
};

// `told`: the encode job's message ("0", or "anew:" with the box's words). `changes`: the
// edits since the song last rested on a saved version.
mp3_saved check_mp3(const std::string& saved, const std::string& previous, const song_model& m, int changes,
                    const std::string& told);

}  // namespace orvix::test

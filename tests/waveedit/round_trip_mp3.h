#pragma once
// A saved MP3 of the wave editor's round trip held against the model (round_trip_model.h) and
// the version the save replaced. Its frames are walked here, by this test's own reading of the
// MPEG headers; it is decoded by the engine's decoder, ffmpeg and mpg123, which hear it alike.
// Where the model keeps the version's sound, the saved song plays it as the version did,
// moved by whole frames, its frames copied byte for byte. Frames are encoded anew only near a
// change made since the last save (a pasted span is one, whatever it plays):
//
// At most `frames_before` frames before the frame where a change begins and `frames_after`
// after the one where it ends. Before it, the bit reservoir lets a frame take its main data from
// up to 511 bytes back, which at the smallest frames of the songs here (64 kbit/s at 22.05 kHz,
// 209 bytes) reaches three frames back, and one frame more primes the transform, whose windows
// overlap the granule before. After it, the same four, and one more: the encoder's filter bank
// and window look ahead, so the sound that ends in one frame of the decoded song is carried by
// the next frame too.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/waveedit/round_trip_model.h"

namespace orvix::test {

constexpr std::int64_t frames_before = 4, frames_after = 5;

// `changes`: the edits since the last save. The sound the saved song holds of the version
// before, for the model to carry an undo step over the save.
std::vector<song_model::carried> check_mp3(const std::string& saved, const std::string& previous, const song_model& m,
                                           int changes);

}  // namespace orvix::test

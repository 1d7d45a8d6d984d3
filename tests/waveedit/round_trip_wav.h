#pragma once
// A saved WAV song of the wave editor's round trip held against the model
// (round_trip_model.h): its samples, and its chunks, markers and the bytes after its RIFF body.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/waveedit/round_trip_model.h"

namespace orvix::test {

// The chunks of a RIFF body in order, id and body; `end` gets where the RIFF body ends.
std::vector<std::pair<std::string, std::string>> riff_chunks(const std::string& bytes, std::size_t* end = nullptr);
// A song's sound as libsndfile reads it; none when it cannot.
sound read_sound(const std::string& path);

// `song`: the song's sound as loaded; `step`: one step of its sample width.
void check_samples(const sound& now, const song_model& m, const sound_ref& song, double step);
// `song_frames`: the song's length as loaded; `effected`: the save took every sample through
// the effects.
void check_chunks(const std::string& saved, const std::string& original, const song_model& m, const sound_ref& song,
                  std::int64_t song_frames, bool effected);

}  // namespace orvix::test

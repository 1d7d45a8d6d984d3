#pragma once
// The engine's side of the visualisation: the samples that play, and the sound of a song fed
// block by block for the export of a film. Both go into the companion library's sample ring
// as 16-bit stereo at 44100 Hz (the ring's counters: bytes written so far, then the offset
// where the next byte goes).
//
// Jobs: "exportstart" with the lines "file" and the song's path opens the song;
// "exportnext" decodes the next 1/25 s of it into the ring. The progress shown for both is
// in thousandths of the song, 1000 once the song is done or could not be opened.
#include <cstddef>
#include <cstdint>

#include "engine/technik/job_reader.h"

namespace technik {

constexpr int ring_rate = 44100;
constexpr int export_blocks_per_second = 25;

// -1 when the job is no export job; else it has been done and the result is its progress.
int export_feed_job(const job& j);

// Copies samples (interleaved, `channels` of them at `rate`) into the sample ring.
void publish_samples(const std::int16_t* samples, std::size_t frames, int channels, int rate);

}  // namespace technik

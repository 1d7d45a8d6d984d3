#pragma once
// Reading what the engine's capture output wrote, and measuring tones in it: for tests that
// check what a user would hear.
#include <cstdint>
#include <string>
#include <vector>

namespace orvix::test {

struct captured_sound {
    int rate = 0;
    int channels = 0;
    std::vector<std::int16_t> samples;  // interleaved
    std::size_t frames() const { return channels > 0 ? samples.size() / channels : 0; }
};

// The WAV file as it stands now (the engine may still be writing it); empty when unreadable.
captured_sound read_capture(const std::string& native_path);

// Frames the file holds now, read from its header alone.
std::size_t capture_frames(const std::string& native_path);

// Level (amplitude, 0..32767) of a tone of `hz` in the left channel, one value per block of
// `block_ms`, by a Goertzel filter per block (Hann-windowed).
std::vector<double> tone_envelope(const captured_sound& sound, double hz, int block_ms = 10);

// The first and last block at or above `level`; -1 when none is.
int first_block_at(const std::vector<double>& envelope, double level);
int last_block_at(const std::vector<double>& envelope, double level);

// Interleaved stereo samples of a sine of `hz` at `amplitude`, `seconds` long.
std::vector<std::int16_t> stereo_tone(double hz, int rate, double seconds, double amplitude = 12000);

}  // namespace orvix::test

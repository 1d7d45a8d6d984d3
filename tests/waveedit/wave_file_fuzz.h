#pragma once
// The WAV readers on arbitrary bytes: they must end, agree with each other, and what they load
// must mix without reading outside the sample.
#include <cstddef>
#include <cstdint>

namespace orvix::test {

// Writes the input to "input.wav" in the working directory, checks and loads it, mixes it,
// and aborts when a promise is broken.
void check_wav_input(const std::uint8_t* data, std::size_t size);

}  // namespace orvix::test

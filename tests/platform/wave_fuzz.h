#pragma once
// The WAV reader on arbitrary bytes: it must end without reading outside the file, and
// whatever it accepts must be playable as described.
#include <cstddef>
#include <cstdint>

namespace orvix::test {

// Writes the input to "input.wav" in the working directory, reads it, and aborts when an
// accepted wave breaks its promises (format, sizes).
void check_wave_input(const std::uint8_t* data, std::size_t size);

}  // namespace orvix::test

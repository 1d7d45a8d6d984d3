#pragma once
// The M3U reader on arbitrary bytes: it must end, keep every entry on one line, and what it
// writes back must read back the same.
#include <cstddef>
#include <cstdint>

namespace orvix::test {

// Writes the input to "input.m3u" in the working directory, reads and writes it twice, and
// aborts when a promise is broken.
void check_m3u_input(const std::uint8_t* data, std::size_t size);

}  // namespace orvix::test

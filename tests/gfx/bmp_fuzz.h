#pragma once
// The BMP decoder on arbitrary bytes: it must end, and a picture it accepts must be whole.
#include <cstddef>
#include <cstdint>

namespace orvix::test {

// Decodes the input; aborts when an accepted picture's sizes break the decoder's limits or
// disagree with its pixel block, or a refused one gives no reason.
void check_bmp_input(const std::uint8_t* data, std::size_t size);

}  // namespace orvix::test

#pragma once
// The visualisation's picture reader on arbitrary bytes: it must end without reading outside
// the file, and a picture it accepts must hold exactly its width times its height of levels.
#include <cstddef>
#include <cstdint>

namespace orvix::test {

// Writes the input to "picture.bmp" in the working directory and reads it; aborts on a picture
// whose levels do not match its size.
void check_picture_input(const std::uint8_t* data, std::size_t size);

}  // namespace orvix::test

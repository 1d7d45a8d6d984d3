#pragma once
// The options-file reader on arbitrary bytes: it must end, and what the control then saves must
// read back and save the same.
#include <cstddef>
#include <cstdint>

namespace orvix::test {

// Writes the input to "input.txt" in the working directory, sets up an Options control that
// reads it, saves, reads the saved file back and saves again; aborts when the two saved files
// differ.
void check_options_input(const std::uint8_t* data, std::size_t size);

}  // namespace orvix::test

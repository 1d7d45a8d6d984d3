#pragma once
// The database reader checked against a plain stream-based reading of the same format.
#include <cstddef>
#include <cstdint>

namespace orvix::test {

// Splits the input at its first NUL byte into "texte.txt" and a database file (no NUL:
// the whole input is the database), writes both into the working directory, reads them
// with database_reader and with the reference reading, and aborts when the trees or the
// outcomes (normal end, missing value, fatal box) differ.
void check_database_input(const std::uint8_t* data, std::size_t size);

}  // namespace orvix::test

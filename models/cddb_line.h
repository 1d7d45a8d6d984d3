#pragma once
// Line reading for the CDDB sources, whose bytes come from outside: a line ends at a line
// feed, and a last line without one counts as missing. A line keeps at most
// cddb_line_limit bytes (the rest up to its line feed is skipped), and a budget bounds the
// bytes taken in all, so no input can make a line grow or a reading last without end.
#include <cstddef>
#include <istream>
#include <limits>
#include <string>

namespace orvix {

constexpr std::size_t cddb_line_limit = 64 * 1024;

// The line without its line feed (a carriage return before it stays). False at the end of
// the data or once `budget` bytes have been taken; each byte taken counts against it.
bool read_cddb_line(std::istream& in, std::string& line, std::size_t& budget);

// The same without a budget (a file, which ends).
inline bool read_cddb_line(std::istream& in, std::string& line) {
    std::size_t unlimited = std::numeric_limits<std::size_t>::max();
    return read_cddb_line(in, line, unlimited);
}

}  // namespace orvix

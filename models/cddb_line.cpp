/*
 * Reads a line byte by byte from the stream buffer, so every byte counts against the budget.
 */
#include "models/cddb_line.h"

namespace orvix {

bool read_cddb_line(std::istream& in, std::string& line, std::size_t& budget) {
    line.clear();
    std::streambuf* buffer = in.rdbuf();
    if (!buffer) return false;
    for (; budget > 0; --budget) {
        const int c = buffer->sbumpc();
        if (c == std::char_traits<char>::eof()) break;
        if (c == '\n') {
            // The line feed is charged too, because returning skips the loop's decrement.
            --budget;
            return true;
        }
        if (line.size() < cddb_line_limit) line.push_back(static_cast<char>(c));
    }
    in.setstate(std::ios::eofbit);
    return false;
}

}  // namespace orvix

/*
 * Parses the fuzz bytes as a colour table and aborts if any entry exceeds 0xFFFFFF, the largest
 * 24-bit colour.
 */
#include <cstdlib>
#include <string>

#include "animation/color_table.h"
#include "tests/fuzz/parser_checks.h"

namespace orvix::test {

void check_color_table_input(const std::uint8_t* data, std::size_t size) {
    const auto table = animation::parse_color_table(std::string(reinterpret_cast<const char*>(data), size));
    for (std::uint32_t colour : table)
        if (colour > 0xFFFFFF) std::abort();
}

}  // namespace orvix::test

#pragma once
// Colour tables of the visualisation: 256 colours from the darkest level to the brightest.
#include <array>
#include <cstdint>
#include <string>

namespace animation {

// 0xRRGGBB per level.
using palette = std::array<std::uint32_t, 256>;

// The listed RRGGBB colours spread evenly over the levels, with straight blends between
// them; words that are no colour are skipped. Without any colour: a grey ramp.
palette parse_color_table(const std::string& text);

palette grey_ramp();

}  // namespace animation

/*
 * Turns a text list of hex colours into a 256-entry palette. parse_color_table splits the text on
 * spaces, commas, semicolons and tabs and keeps only the words parse_color accepts. It then fills
 * every level by blending neighbouring colours with blend. A single colour fills every level
 * alike.
 */
#include "animation/color_table.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace animation {
namespace {

// Accepts exactly six hex digits with an optional leading '#', so "#FF8000" gives 0xFF8000; on any
// failure `out` is left unchanged.
bool parse_color(const std::string& word, std::uint32_t& out) {
    std::string hex = word;
    if (!hex.empty() && hex[0] == '#') hex.erase(0, 1);
    if (hex.size() != 6) return false;
    std::uint32_t value = 0;
    for (char c : hex) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        value = value * 16 + static_cast<std::uint32_t>(std::isdigit(static_cast<unsigned char>(c))
                                                            ? c - '0'
                                                            : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
    }
    out = value;
    return true;
}

std::uint32_t blend(std::uint32_t a, std::uint32_t b, int t, int span) {
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int ca = static_cast<int>((a >> shift) & 0xFF);
        const int cb = static_cast<int>((b >> shift) & 0xFF);
        // Integer interpolation per channel: going from 0 to 255 with t 128 and span 255 gives
        // 128.
        out |= static_cast<std::uint32_t>(ca + (cb - ca) * t / span) << shift;
    }
    return out;
}

}  // namespace

palette grey_ramp() {
    palette p{};
    for (std::uint32_t i = 0; i < 256; ++i) p[i] = i << 16 | i << 8 | i;
    return p;
}

palette parse_color_table(const std::string& text) {
    std::vector<std::uint32_t> colors;
    std::string word;
    auto flush = [&] {
        std::uint32_t c;
        if (parse_color(word, c)) colors.push_back(c);
        word.clear();
    };
    for (char c : text) {
        if (c == ' ' || c == ',' || c == ';' || c == '\t') flush();
        else word += c;
    }
    flush();
    if (colors.empty()) return grey_ramp();
    palette p{};
    if (colors.size() == 1) {
        p.fill(colors[0]);
        return p;
    }
    const int spans = static_cast<int>(colors.size()) - 1;
    for (int level = 0; level < 256; ++level) {
        const int scaled = level * spans;  // position on the list, in 255ths
        // The min keeps index+1 inside the list at the top: with three colours (spans 2), level
        // 255 gives scaled 510, index 1 and t 255, which is exactly the last colour.
        const int index = std::min(scaled / 255, spans - 1);
        p[level] = blend(colors[index], colors[index + 1], scaled - index * 255, 255);
    }
    return p;
}

}  // namespace animation

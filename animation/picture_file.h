#pragma once
// Pictures of the visualisation: uncompressed 24-bit BMP files, kept as grey levels.
#include <cstdint>
#include <string>
#include <vector>

namespace animation {

struct picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> levels;  // width * height, top row first

    bool empty() const { return width <= 0 || height <= 0; }
    std::uint8_t level(int x, int y) const { return levels[static_cast<std::size_t>(y) * width + x]; }
};

// Reads a BMP file (a native path). An empty picture when the file is missing, is no
// uncompressed 24-bit BMP, or is shorter than its header says.
picture read_picture(const std::string& native_path);

}  // namespace animation

/*
 * Loads a BMP file as a grey picture. read_picture reads the whole file and takes the
 * little-endian header fields through u32 and u16. It rejects anything but uncompressed 24-bit
 * data of bounded size, then turns each pixel into one brightness level, flipping bottom-up files
 * so that row 0 is the top.
 */
#include "animation/picture_file.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace animation {
namespace {

std::uint32_t u32(const std::vector<unsigned char>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t u16(const std::vector<unsigned char>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

}  // namespace

picture read_picture(const std::string& native_path) {
    std::ifstream in(native_path, std::ios::binary);
    if (!in) return {};
    const std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return {};
    const std::uint32_t offset = u32(b, 10);
    const std::int32_t width = static_cast<std::int32_t>(u32(b, 18));
    const std::int32_t raw_height = static_cast<std::int32_t>(u32(b, 22));
    // Offset 28 of the BMP header holds the bits per pixel and offset 30 the compression type.
    if (u16(b, 28) != 24 || u32(b, 30) != 0) return {};
    // Sizes from the file are limited before they are trusted.
    if (width <= 0 || width > 16384 || raw_height == 0 || std::abs(raw_height) > 16384) return {};
    const int height = std::abs(raw_height);
    // Rows are padded to 4 bytes: a width of 5 needs 15 bytes, which round up to 16.
    const std::size_t stride = (3 * static_cast<std::size_t>(width) + 3) & ~std::size_t(3);
    // Every row must lie inside the file before any pixel is read.
    if (offset > b.size() || (b.size() - offset) / stride < static_cast<std::size_t>(height)) return {};
    picture p;
    p.width = width;
    p.height = height;
    p.levels.resize(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        // A positive height in the header means the rows are stored bottom-up.
        const int file_row = raw_height > 0 ? height - 1 - y : y;
        const unsigned char* row = b.data() + offset + file_row * stride;
        for (int x = 0; x < width; ++x) {
            // The weights add up to 256, so white stays 255 after the shift.
            const unsigned char* px = row + 3 * x;
            // Blue, green, red weighted as the eye sees them.
            p.levels[static_cast<std::size_t>(y) * width + x] =
                static_cast<std::uint8_t>((px[0] * 29 + px[1] * 150 + px[2] * 77) >> 8);
        }
    }
    return p;
}

}  // namespace animation

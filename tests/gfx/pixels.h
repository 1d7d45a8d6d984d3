#pragma once
// Small helpers for tests that check surfaces pixel by pixel.
#include <array>
#include <cstdint>
#include <string>

#include "gfx/bitmap.h"

namespace orvix::test {

// Blue, green, red.
using bgr = std::array<std::uint8_t, 3>;

inline bgr pixel_at(const bitmap& b, int x, int y) {
    const std::uint8_t* p = b.row(y) + 3 * x;
    return {p[0], p[1], p[2]};
}

inline void set_pixel(bitmap& b, int x, int y, bgr v) {
    std::uint8_t* p = b.row(y) + 3 * x;
    p[0] = v[0];
    p[1] = v[1];
    p[2] = v[2];
}

// Every pixel tells where it is: blue x, green y, red the tag.
inline void make_pattern(bitmap& b, int w, int h, std::uint8_t tag = 7) {
    b.create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) set_pixel(b, x, y, {std::uint8_t(x), std::uint8_t(y), tag});
}

inline bgr where(int x, int y, std::uint8_t tag = 7) { return {std::uint8_t(x), std::uint8_t(y), tag}; }

// The bytes of a BMP file whose file row r holds pixels (x, r, tag); height < 0 for top-down.
struct bmp_layout {
    int width = 4;
    int height = 3;
    std::uint8_t tag = 9;
    std::uint32_t pixel_offset = 54;
    std::uint32_t info_size = 40;
    std::uint16_t bits = 24;
    std::uint32_t compression = 0;
    const char* magic = "BM";
    std::size_t cut = 0;  // bytes dropped from the end
};

inline std::string bmp_bytes_header_only(bmp_layout s);

inline std::string bmp_bytes(const bmp_layout& s) {
    auto put32 = [](std::string& out, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out[at + i] = char(v >> (8 * i));
    };
    const long long rows = s.height < 0 ? -(long long)s.height : s.height;
    const long long stride = (3 * (long long)s.width + 3) & ~3LL;
    if (stride * rows > (1 << 20)) return bmp_bytes_header_only(s);
    std::string out(s.pixel_offset + std::size_t(stride) * rows, '\0');
    out[0] = s.magic[0];
    out[1] = s.magic[1];
    put32(out, 2, std::uint32_t(out.size()));
    put32(out, 10, s.pixel_offset);
    put32(out, 14, s.info_size);
    put32(out, 18, std::uint32_t(s.width));
    put32(out, 22, std::uint32_t(s.height));
    out[26] = 1;
    out[28] = char(s.bits & 0xFF);
    out[29] = char(s.bits >> 8);
    put32(out, 30, s.compression);
    for (int r = 0; r < rows; ++r) {
        for (int x = 0; x < s.width; ++x) {
            std::size_t at = s.pixel_offset + std::size_t(r) * stride + 3 * x;
            out[at] = char(x);
            out[at + 1] = char(r);
            out[at + 2] = char(s.tag);
        }
        for (int p = 3 * s.width; p < stride; ++p) out[s.pixel_offset + std::size_t(r) * stride + p] = char(0xEE);
    }
    out.resize(out.size() - s.cut);
    return out;
}

// Headers claiming an absurd size, followed by a little pixel data.
inline std::string bmp_bytes_header_only(bmp_layout s) {
    const int width = s.width, height = s.height;
    s.width = 4;
    s.height = 4;
    std::string out = bmp_bytes(s);
    for (int i = 0; i < 4; ++i) {
        out[18 + i] = char(std::uint32_t(width) >> (8 * i));
        out[22 + i] = char(std::uint32_t(height) >> (8 * i));
    }
    return out;
}

}  // namespace orvix::test

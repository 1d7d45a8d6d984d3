#pragma once
// Bytes of Windows cursor files that tests write: static cursors of BMP images with their AND
// mask, and animated cursors built of them.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/file_bytes.h"

namespace orvix::test {

// One image: its pixels as 0xAARRGGBB, top row first. An alpha of 0 sets the mask bit; with
// fewer than 32 bits the colour is kept in a palette (at most 2^bits colours) or as 24 bits.
// 32-bit images keep the alpha; `alpha_bytes` false writes them as 0 (the mask then decides).
struct cursor_image {
    int width = 0, height = 0, bits = 32;
    int hot_x = 0, hot_y = 0;
    std::function<std::uint32_t(int x, int y)> pixel;
    bool alpha_bytes = true;
};

// The BMP image and AND mask as they stand in a cursor file.
inline std::string cursor_image_bytes(const cursor_image& im) {
    std::vector<std::uint32_t> palette;
    if (im.bits <= 8)
        for (int y = 0; y < im.height; ++y)
            for (int x = 0; x < im.width; ++x) {
                const std::uint32_t c = im.pixel(x, y) & 0xFFFFFF;
                if (std::find(palette.begin(), palette.end(), c) == palette.end()) palette.push_back(c);
            }
    if (im.bits <= 8) palette.resize(std::size_t{1} << im.bits, 0);
    const int xor_stride = (im.width * im.bits + 31) / 32 * 4, and_stride = (im.width + 31) / 32 * 4;
    std::string colours, mask;
    for (int y = im.height - 1; y >= 0; --y) {
        std::string row(xor_stride, '\0'), mask_row(and_stride, '\0');
        for (int x = 0; x < im.width; ++x) {
            const std::uint32_t p = im.pixel(x, y);
            if (p >> 24 == 0) mask_row[x / 8] = static_cast<char>(mask_row[x / 8] | 0x80 >> (x % 8));
            if (im.bits == 24 || im.bits == 32) {
                const int step = im.bits / 8;
                row[step * x] = static_cast<char>(p & 0xFF);
                row[step * x + 1] = static_cast<char>(p >> 8 & 0xFF);
                row[step * x + 2] = static_cast<char>(p >> 16 & 0xFF);
                if (im.bits == 32 && im.alpha_bytes) row[4 * x + 3] = static_cast<char>(p >> 24);
            } else {
                const auto index = static_cast<unsigned>(
                    std::find(palette.begin(), palette.end(), p & 0xFFFFFF) - palette.begin());
                const int bit = x * im.bits;
                row[bit / 8] = static_cast<char>(row[bit / 8] | index << (8 - im.bits - bit % 8));
            }
        }
        colours += row;
        mask += mask_row;
    }
    std::string out = little_endian(40, 4) + little_endian(im.width, 4) + little_endian(2 * im.height, 4) +
                      little_endian(1, 2) + little_endian(im.bits, 2) + little_endian(0, 4) +
                      little_endian(static_cast<std::uint32_t>(colours.size() + mask.size()), 4) +
                      std::string(16, '\0');
    for (std::uint32_t c : palette) out += little_endian(c, 4);
    return out + colours + mask;
}

// A static cursor file (type 2; type 1 makes an icon file) of the images in this order.
inline std::string cursor_file_bytes(const std::vector<cursor_image>& images, int type = 2) {
    std::string directory = little_endian(0, 2) + little_endian(type, 2) +
                            little_endian(static_cast<std::uint32_t>(images.size()), 2);
    std::string data;
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
    for (const cursor_image& im : images) {
        const std::string bytes = cursor_image_bytes(im);
        directory += std::string(1, static_cast<char>(im.width & 0xFF)) +
                     std::string(1, static_cast<char>(im.height & 0xFF)) + std::string(2, '\0') +
                     little_endian(im.hot_x, 2) + little_endian(im.hot_y, 2) +
                     little_endian(static_cast<std::uint32_t>(bytes.size()), 4) + little_endian(offset, 4);
        offset += static_cast<std::uint32_t>(bytes.size());
        data += bytes;
    }
    return directory + data;
}

inline std::string riff_chunk(const std::string& id, const std::string& data) {
    std::string out = id + little_endian(static_cast<std::uint32_t>(data.size()), 4) + data;
    if (data.size() % 2) out += '\0';
    return out;
}

inline std::string numbers(const std::vector<std::uint32_t>& values) {
    std::string out;
    for (std::uint32_t v : values) out += little_endian(v, 4);
    return out;
}

// An animated cursor of these frames (each a static cursor file): `steps` 0 means one step
// per frame; a non-empty `rates` or `sequence` adds that chunk; `flags` bit 0 says the frames
// are cursor files.
struct animation_bytes {
    std::vector<std::string> frames;
    std::uint32_t steps = 0, rate = 6, flags = 1;
    std::vector<std::uint32_t> rates{}, sequence{};

    std::string file() const {
        const auto n = static_cast<std::uint32_t>(frames.size());
        const std::string header = numbers({36, n, steps ? steps : n, 32, 32, 32, 1, rate, flags});
        std::string list = "fram";
        for (const std::string& f : frames) list += riff_chunk("icon", f);
        std::string body = "ACON" + riff_chunk("anih", header);
        if (!rates.empty()) body += riff_chunk("rate", numbers(rates));
        if (!sequence.empty()) body += riff_chunk("seq ", numbers(sequence));
        body += riff_chunk("LIST", list);
        return "RIFF" + little_endian(static_cast<std::uint32_t>(body.size()), 4) + body;
    }
};

}  // namespace orvix::test

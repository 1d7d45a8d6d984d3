// Cross-fade: every pixel of the destination goes from the old picture to the new one in a
// straight line. Parameter "Duration": milliseconds of the fade (default and maximum 1000,
// the caller's time limit). Where the pictures differ in size, the part that only one of
// them covers is taken from the one that covers it, else black.
#include <algorithm>
#include <cstring>

#include "blenders/blend_plugin.h"

namespace {

struct picture {
    std::uint8_t* pixels = nullptr;
    int width = 0, height = 0;
    int stride() const { return (3 * width + 3) & ~3; }
    const std::uint8_t* at(int x, int y) const {
        if (!pixels || x >= width || y >= height) return nullptr;
        return pixels + static_cast<std::size_t>(y) * stride() + 3 * x;
    }
};

picture old_picture, new_picture, destination;
int duration_ms = 1000;

void take(picture& p, std::uint8_t* pixels, std::int32_t width, std::int32_t height) {
    p.pixels = pixels;
    p.width = std::max(0, width);
    p.height = std::max(0, height < 0 ? -height : height);
}

void mix(int weight) {  // weight of the new picture, 0..256
    static const std::uint8_t black[3] = {0, 0, 0};
    for (int y = 0; y < destination.height; ++y) {
        std::uint8_t* out = destination.pixels + static_cast<std::size_t>(y) * destination.stride();
        for (int x = 0; x < destination.width; ++x, out += 3) {
            const std::uint8_t* a = old_picture.at(x, y);
            const std::uint8_t* b = new_picture.at(x, y);
            if (!a) a = b ? b : black;
            if (!b) b = a;
            for (int c = 0; c < 3; ++c) out[c] = static_cast<std::uint8_t>((a[c] * (256 - weight) + b[c] * weight) >> 8);
        }
    }
}

}  // namespace

void SetParam(const char* name, std::int32_t value) {
    if (name && std::strcmp(name, "Duration") == 0) duration_ms = std::clamp(value, 1, 1000);
}

void SetSource0(std::uint8_t* pixels, std::int32_t width, std::int32_t height) { take(old_picture, pixels, width, height); }
void SetSource1(std::uint8_t* pixels, std::int32_t width, std::int32_t height) { take(new_picture, pixels, width, height); }
void SetDestination(std::uint8_t* pixels, std::int32_t width, std::int32_t height) { take(destination, pixels, width, height); }

void Begin() {}

std::int32_t Blend(float t) {
    if (!destination.pixels) return 0;
    const float fraction = std::clamp(t * 1000.0f / static_cast<float>(duration_ms), 0.0f, 1.0f);
    mix(static_cast<int>(fraction * 256.0f));
    return fraction < 1.0f ? 1 : 0;
}

void End() {
    old_picture = new_picture = destination = picture{};
    duration_ms = 1000;
}

// A blend plug-in for the dialog tests: keeps copies of the two pictures it is given, logs
// its calls and ends the fade at the first Blend.
#include <cstdint>
#include <string>
#include <vector>

#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct picture {
    std::vector<std::uint8_t> pixels;
    int width = 0, height = 0;
};

std::string calls;
picture sources[2];

void keep(picture& p, const std::uint8_t* pixels, std::int32_t width, std::int32_t height) {
    const int stride = (3 * width + 3) & ~3;
    p.pixels.assign(pixels, pixels + static_cast<std::size_t>(stride) * height);
    p.width = width;
    p.height = height;
}

std::string size_of(std::int32_t width, std::int32_t height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

}  // namespace

PROBE_EXPORT const char* ProbeCalls() { return calls.c_str(); }
// 0xRRGGBB of a kept picture (0: the old one, 1: the new one); 0xFF000000 outside it.
PROBE_EXPORT std::uint32_t ProbePixel(int which, int x, int y) {
    const picture& p = sources[which];
    if (x < 0 || y < 0 || x >= p.width || y >= p.height) return 0xFF000000u;
    const std::uint8_t* px = p.pixels.data() + y * ((3 * p.width + 3) & ~3) + 3 * x;
    return std::uint32_t(px[2]) << 16 | std::uint32_t(px[1]) << 8 | px[0];
}
PROBE_EXPORT void ProbeReset() {
    calls.clear();
    sources[0] = sources[1] = {};
}

PROBE_EXPORT void SetParam(const char* name, std::int32_t value) {
    calls += std::string("SetParam ") + name + "=" + std::to_string(value) + "\n";
}
PROBE_EXPORT void SetSource0(std::uint8_t* p, std::int32_t w, std::int32_t h) {
    calls += "SetSource0 " + size_of(w, h) + "\n";
    keep(sources[0], p, w, h);
}
PROBE_EXPORT void SetSource1(std::uint8_t* p, std::int32_t w, std::int32_t h) {
    calls += "SetSource1 " + size_of(w, h) + "\n";
    keep(sources[1], p, w, h);
}
PROBE_EXPORT void SetDestination(std::uint8_t*, std::int32_t w, std::int32_t h) {
    calls += "SetDestination " + size_of(w, h) + "\n";
}
PROBE_EXPORT void Begin() { calls += "Begin\n"; }
PROBE_EXPORT std::int32_t Blend(float) {
    calls += "Blend\n";
    return 0;
}
PROBE_EXPORT void End() { calls += "End\n"; }

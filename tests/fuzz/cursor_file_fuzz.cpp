#include <cstdlib>

#include "gfx/cursor_file.h"
#include "tests/fuzz/parser_checks.h"

namespace orvix::test {

void check_cursor_file_input(const std::uint8_t* data, std::size_t size) {
    std::vector<platform::cursor_frame> frames;
    std::string error;
    if (!decode_cursor({data, size}, frames, error)) {
        // A refusal always says why.
        if (error.empty()) std::abort();
        return;
    }
    // What comes out fits the window system: whole pictures within the limits, the hotspot
    // on the picture.
    if (frames.empty() || frames.size() > cursor_limits::steps) std::abort();
    std::uint64_t pixels = 0;
    for (const auto& f : frames) {
        if (f.width < 1 || f.height < 1 || f.width > cursor_limits::side || f.height > cursor_limits::side) std::abort();
        if (f.pixels.size() != static_cast<std::size_t>(f.width) * static_cast<std::size_t>(f.height)) std::abort();
        if (f.hotspot.x < 0 || f.hotspot.y < 0 || f.hotspot.x >= f.width || f.hotspot.y >= f.height) std::abort();
        pixels += f.pixels.size();
    }
    if (pixels > cursor_limits::pixels) std::abort();
}

}  // namespace orvix::test

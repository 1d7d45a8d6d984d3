#pragma once
// Windows cursor files read into cursor pictures: a static cursor (".cur", or an icon file)
// of BMP images with 1, 4, 8, 24 or 32 bits and their AND mask, and an animated cursor
// (".ani", a RIFF "ACON" file of such cursors with its rates and step order). Every size,
// offset and count in the file is checked against the file's length and against limits of
// their own before anything is read or allocated.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/window.h"

namespace orvix {

namespace cursor_limits {
constexpr std::uintmax_t file_bytes = 4u << 20;
constexpr int side = 256;            // pixels a side of one picture
constexpr std::uint32_t images = 256;  // entries of a static cursor's directory
constexpr std::uint32_t frames = 256;  // pictures of an animation
constexpr std::uint32_t steps = 1024;  // steps of an animation
constexpr std::uint64_t pixels = 4u << 20;  // of all steps together
}  // namespace cursor_limits

// The pictures of a cursor file's bytes, one per animation step (one for a static cursor).
// False, with a short reason in `error`, for bytes that are no cursor we can show.
bool decode_cursor(std::span<const std::uint8_t> file, std::vector<platform::cursor_frame>& frames,
                   std::string& error);

// The same for a file (native path); files past cursor_limits::file_bytes are refused unread.
bool read_cursor_file(const std::string& native_path, std::vector<platform::cursor_frame>& frames,
                      std::string& error);

}  // namespace orvix

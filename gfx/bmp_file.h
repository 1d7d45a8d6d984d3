#pragma once
// BMP files as the Windows loader reads them, decoded into our 24-bit rows: 1-, 4- and 8-bit
// palettes, 16- and 32-bit pixels with or without bit fields, 24-bit pixels, RLE8 and RLE4,
// rows bottom-up or top-down, behind a 12-byte core header or a 40- to 124-byte info header.
#include <istream>
#include <string>

#include "gfx/bitmap.h"

namespace orvix {

// Reads the file from its start into `out`, rows in file order (`bottom_up` tells which order
// that is). False, with a short reason in `error`, for a file that can't be read; sizes past
// 65536 pixels a side or 1 GiB of pixels, and files too short for the pixels they declare
// (a run-length stream makes at most 255 pixels of two bytes), are refused before anything is
// allocated.
bool decode_bmp(std::istream& file, bitmap_data& out, bool& bottom_up, std::string& error);

}  // namespace orvix

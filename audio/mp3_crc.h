#pragma once
// The CRC-16 of a Layer III frame with error protection: over header bytes 2 and 3 and the
// side information, in the two bytes after the header. A frame whose side information
// changes (its main_data_begin) needs it anew, or a careful decoder drops the frame.
#include <cstdint>

#include "audio/mp3_frames.h"

namespace technik {

// The CRC the frame at `frame` should carry (whether it has one or not).
std::uint16_t mp3_frame_crc(const unsigned char* frame, const mp3_frame& f);

// Writes that CRC into a frame with error protection; leaves any other frame as it is.
void put_mp3_frame_crc(unsigned char* frame, const mp3_frame& f);

}  // namespace technik

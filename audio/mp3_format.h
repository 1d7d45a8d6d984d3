#pragma once
// How an MP3 file is encoded, read so that a new version of it can be encoded alike: its
// sample rate (and with it the MPEG version), channel mode, and bit rate, constant or not.
#include <string>

#include "audio/mp3_header.h"

namespace technik {

enum class mp3_bitrate_kind { constant, average, variable };

struct mp3_format {
    int bitrate = 0;  // kbit/s, the mean of its frames; 0 for no MP3
    mp3_mode mode = mp3_mode::unknown;
    int rate = 0;  // samples a second
    mp3_bitrate_kind kind = mp3_bitrate_kind::constant;
    // For an average bit rate: the one the encoder aimed at (kbit/s), else the mean.
    int average_kbps = 0;
    // For a variable bit rate: LAME's quality, 0 (best) to 9, from its tag or estimated from
    // the mean bit rate.
    int vbr_quality = -1;
};
mp3_format read_mp3_format(const std::string& native_path);

}  // namespace technik

#pragma once
// How an MP3 file is encoded, read so that a new version of it can be encoded alike: its
// sample rate (and with it the MPEG version), channel mode, and bit rate, constant or not.
#include <string>

#include "audio/mp3_header.h"

namespace technik {

enum class mp3_rate_kind { constant, average, variable };

// How a song's bit rate was chosen; also what an encoder is asked for.
struct mp3_rate {
    mp3_rate_kind kind = mp3_rate_kind::constant;
    int kbps = 0;     // constant: the rate; average: the one aimed at
    int quality = 4;  // variable: LAME's VBR quality, 0 (best) to 9
};

struct mp3_format {
    int bitrate = 0;  // kbit/s, the mean of its frames; 0 for no MP3
    mp3_mode mode = mp3_mode::unknown;
    int rate = 0;  // samples a second
    // A variable quality from LAME's tag, or else estimated from the mean bit rate.
    mp3_rate bit_rate;
};
mp3_format read_mp3_format(const std::string& native_path);

}  // namespace technik

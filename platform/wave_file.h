#pragma once
// The header of a RIFF WAVE file: what the "fmt " chunk says and where the "data" chunk's
// samples lie. The sound service plays from it and the companion library's SoundDuration
// measures with it.
#include <cstdint>
#include <istream>

namespace platform {

struct wave_header {
    int format_tag = 0;  // 1 for PCM
    int channels = 0;
    int rate = 0;
    int bits = 0;
    std::uint32_t byte_rate = 0;
    std::uint64_t data_offset = 0;  // where the samples start
    std::uint32_t data_size = 0;    // as the "data" chunk declares it; the file may be shorter
};

// Reads from the start of the stream up to the first sample. False for anything that is no
// RIFF WAVE, a "fmt " chunk under 16 bytes, or a "data" chunk before any "fmt " chunk.
bool read_wave_header(std::istream& in, wave_header& out);

}  // namespace platform

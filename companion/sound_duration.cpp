// SoundDuration: the length of a sound file: a WAV file from its header, an MP3 file by
// scanning its frames.
#include <cstdint>
#include <fstream>
#include <string>

#include "audio/audio_source.h"
#include "companion/zun_kom.h"
#include "platform/paths.h"
#include "platform/wave_file.h"

extern "C" int SoundDuration(const char* path) {
    if (!path || !*path) return 0;
    std::string native = platform::to_native(path);
    if (native.empty()) return 0;
    std::ifstream in(native, std::ios::binary);
    if (!in) return 0;
    platform::wave_header header;
    // Milliseconds of a RIFF WAVE file: data bytes over the byte rate of its "fmt " chunk.
    if (platform::read_wave_header(in, header))
        return header.byte_rate == 0
                   ? 0
                   : static_cast<int>(static_cast<std::uint64_t>(header.data_size) * 1000 / header.byte_rate);
    return technik::audio_length_ms(native);
}

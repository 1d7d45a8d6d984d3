// SoundDuration: the length of a sound file, told by its content: a WAV file of any form
// (RIFF, extensible, RF64) from the header libsndfile reads, an MP3 file by scanning its
// frames.
#include <string>

#include "audio/audio_source.h"
#include "companion/zun_kom.h"
#include "platform/paths.h"

extern "C" int SoundDuration(const char* path) {
    if (!path || !*path) return 0;
    const std::string native = platform::to_native(path);
    if (native.empty()) return 0;
    return technik::audio_length_ms(native);
}

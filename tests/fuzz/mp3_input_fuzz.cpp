#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "audio/audio_source.h"
#include "companion/zun_kom.h"
#include "tests/fuzz/parser_checks.h"

namespace orvix::test {

void check_mp3_input(const std::uint8_t* data, std::size_t size) {
    const std::string file = "fuzz.mp3";
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Read to the end, back to the start and to the end again: every read stays inside
    // the buffer it was given (64 frames of up to 1024 channels) and the reading ends.
    if (auto source = technik::open_audio(file)) {
        std::vector<std::int16_t> samples(64 * 1024);
        for (int pass = 0; pass < 2; ++pass) {
            while (source->read(samples.data(), 64) > 0) {
            }
            source->seek(0);
        }
    }
    if (technik::audio_length_ms(file) < 0 || SoundDuration(file.c_str()) < 0) std::abort();
}

}  // namespace orvix::test

/*
 * Writes each fuzz input to a file, runs the WAV reader on it, and aborts when an accepted wave is
 * not 16-bit with positive channels and rate or does not hold whole frames.
 */
#include "tests/platform/wave_fuzz.h"

#include <cstdlib>
#include <fstream>

#include "platform/sound.h"

namespace orvix::test {

void check_wave_input(const std::uint8_t* data, std::size_t size) {
    {
        // The inner scope closes the stream, so the bytes are on disk before the reader opens the
        // file.
        std::ofstream out("input.wav", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    platform::wave_data wave;
    if (!platform::read_wave("input.wav", wave)) return;
    // Whole frames of 16-bit samples, whatever the file's form.
    const bool format_ok = wave.channels > 0 && wave.rate > 0 && wave.bits == 16;
    // The sample size must be a multiple of channels times 2; stereo needs a multiple of 4, so a
    // size of 10 aborts.
    if (!format_ok || wave.samples.size() % (static_cast<std::size_t>(wave.channels) * 2) != 0) std::abort();
}

}  // namespace orvix::test

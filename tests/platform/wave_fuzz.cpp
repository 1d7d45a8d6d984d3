#include "tests/platform/wave_fuzz.h"

#include <cstdlib>
#include <fstream>

#include "platform/sound.h"

namespace orvix::test {

void check_wave_input(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream out("input.wav", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    platform::wave_data wave;
    if (!platform::read_wave("input.wav", wave)) return;
    const bool format_ok = wave.channels > 0 && wave.rate > 0 &&
                           (wave.bits == 8 || wave.bits == 16 || wave.bits == 24 || wave.bits == 32);
    if (!format_ok || wave.samples.size() > size) std::abort();
}

}  // namespace orvix::test

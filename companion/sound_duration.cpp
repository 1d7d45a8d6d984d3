// SoundDuration: the length of a sound file, read from its header.
#include <cstdint>
#include <fstream>
#include <string>

#include "companion/zun_kom.h"
#include "platform/paths.h"

namespace {

std::uint32_t little32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Milliseconds of a RIFF WAVE file: data bytes over the byte rate of its "fmt " chunk.
int wav_duration(std::ifstream& in) {
    unsigned char header[12];
    if (!in.read(reinterpret_cast<char*>(header), 12)) return 0;
    if (std::string(reinterpret_cast<char*>(header), 4) != "RIFF" ||
        std::string(reinterpret_cast<char*>(header) + 8, 4) != "WAVE")
        return 0;
    std::uint32_t byte_rate = 0;
    unsigned char chunk[8];
    while (in.read(reinterpret_cast<char*>(chunk), 8)) {
        std::string id(reinterpret_cast<char*>(chunk), 4);
        std::uint32_t size = little32(chunk + 4);
        if (id == "fmt ") {
            unsigned char fmt[16];
            if (size < 16 || !in.read(reinterpret_cast<char*>(fmt), 16)) return 0;
            byte_rate = little32(fmt + 8);
            in.seekg(size - 16 + (size & 1), std::ios::cur);
        } else if (id == "data") {
            if (byte_rate == 0) return 0;
            return static_cast<int>(static_cast<std::uint64_t>(size) * 1000 / byte_rate);
        } else {
            in.seekg(size + (size & 1), std::ios::cur);
        }
    }
    return 0;
}

}  // namespace

extern "C" int SoundDuration(const char* path) {
    if (!path || !*path) return 0;
    std::string native = platform::to_native(path);
    if (native.empty()) return 0;
    std::ifstream in(native, std::ios::binary);
    if (!in) return 0;
    return wav_duration(in);
}

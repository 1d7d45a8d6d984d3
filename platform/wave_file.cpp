#include "platform/wave_file.h"

#include <cstring>

namespace platform {
namespace {

std::uint32_t le32(const unsigned char* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
int le16(const unsigned char* p) { return p[0] | p[1] << 8; }

bool read_bytes(std::istream& in, unsigned char* to, std::size_t n) {
    return static_cast<bool>(in.read(reinterpret_cast<char*>(to), static_cast<std::streamsize>(n)));
}

}  // namespace

bool read_wave_header(std::istream& in, wave_header& out) {
    unsigned char riff[12];
    if (!read_bytes(in, riff, 12) || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return false;
    bool have_format = false;
    unsigned char chunk[8];
    while (read_bytes(in, chunk, 8)) {
        const std::uint32_t size = le32(chunk + 4);
        if (std::memcmp(chunk, "data", 4) == 0) {
            if (!have_format) return false;
            out.data_size = size;
            out.data_offset = static_cast<std::uint64_t>(in.tellg());
            return true;
        }
        std::uint32_t skip = size;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            unsigned char fmt[16];
            if (size < 16 || !read_bytes(in, fmt, 16)) return false;
            out.format_tag = le16(fmt);
            out.channels = le16(fmt + 2);
            out.rate = static_cast<int>(le32(fmt + 4));
            out.byte_rate = le32(fmt + 8);
            out.bits = le16(fmt + 14);
            have_format = true;
            skip -= 16;
        }
        // Chunks are padded to an even size.
        in.seekg(static_cast<std::streamoff>(skip) + (size & 1), std::ios::cur);
    }
    return false;
}

}  // namespace platform

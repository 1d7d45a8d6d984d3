#include "waveedit/wave_file.h"

#include <cstring>
#include <fstream>

#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/wave_file.h"
#include "waveedit/edit_model.h"

namespace orvix {
namespace {

void put16(std::uint8_t* at, std::uint32_t v) {
    at[0] = static_cast<std::uint8_t>(v);
    at[1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(std::uint8_t* at, std::uint32_t v) {
    put16(at, v);
    put16(at + 2, v >> 16);
}

// The "fmt " and "data" chunks wherever they lie: chunks such as "LIST" before "data" are
// skipped.
bool read_chunks(const std::string& path, std::ifstream& in, platform::wave_header& h) {
    in.open(platform::to_native(path), std::ios::binary);
    return in && platform::read_wave_header(in, h);
}

}  // namespace

void build_wav_header(wav_header& header, std::uint32_t data_size, int channels, int sample_rate,
                      int bits_per_sample) {
    const std::uint32_t block_align = channels * (bits_per_sample / 8);
    std::uint8_t* h = header.data();
    std::memcpy(h, "RIFF", 4);
    put32(h + 4, data_size + 36);
    std::memcpy(h + 8, "WAVE", 4);
    std::memcpy(h + 12, "fmt ", 4);
    put32(h + 16, 16);
    put16(h + 20, 1);
    put16(h + 22, channels);
    put32(h + 24, sample_rate);
    put32(h + 28, sample_rate * block_align);
    put16(h + 32, block_align);
    put16(h + 34, bits_per_sample);
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, data_size);
}

bool read_wav_header(const std::string& path, std::int32_t& frames) {
    frames = -1;
    std::ifstream in;
    platform::wave_header h;
    if (!read_chunks(path, in, h)) return false;
    if ((h.channels != 1 && h.channels != 2) || h.bits < 16) return false;
    frames = static_cast<std::int32_t>(h.data_size / static_cast<std::uint32_t>(h.channels) / 2);
    return true;
}

bool read_wav_data(wave_sample& sample, const std::string& path) {
    std::ifstream in;
    platform::wave_header h;
    if (!read_chunks(path, in, h)) return false;
    const std::uint32_t size = h.data_size;
    // A channel count of 0 would divide by zero, and one above 2 would be read as stereo frames
    // of the wrong width; a size beyond the file could never be read, so nothing is allocated.
    std::uint64_t file_bytes = 0;
    if (h.channels != 1 && h.channels != 2) return false;
    if (!platform::file_size(path, file_bytes) || file_bytes < h.data_offset || size > file_bytes - h.data_offset ||
        size > 0x7fffffffu) {
        return false;
    }
    std::vector<std::int16_t> data((size + 1) / 2, 0);
    in.read(reinterpret_cast<char*>(data.data()), size);
    if (static_cast<std::uint32_t>(in.gcount()) != size) {
        sample.data.clear();
        return false;
    }
    const auto channels = static_cast<std::uint32_t>(h.channels);
    sample.channels = h.channels;
    sample.size = static_cast<std::int32_t>(size);
    sample.seconds = static_cast<float>(static_cast<double>(size) / 88200.0 / channels);
    sample.frames = static_cast<std::int32_t>(size / 2 / channels);
    sample.data = std::move(data);
    return true;
}

}  // namespace orvix

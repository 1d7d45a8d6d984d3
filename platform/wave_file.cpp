#include "platform/wave_file.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {

bool is_wave_head(const unsigned char* head, std::size_t size) {
    if (size < 12 || std::memcmp(head + 8, "WAVE", 4) != 0) return false;
    for (const char* form : {"RIFF", "RIFX", "RF64", "BW64"})
        if (std::memcmp(head, form, 4) == 0) return true;
    return false;
}

std::int16_t to_16_bit(float sample) {
    float v = sample * 32768.0f;
    if (std::isnan(v)) return 0;
    v = std::clamp(v, -32768.0f, 32767.0f);
    return static_cast<std::int16_t>(std::lrint(v));
}

wave_file::~wave_file() {
    if (file_) sf_close(file_);
}

bool wave_file::open(const std::string& native_path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(native_path.c_str(), SFM_READ, &info);
    if (!file) return false;
    // libsndfile also reads other containers (and MP3); only WAV is taken here.
    const int container = info.format & SF_FORMAT_TYPEMASK;
    const bool wave = container == SF_FORMAT_WAV || container == SF_FORMAT_WAVEX || container == SF_FORMAT_RF64;
    if (!wave || info.channels <= 0 || info.samplerate <= 0 || info.frames < 0) {
        sf_close(file);
        return false;
    }
    if (file_) sf_close(file_);
    file_ = file;
    rate_ = info.samplerate;
    channels_ = info.channels;
    frames_ = info.frames == SF_COUNT_MAX ? 0 : info.frames;
    const int encoding = info.format & SF_FORMAT_SUBMASK;
    whole_16_bit_ = encoding == SF_FORMAT_PCM_16 || encoding == SF_FORMAT_PCM_S8 || encoding == SF_FORMAT_PCM_U8;
    return true;
}

std::size_t wave_file::read(float* out, std::size_t frames) {
    if (!file_) return 0;
    const sf_count_t got = sf_readf_float(file_, out, static_cast<sf_count_t>(frames));
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

std::size_t wave_file::read(std::int16_t* out, std::size_t frames) {
    // Samples of 16 bits or fewer come out of libsndfile's own 16-bit read as the float
    // path would round them, without a float pass per sample.
    if (whole_16_bit_) {
        if (!file_) return 0;
        const sf_count_t got = sf_readf_short(file_, out, static_cast<sf_count_t>(frames));
        return got > 0 ? static_cast<std::size_t>(got) : 0;
    }
    const std::size_t channels = static_cast<std::size_t>(channels_);
    std::size_t done = 0;
    while (done < frames) {
        const std::size_t block = std::min<std::size_t>(frames - done, 4096);
        buffer_.resize(block * channels);
        const std::size_t got = read(buffer_.data(), block);
        std::transform(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(got * channels),
                       out + done * channels, to_16_bit);
        done += got;
        if (got < block) break;
    }
    return done;
}

bool wave_file::seek(std::int64_t frame) {
    if (!file_ || frame < 0 || frame > frames_) return false;
    return sf_seek(file_, static_cast<sf_count_t>(frame), SEEK_SET) == frame;
}

}  // namespace platform

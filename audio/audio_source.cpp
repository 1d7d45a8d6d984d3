#include "audio/audio_source.h"

#include <mpg123.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

#include "platform/sound.h"

namespace technik {
namespace {

// A whole WAV file in memory, converted to 16 bits.
class wave_source : public audio_source {
public:
    explicit wave_source(platform::wave_data&& wave) {
        rate_ = wave.rate;
        channels_ = wave.channels;
        const int bytes = wave.bits / 8;
        const std::size_t count = wave.samples.size() / bytes;
        samples_.resize(count);
        const std::uint8_t* p = wave.samples.data();
        for (std::size_t i = 0; i < count; ++i, p += bytes) samples_[i] = to_16(p, wave.bits);
        length_ = static_cast<std::int64_t>(count / channels_);
    }
    std::size_t read(std::int16_t* out, std::size_t frames) override {
        const std::size_t left = static_cast<std::size_t>(length_ - position_);
        const std::size_t n = std::min(frames, left);
        std::memcpy(out, samples_.data() + position_ * channels_, n * channels_ * sizeof(std::int16_t));
        position_ += static_cast<std::int64_t>(n);
        return n;
    }
    bool seek(std::int64_t frame) override {
        position_ = std::clamp<std::int64_t>(frame, 0, length_);
        return true;
    }

private:
    static std::int16_t to_16(const std::uint8_t* p, int bits) {
        switch (bits) {
        case 8: return static_cast<std::int16_t>((p[0] - 128) << 8);
        case 24: return static_cast<std::int16_t>(p[1] | (p[2] << 8));
        case 32: return static_cast<std::int16_t>(p[2] | (p[3] << 8));
        default: return static_cast<std::int16_t>(p[0] | (p[1] << 8));
        }
    }
    std::vector<std::int16_t> samples_;
    std::int64_t position_ = 0;
};

// MP3 through libmpg123, always decoded to signed 16 bits at the file's own rate.
class mp3_source : public audio_source {
public:
    ~mp3_source() override {
        if (handle_) {
            mpg123_close(handle_);
            mpg123_delete(handle_);
        }
    }
    bool open(const std::string& path) {
        int error = 0;
        handle_ = mpg123_new(nullptr, &error);
        if (!handle_) return false;
        mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
        mpg123_format_none(handle_);
        const long* rates = nullptr;
        std::size_t count = 0;
        mpg123_rates(&rates, &count);
        for (std::size_t i = 0; i < count; ++i)
            mpg123_format(handle_, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        if (mpg123_open(handle_, path.c_str()) != MPG123_OK || !take_mp3_format(handle_)) return false;
        mpg123_scan(handle_);
        const off_t length = mpg123_length(handle_);
        length_ = length > 0 ? static_cast<std::int64_t>(length) : 0;
        return true;
    }
    std::size_t read(std::int16_t* out, std::size_t frames) override {
        const std::size_t frame_bytes = static_cast<std::size_t>(channels_) * sizeof(std::int16_t);
        auto* bytes = reinterpret_cast<unsigned char*>(out);
        std::size_t filled = 0;
        int failures = 0;
        while (filled < frames * frame_bytes) {
            std::size_t done = 0;
            const int result = mpg123_read(handle_, bytes + filled, frames * frame_bytes - filled, &done);
            filled += done;
            if (result == MPG123_DONE) break;
            if (result == MPG123_NEW_FORMAT) continue;
            // A broken frame is skipped; a file that keeps failing ends.
            if (result != MPG123_OK && done == 0 && ++failures > 8) break;
        }
        return filled / frame_bytes;
    }
    bool seek(std::int64_t frame) override {
        return mpg123_seek(handle_, static_cast<off_t>(std::max<std::int64_t>(frame, 0)), SEEK_SET) >= 0;
    }

private:
    mpg123_handle* handle_ = nullptr;
};

bool is_wave(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char head[12] = {};
    in.read(head, sizeof head);
    return in.gcount() == 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0;
}

}  // namespace

bool audio_source::take_mp3_format(mpg123_handle* handle) {
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(handle, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 || channels <= 0)
        return false;
    mpg123_format_none(handle);
    mpg123_format(handle, rate, channels, MPG123_ENC_SIGNED_16);
    rate_ = static_cast<int>(rate);
    channels_ = channels;
    return true;
}

std::unique_ptr<audio_source> open_audio(const std::string& native_path) {
    if (is_wave(native_path)) {
        platform::wave_data wave;
        if (!platform::read_wave(native_path, wave) || wave.channels <= 0 || wave.rate <= 0) return nullptr;
        return std::make_unique<wave_source>(std::move(wave));
    }
    auto mp3 = std::make_unique<mp3_source>();
    if (!mp3->open(native_path)) return nullptr;
    return mp3;
}

int audio_length_ms(const std::string& native_path) {
    auto source = open_audio(native_path);
    if (!source) return 0;
    return static_cast<int>(std::min<std::int64_t>(source->length_ms(), 0x7FFFFFFF));
}

}  // namespace technik

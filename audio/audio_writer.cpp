#include "audio/audio_writer.h"

#include <lame/lame.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "platform/file_system.h"

namespace technik {
namespace {

void put_le(std::ofstream& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A file put in place whole, written through a stream.
class pending_file {
    platform::pending_file place_;  // made before the stream, gone after it

public:
    explicit pending_file(const std::string& target) {
        if (place_.open(target)) out.open(place_.temporary(), std::ios::binary);
    }
    bool commit() {
        out.close();
        return out && place_.commit();
    }
    std::ofstream out;
};

class wave_writer : public audio_writer {
public:
    wave_writer(const std::string& path, int rate, int channels) : file_(path), rate_(rate), channels_(channels) {
        header(0);
    }
    bool ok() { return static_cast<bool>(file_.out); }
    bool write(const std::int16_t* samples, std::size_t frames) override {
        const std::size_t bytes = frames * channels_ * 2;
        file_.out.write(reinterpret_cast<const char*>(samples), static_cast<std::streamsize>(bytes));
        data_ += bytes;
        return static_cast<bool>(file_.out);
    }
    bool finish() override {
        if (data_ > 0xFFFFFFF0u) return false;  // a RIFF file cannot say more
        file_.out.seekp(0);
        header(static_cast<std::uint32_t>(data_));
        return file_.commit();
    }

private:
    void header(std::uint32_t data) {
        std::ofstream& o = file_.out;
        o.write("RIFF", 4);
        put_le(o, 36 + data, 4);
        o.write("WAVEfmt ", 8);
        put_le(o, 16, 4);
        put_le(o, 1, 2);
        put_le(o, static_cast<std::uint32_t>(channels_), 2);
        put_le(o, static_cast<std::uint32_t>(rate_), 4);
        put_le(o, static_cast<std::uint32_t>(rate_ * channels_ * 2), 4);
        put_le(o, static_cast<std::uint32_t>(channels_ * 2), 2);
        put_le(o, 16, 2);
        o.write("data", 4);
        put_le(o, data, 4);
    }
    pending_file file_;
    int rate_, channels_;
    std::uint64_t data_ = 0;
};

class mp3_writer : public audio_writer {
public:
    mp3_writer(const std::string& path, int rate, int channels, const mp3_settings& settings)
        : file_(path), channels_(channels) {
        lame_ = lame_init();
        if (!lame_) return;
        lame_set_in_samplerate(lame_, rate);
        lame_set_num_channels(lame_, channels);
        if (channels == 1) lame_set_mode(lame_, MONO);
        lame_set_brate(lame_, settings.bitrate > 0 ? settings.bitrate : 128);
        // lame's default quality, as its command line encodes; its best one takes far longer.
        lame_set_quality(lame_, settings.fast ? 7 : 3);
        ready_ = lame_init_params(lame_) >= 0;
    }
    ~mp3_writer() override {
        if (lame_) lame_close(lame_);
    }
    bool ok() { return ready_ && static_cast<bool>(file_.out); }
    bool write(const std::int16_t* samples, std::size_t frames) override {
        std::vector<unsigned char> out(frames * 5 / 4 + 7200);
        std::vector<std::int16_t> copy(samples, samples + frames * channels_);  // the encoder wants it writable
        const int n = channels_ == 1
                          ? lame_encode_buffer(lame_, copy.data(), copy.data(), static_cast<int>(frames), out.data(),
                                               static_cast<int>(out.size()))
                          : lame_encode_buffer_interleaved(lame_, copy.data(), static_cast<int>(frames), out.data(),
                                                           static_cast<int>(out.size()));
        if (n < 0) return false;
        file_.out.write(reinterpret_cast<const char*>(out.data()), n);
        return static_cast<bool>(file_.out);
    }
    bool finish() override {
        unsigned char out[7200];
        const int n = lame_encode_flush(lame_, out, sizeof out);
        if (n < 0) return false;
        file_.out.write(reinterpret_cast<const char*>(out), n);
        return file_.commit();
    }

private:
    pending_file file_;
    int channels_;
    lame_global_flags* lame_ = nullptr;
    bool ready_ = false;
};

}  // namespace

std::unique_ptr<audio_writer> make_wave_writer(const std::string& native_path, int rate, int channels) {
    auto w = std::make_unique<wave_writer>(native_path, rate, channels);
    return w->ok() ? std::move(w) : nullptr;
}

std::unique_ptr<audio_writer> make_mp3_writer(const std::string& native_path, int rate, int channels,
                                              const mp3_settings& settings) {
    auto w = std::make_unique<mp3_writer>(native_path, rate, channels, settings);
    return w->ok() ? std::move(w) : nullptr;
}

}  // namespace technik

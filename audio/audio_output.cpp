#include "audio/audio_output.h"

#include <alsa/asoundlib.h>
#include <sndfile.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace technik {
namespace {

// Keeps the pace of a device with a buffer: a write returns at once while the buffer has room
// and waits, once it is full, until it has drained to one period, so that the writer wakes
// once for several periods, as on a sound card, not once for each. Deadlines are absolute so
// that the time does not drift. A writer that fell behind (a pause, a gap between songs)
// starts a new run, as a device does after running dry.
class device_clock {
public:
    void wait_for(std::size_t frames) {
        std::unique_lock lock(mutex_);
        const auto now = clock::now();
        if (frames_ == 0 || now > deadline() + std::chrono::milliseconds(100)) {
            start_ = now;
            frames_ = 0;
        }
        frames_ += static_cast<std::int64_t>(frames);
        if (deadline() - now <= buffer_time) return;
        woken_.wait_until(lock, deadline() - low_time, [this] { return interrupted_; });
        interrupted_ = false;
    }
    void restart() {
        std::lock_guard guard(mutex_);
        frames_ = 0;
    }
    // A write that waits returns now (or the next one at once): the writer has news.
    void interrupt() {
        {
            std::lock_guard guard(mutex_);
            interrupted_ = true;
        }
        woken_.notify_all();
    }

private:
    using clock = std::chrono::steady_clock;
    static constexpr auto buffer_time = std::chrono::milliseconds(120);
    static constexpr auto low_time = std::chrono::milliseconds(20);
    clock::time_point deadline() const {
        return start_ + std::chrono::microseconds(frames_ * 1000000 / output_rate);
    }
    std::mutex mutex_;
    std::condition_variable woken_;
    bool interrupted_ = false;
    clock::time_point start_;
    std::int64_t frames_ = 0;
};

class silent_output : public audio_output {
public:
    explicit silent_output(bool fast) : fast_(fast) {}
    bool open() override { return true; }
    void write(const std::int16_t*, std::size_t frames) override {
        if (!fast_) clock_.wait_for(frames);
    }
    void drop() override { clock_.restart(); }
    void interrupt() override { clock_.interrupt(); }

private:
    bool fast_;
    device_clock clock_;
};

class capture_output : public audio_output {
public:
    capture_output(SNDFILE* file, bool fast) : file_(file), fast_(fast) {}
    ~capture_output() override { sf_close(file_); }
    bool open() override { return true; }
    void write(const std::int16_t* samples, std::size_t frames) override {
        sf_writef_short(file_, samples, static_cast<sf_count_t>(frames));
        if (!fast_) clock_.wait_for(frames);
    }
    void drop() override { clock_.restart(); }
    void interrupt() override { clock_.interrupt(); }

private:
    SNDFILE* file_;
    bool fast_;
    device_clock clock_;
};

class alsa_output : public audio_output {
public:
    ~alsa_output() override { close(); }
    bool open() override {
        if (pcm_) return true;
        if (snd_pcm_open(&pcm_, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) {
            pcm_ = nullptr;
            return false;
        }
        if (snd_pcm_set_params(pcm_, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED,
                               output_channels, output_rate, 1, 200000) < 0) {
            close();
            return false;
        }
        return true;
    }
    void write(const std::int16_t* samples, std::size_t frames) override {
        while (pcm_ && frames > 0) {
            snd_pcm_sframes_t written = snd_pcm_writei(pcm_, samples, frames);
            if (written < 0) written = snd_pcm_recover(pcm_, static_cast<int>(written), 1);
            if (written < 0) return;
            frames -= static_cast<std::size_t>(written);
            samples += static_cast<std::size_t>(written) * output_channels;
        }
    }
    void drop() override {
        if (!pcm_) return;
        snd_pcm_drop(pcm_);
        snd_pcm_prepare(pcm_);
    }

private:
    void close() {
        if (pcm_) snd_pcm_close(pcm_);
        pcm_ = nullptr;
    }
    snd_pcm_t* pcm_ = nullptr;
};

// ALSA reports a missing card on standard error; the engine says it in one line instead.
void quiet_alsa(const char*, int, const char*, int, const char*, ...) {}

bool env_is(const char* name, const char* value) {
    const char* v = std::getenv(name);
    return v && std::strcmp(v, value) == 0;
}

}  // namespace

std::unique_ptr<audio_output> make_silent_output(bool fast) { return std::make_unique<silent_output>(fast); }

std::unique_ptr<audio_output> make_capture_output(const std::string& native_path, bool fast) {
    SF_INFO format{};
    format.samplerate = output_rate;
    format.channels = output_channels;
    format.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(native_path.c_str(), SFM_WRITE, &format);
    if (!file) return nullptr;
    // The header follows every write: a test reads the file while the engine plays.
    sf_command(file, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
    return std::make_unique<capture_output>(file, fast);
}

std::unique_ptr<audio_output> make_audio_output() {
    if (env_is("ORVIX_AUDIO", "null")) return make_silent_output(env_is("ORVIX_ENGINE_FAST", "1"));
    if (env_is("ORVIX_AUDIO", "capture")) {
        const char* path = std::getenv("ORVIX_AUDIO_CAPTURE");
        if (auto capture = make_capture_output(path ? path : "", false)) return capture;
        std::printf("technik: cannot write the capture file %s, playing silently\n", path ? path : "(none)");
        std::fflush(stdout);
        return make_silent_output(false);
    }
    snd_lib_error_set_handler(quiet_alsa);
    auto device = std::make_unique<alsa_output>();
    if (device->open()) return device;
    std::printf("technik: no sound device, playing silently\n");
    std::fflush(stdout);
    return make_silent_output(false);
}

}  // namespace technik

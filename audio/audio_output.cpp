#include "audio/audio_output.h"

#include <alsa/asoundlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace technik {
namespace {

class silent_output : public audio_output {
public:
    explicit silent_output(bool fast) : fast_(fast) {}
    bool open(int rate, int) override {
        rate_ = rate > 0 ? rate : 44100;
        return true;
    }
    void write(const std::int16_t*, std::size_t frames) override {
        if (fast_) return;
        std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long long>(frames) * 1000000 / rate_));
    }
    void drop() override {}

private:
    bool fast_;
    int rate_ = 44100;
};

class alsa_output : public audio_output {
public:
    ~alsa_output() override { close(); }
    bool open(int rate, int channels) override {
        if (pcm_ && rate == rate_ && channels == channels_) return true;
        close();
        if (snd_pcm_open(&pcm_, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) {
            pcm_ = nullptr;
            return false;
        }
        if (snd_pcm_set_params(pcm_, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED,
                               static_cast<unsigned>(channels), static_cast<unsigned>(rate), 1, 200000) < 0) {
            close();
            return false;
        }
        rate_ = rate;
        channels_ = channels;
        return true;
    }
    void write(const std::int16_t* samples, std::size_t frames) override {
        while (pcm_ && frames > 0) {
            snd_pcm_sframes_t written = snd_pcm_writei(pcm_, samples, frames);
            if (written < 0) written = snd_pcm_recover(pcm_, static_cast<int>(written), 1);
            if (written < 0) return;
            frames -= static_cast<std::size_t>(written);
            samples += static_cast<std::size_t>(written) * channels_;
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
    int rate_ = 0;
    int channels_ = 0;
};

// ALSA reports a missing card on standard error; the engine says it in one line instead.
void quiet_alsa(const char*, int, const char*, int, const char*, ...) {}

bool env_is(const char* name, const char* value) {
    const char* v = std::getenv(name);
    return v && std::strcmp(v, value) == 0;
}

}  // namespace

std::unique_ptr<audio_output> make_silent_output(bool fast) { return std::make_unique<silent_output>(fast); }

std::unique_ptr<audio_output> make_audio_output() {
    if (env_is("ORVIX_AUDIO", "null")) return make_silent_output(env_is("ORVIX_ENGINE_FAST", "1"));
    snd_lib_error_set_handler(quiet_alsa);
    auto device = std::make_unique<alsa_output>();
    if (device->open(44100, 2)) return device;
    std::printf("technik: no sound device, playing silently\n");
    std::fflush(stdout);
    return make_silent_output(false);
}

}  // namespace technik

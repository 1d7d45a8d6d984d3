#include "audio/audio_output.h"

#include <alsa/asoundlib.h>
#include <poll.h>
#include <sndfile.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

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

// The sound device through ALSA, written without blocking: what the player hands over waits
// in a queue of our own and goes to the device a whole period at a time, when the device has
// room for one, so the song thread wakes a few times a second, not once for each of its
// periods, and a stop, seek or pause reaches it at once (interrupt). A write returns once the
// device has room for the next period, so that nothing is mixed ahead of that: a volume or
// equalizer change is heard after at most the device's buffer. Every write to the device
// wakes the sound server and its client thread in this process, so the periods are long; the
// buffer is long enough to ride out a busy machine, and a drop or a pause silences it at once
// all the same.
class alsa_output : public audio_output {
public:
    ~alsa_output() override { close(); }
    bool open() override {
        if (pcm_) return true;
        if (snd_pcm_open(&pcm_, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
            pcm_ = nullptr;
            return false;
        }
        if (!configure()) {
            close();
            return false;
        }
        return true;
    }
    void write(const std::int16_t* samples, std::size_t frames) override {
        if (!pcm_) return;
        resume();
        queue_.insert(queue_.end(), samples, samples + frames * output_channels);
        // Each write to the device wakes the sound server's client thread: the device gets a
        // period at a time, unless it is about to run dry (a start, after a drop).
        if (queued() < period_ && !hungry()) return;
        send();
        // The next period is mixed once the device has room for it, not ahead of that.
        do {
            if (take_interrupt()) return;
            wait_for_room();
            send();
        } while (queued() > 0);
    }
    void finish() override {
        if (!pcm_) return;
        send();
        while (queued() > 0 && !take_interrupt()) {
            start();
            wait_for_room();
            send();
        }
        start();
    }
    void drop() override {
        queue_.clear();
        paused_ = false;
        if (!pcm_) return;
        snd_pcm_drop(pcm_);
        snd_pcm_prepare(pcm_);
    }
    void pause(bool on) override {
        if (!pcm_ || on == paused_) return;
        if (!on) {
            resume();
            return;
        }
        paused_ = true;
        if (snd_pcm_state(pcm_) == SND_PCM_STATE_RUNNING && can_pause_ && snd_pcm_pause(pcm_, 1) == 0) return;
        // A device that cannot hold its buffer loses it: silent at once is what counts.
        snd_pcm_drop(pcm_);
        snd_pcm_prepare(pcm_);
    }
    void interrupt() override {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = wake_fd_ >= 0 ? ::write(wake_fd_, &one, sizeof one) : 0;
    }

private:
    bool configure() {
        snd_pcm_hw_params_t* hw = nullptr;
        snd_pcm_hw_params_alloca(&hw);
        unsigned rate = output_rate, buffer_us = buffer_time_us, period_us = period_time_us;
        if (snd_pcm_hw_params_any(pcm_, hw) < 0 || snd_pcm_hw_params_set_rate_resample(pcm_, hw, 1) < 0 ||
            snd_pcm_hw_params_set_access(pcm_, hw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0 ||
            snd_pcm_hw_params_set_format(pcm_, hw, SND_PCM_FORMAT_S16_LE) < 0 ||
            snd_pcm_hw_params_set_channels(pcm_, hw, output_channels) < 0 ||
            snd_pcm_hw_params_set_rate_near(pcm_, hw, &rate, nullptr) < 0 || rate != output_rate ||
            snd_pcm_hw_params_set_buffer_time_near(pcm_, hw, &buffer_us, nullptr) < 0 ||
            snd_pcm_hw_params_set_period_time_near(pcm_, hw, &period_us, nullptr) < 0 ||
            snd_pcm_hw_params(pcm_, hw) < 0)
            return false;
        snd_pcm_uframes_t period = 0, buffer = 0;
        snd_pcm_hw_params_get_period_size(hw, &period, nullptr);
        snd_pcm_hw_params_get_buffer_size(hw, &buffer);
        period_ = std::max<std::size_t>(period, 1);
        buffer_ = std::max<std::size_t>(buffer, period_);
        can_pause_ = snd_pcm_hw_params_can_pause(hw) == 1;
        snd_pcm_sw_params_t* sw = nullptr;
        snd_pcm_sw_params_alloca(&sw);
        // The device starts once a little is written: a song sounds at once.
        if (snd_pcm_sw_params_current(pcm_, sw) < 0 || snd_pcm_sw_params_set_avail_min(pcm_, sw, period_) < 0 ||
            snd_pcm_sw_params_set_start_threshold(pcm_, sw, std::min<std::size_t>(period_, start_frames)) < 0 ||
            snd_pcm_sw_params(pcm_, sw) < 0)
            return false;
        wake_fd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        return wake_fd_ >= 0;
    }
    void close() {
        if (pcm_) snd_pcm_close(pcm_);
        pcm_ = nullptr;
        if (wake_fd_ >= 0) ::close(wake_fd_);
        wake_fd_ = -1;
    }
    std::size_t queued() const { return queue_.size() / output_channels; }
    // Hands the device what it has room for.
    void send() {
        std::size_t sent = 0;
        while (sent < queued()) {
            snd_pcm_sframes_t n = snd_pcm_writei(pcm_, queue_.data() + sent * output_channels, queued() - sent);
            if (n == -EAGAIN) break;
            // An underrun (a machine too busy) or a suspend: the device starts over.
            if (n < 0) n = snd_pcm_recover(pcm_, static_cast<int>(n), 1);
            if (n < 0) {
                queue_.clear();
                return;
            }
            sent += static_cast<std::size_t>(n);
        }
        queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(sent * output_channels));
    }
    // Less than a period left to play.
    bool hungry() {
        const snd_pcm_sframes_t room = snd_pcm_avail_update(pcm_);
        return room < 0 || buffer_ - std::min<std::size_t>(static_cast<std::size_t>(room), buffer_) < period_;
    }
    // Plays what the device holds, also when it is less than the start threshold.
    void start() {
        if (snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED &&
            snd_pcm_avail(pcm_) < static_cast<snd_pcm_sframes_t>(buffer_))
            snd_pcm_start(pcm_);
    }
    void resume() {
        if (!paused_) return;
        paused_ = false;
        if (snd_pcm_state(pcm_) == SND_PCM_STATE_PAUSED) snd_pcm_pause(pcm_, 0);
    }
    // Sleeps until the device has room for a period or the writer is interrupted.
    void wait_for_room() {
        const int count = snd_pcm_poll_descriptors_count(pcm_);
        std::vector<pollfd> fds(static_cast<std::size_t>(std::max(count, 0)) + 1);
        snd_pcm_poll_descriptors(pcm_, fds.data(), static_cast<unsigned>(count));
        fds.back() = {wake_fd_, POLLIN, 0};
        // Bounded, so that a device that stopped asking is looked at again.
        if (::poll(fds.data(), fds.size(), 1000) <= 0) return;
        if (fds.back().revents & POLLIN) interrupted_ = true;
        unsigned short events = 0;
        snd_pcm_poll_descriptors_revents(pcm_, fds.data(), static_cast<unsigned>(count), &events);
    }
    bool take_interrupt() {
        std::uint64_t count = 0;
        if (::read(wake_fd_, &count, sizeof count) > 0) interrupted_ = true;
        return std::exchange(interrupted_, false);
    }

    // Three periods, the fewest the PulseAudio plugin takes: the writer wakes with two left.
    static constexpr unsigned buffer_time_us = 533333;
    static constexpr unsigned period_time_us = buffer_time_us / 3;
    static constexpr std::size_t start_frames = output_rate / 20;
    snd_pcm_t* pcm_ = nullptr;
    int wake_fd_ = -1;
    std::size_t period_ = 1, buffer_ = 1;
    bool can_pause_ = false;
    bool paused_ = false;
    bool interrupted_ = false;
    std::vector<std::int16_t> queue_;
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

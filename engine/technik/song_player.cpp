#include "engine/technik/song_player.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "companion/zun_kom.h"
#include "engine/technik/export_feed.h"

namespace technik {

song_player::song_player(std::unique_ptr<audio_output> output) : output_(std::move(output)) {}

song_player::~song_player() { stop(); }

void song_player::start(std::unique_ptr<audio_source> source) {
    stop();
    position_ = 0;
    seek_to_ = -1;
    paused_ = false;
    phase_ = 0;
    running_ = true;
    if (!source || !output_->open()) {
        length_ = 0;
        ended_ = true;
        return;
    }
    ended_ = false;
    length_ = source->length_frames();
    rate_ = source->rate();
    publish_ = !source->fills_sample_ring();
    source_ = std::move(source);
    stop_ = false;
    thread_ = std::thread([this] { run(); });
}

void song_player::stop() {
    stop_ = true;
    if (source_) source_->interrupt();
    if (thread_.joinable()) thread_.join();
    output_->drop();
    source_.reset();
    running_ = false;
    paused_ = false;
}

void song_player::toggle_pause() {
    if (running_) paused_ = !paused_;
}

void song_player::seek_permille(int permille) {
    if (!running_ || length_ <= 0) return;
    seek_to_ = length_ * std::clamp(permille, 0, 1000) / 1000;
}

void song_player::set_pitch(int percent) { pitch_ = std::clamp(percent, -50, 100); }
void song_player::set_jog(int jog) { jog_ = std::clamp(jog, 0, 1000); }

double song_player::speed() const {
    // Jog bends the speed by up to a fifth either way around its rest value.
    return (1.0 + pitch_ / 100.0) * (1.0 + (jog_ - 500) / 2500.0);
}

int song_player::length_ms() const { return rate_ > 0 ? static_cast<int>(length_ * 1000 / rate_) : 0; }

int song_player::position_ms() const {
    if (!running_) return 0;
    if (ended_) return length_ms();
    return rate_ > 0 ? static_cast<int>(position_ * 1000 / rate_) : 0;
}

int song_player::progress() const {
    if (!running_) return 0;
    if (ended_ || length_ <= 0) return ended_ ? 1000 : 0;
    return static_cast<int>(std::min<std::int64_t>(999, position_ * 1000 / length_));
}

void song_player::run() {
    const int channels = source_->channels();
    const std::size_t period = static_cast<std::size_t>(std::max(rate_ / 50, 1));  // 20 ms
    std::vector<std::int16_t> buffer(period * channels);
    while (!stop_) {
        if (paused_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        if (const std::int64_t to = seek_to_.exchange(-1); to >= 0) {
            std::lock_guard guard(mutex_);
            if (source_->seek(to)) position_ = to;
            output_->drop();
        }
        const std::size_t got = source_->read(buffer.data(), period);
        if (got == 0) break;
        position_ += static_cast<std::int64_t>(got);
        emit(buffer.data(), got, channels);
    }
    if (!stop_) ended_ = true;
}

void song_player::emit(const std::int16_t* samples, std::size_t frames, int channels) {
    const double gain = std::clamp(GetVol(), 0, 100) / 100.0;
    const double step = speed() * rate_ / output_rate;
    // One buffer for the whole song: a period is written every 20 ms.
    std::vector<std::int16_t>& out = emitted_;
    out.clear();
    out.reserve(static_cast<std::size_t>(frames / step + 2) * output_channels);
    // A mono source plays on both sides; a source with more channels plays its first two.
    const int right = channels > 1 ? 1 : 0;
    // Linear interpolation over the period; the phase carries over between periods.
    for (; phase_ < static_cast<double>(frames); phase_ += step) {
        const std::size_t i = static_cast<std::size_t>(phase_);
        const double t = phase_ - static_cast<double>(i);
        const std::size_t j = std::min(i + 1, frames - 1);
        for (int c : {0, right}) {
            const double v = samples[i * channels + c] * (1 - t) + samples[j * channels + c] * t;
            out.push_back(static_cast<std::int16_t>(std::lround(v * gain)));
        }
    }
    phase_ -= static_cast<double>(frames);
    const std::size_t out_frames = out.size() / output_channels;
    if (!bypass_) effects_.process(out.data(), out_frames, output_channels, output_rate);
    // What the visualisation shows; a source that fills the ring has counted its bytes already.
    if (publish_) publish_samples(out.data(), out_frames, output_channels, output_rate);
    output_->write(out.data(), out_frames);
}

}  // namespace technik

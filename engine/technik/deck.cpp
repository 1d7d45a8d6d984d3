/*
 * Turns an audio_source into interleaved stereo floats at output_rate for mix_into. read_period
 * reads one period (a fiftieth of a second) of 16-bit source frames into period_ and downmixes
 * them through weights_ into waiting_. pull then either copies waiting_ straight into pulled_ or
 * feeds it through a libsamplerate converter, which is made on first need and kept. waiting_at_
 * marks how much of waiting_ is used, so position subtracts the unused frames from read_. seek
 * empties waiting_ and resets the converter.
 */
#include "engine/technik/deck.h"

#include <samplerate.h>

#include <algorithm>
#include <stdexcept>

#include "audio/audio_output.h"

namespace technik {

namespace {

// Where each channel of a file goes in the stereo output. The orders are those WAV files and
// MP3 use without a channel mask: FL FR FC LFE BL BR SL SR, the short layouts taking the
// first of them (four channels are quadraphonic, five leave the LFE out, seven have a back
// centre). Centre and surrounds go to their sides at -3 dB, the LFE is left out, and each
// side is scaled so that a full-scale file cannot clip. Other counts alternate the sides.
std::vector<std::pair<float, float>> stereo_weights(int channels) {
    enum speaker { fl, fr, fc, lfe, bl, br, sl, sr, bc };
    constexpr float h = 0.7071f;
    // Each speaker's (left, right) share before scaling; the back centre gets h*h, about 0.5, on
    // each side.
    constexpr std::pair<float, float> share[] = {{1, 0}, {0, 1}, {h, h}, {0, 0},        {h, 0},
                                                 {0, h}, {h, 0}, {0, h}, {h * h, h * h}};
    // Indexed by channel count. Counts 0 and 1 have no layout: mono returns early and zero
    // channels yields no weights.
    static const std::vector<std::vector<speaker>> layouts = {{},
                                                              {},
                                                              {fl, fr},
                                                              {fl, fr, fc},
                                                              {fl, fr, bl, br},
                                                              {fl, fr, fc, bl, br},
                                                              {fl, fr, fc, lfe, bl, br},
                                                              {fl, fr, fc, lfe, bc, sl, sr},
                                                              {fl, fr, fc, lfe, bl, br, sl, sr}};
    if (channels == 1) return {{1.0f, 1.0f}};
    std::vector<std::pair<float, float>> weights(static_cast<std::size_t>(std::max(channels, 0)));
    // Counts of nine or more take the alternating shares: even channel indices go left, odd ones
    // right.
    for (std::size_t ch = 0; ch < weights.size(); ++ch)
        weights[ch] = channels < static_cast<int>(layouts.size())
                          ? share[layouts[static_cast<std::size_t>(channels)][ch]]
                          : share[ch % 2 ? fr : fl];
    // Example for three channels: the left sums to 1 + 0.7071 = 1.7071, so FL becomes 0.586 and FC
    // 0.414 on the left. Together they stay at 1, so full-scale input cannot exceed full scale.
    float left = 0, right = 0;
    for (const auto& [l, r] : weights) {
        left += l;
        right += r;
    }
    for (auto& [l, r] : weights) {
        // Dividing by at least 1 only lowers shares; a side summing below 1 keeps its weights.
        l /= std::max(left, 1.0f);
        r /= std::max(right, 1.0f);
    }
    return weights;
}

}  // namespace

deck::deck(std::unique_ptr<audio_source> source)
    : source_(std::move(source)), weights_(stereo_weights(source_->channels())) {
    // Guards against a zero rate or channel count; a 44100 Hz stereo source gets 882 frames, or
    // 1764 samples.
    const int rate = std::max(source_->rate(), 1);
    period_.resize(static_cast<std::size_t>(std::max(rate / 50, 1)) *
                   static_cast<std::size_t>(std::max(source_->channels(), 1)));
}

deck::~deck() {
    if (converter_) src_delete(converter_);
}

std::size_t deck::pull(std::size_t frames, double speed) {
    // Sized for a full request even when fewer frames come; mix_into reads only the first `got`
    // frames.
    pulled_.resize(frames * 2);
    // The copy path is taken only while no converter exists. Once one does, every later pull
    // converts, even at a matching rate and speed 1.
    if (!converter_ && source_->rate() == output_rate && speed == 1.0) return copy_through(frames);
    if (!converter_) {
        int error = 0;
        converter_ = src_new(SRC_SINC_FASTEST, 2, &error);
        if (!converter_) throw std::runtime_error(src_strerror(error));
        // The ratio is output frames per input frame: a source at half output_rate gives 2 at
        // speed 1, and 1 at speed 2.
        src_set_ratio(converter_, output_rate / (source_->rate() * speed));
    }
    return convert(frames, speed);
}

std::size_t deck::copy_through(std::size_t frames) {
    std::size_t done = 0;
    // What a converter left waiting cannot be here: it stays engaged once used.
    while (done < frames && !source_ended_) {
        // A period is read only when the last one is used up; an ended source leaves with fewer
        // frames than asked.
        if (waiting_frames() == 0 && !read_period()) break;
        const std::size_t n = std::min(frames - done, waiting_frames());
        std::copy_n(waiting_.begin() + static_cast<std::ptrdiff_t>(waiting_at_), n * 2, pulled_.begin() + 2 * done);
        // waiting_at_ counts floats, two per stereo frame.
        waiting_at_ += n * 2;
        done += n;
    }
    return done;
}

std::size_t deck::convert(std::size_t frames, double speed) {
    std::size_t done = 0;
    while (done < frames) {
        // Refills only when the buffer is empty, so the converter gets the rest of the current
        // period before the next one.
        if (waiting_frames() == 0 && !source_ended_) read_period();
        SRC_DATA data{};
        data.data_in = waiting_.data() + waiting_at_;
        data.input_frames = static_cast<long>(waiting_frames());
        data.data_out = pulled_.data() + 2 * done;
        data.output_frames = static_cast<long>(frames - done);
        // Set on every call because speed may change between pulls.
        data.src_ratio = output_rate / (source_->rate() * speed);
        // At the source's end the converter is told so, and it flushes the frames it still holds.
        data.end_of_input = source_ended_ ? 1 : 0;
        // A libsamplerate error ends the pull with what was made so far.
        if (src_process(converter_, &data) != 0) break;
        waiting_at_ += static_cast<std::size_t>(data.input_frames_used) * 2;
        done += static_cast<std::size_t>(data.output_frames_gen);
        if (source_ended_ && data.output_frames_gen == 0) break;  // drained
    }
    return done;
}

bool deck::read_period() {
    const int channels = source_->channels();
    const std::size_t got = source_->read(period_.data(), period_.size() / static_cast<std::size_t>(channels));
    waiting_.clear();
    waiting_at_ = 0;
    // An empty read marks the end; waiting_ is already cleared, so waiting_frames is 0 from here
    // on.
    if (got == 0) {
        source_ended_ = true;
        return false;
    }
    read_ += static_cast<std::int64_t>(got);
    // Zero-filled so each channel's weighted samples can be added in.
    waiting_.assign(got * 2, 0.0f);
    const auto c = static_cast<std::size_t>(channels);
    for (std::size_t ch = 0; ch < c; ++ch) {
        const auto [left, right] = weights_[ch];
        for (std::size_t i = 0; i < got; ++i) {
            const float v = period_[i * c + ch];
            waiting_[2 * i] += v * left;
            waiting_[2 * i + 1] += v * right;
        }
    }
    return true;
}

bool deck::seek(std::int64_t frame) {
    if (!source_->seek(frame)) return false;
    read_ = frame;
    source_ended_ = false;
    waiting_.clear();
    waiting_at_ = 0;
    // Drops the converter's history so audio from before the seek is not blended into what
    // follows.
    if (converter_) src_reset(converter_);
    return true;
}

std::int64_t deck::frames_left(double speed) const {
    if (length() <= 0) return -1;
    const double left = static_cast<double>(std::max<std::int64_t>(length() - position(), 0));
    // Example: 441000 frames left of a 44100 Hz source at speed 2 are 5 seconds, so 5 *
    // output_rate frames.
    return static_cast<std::int64_t>(left * output_rate / (rate() * speed));
}

std::int64_t deck::output_length() const {
    // Multiplies before dividing so integer division does not drop the fraction.
    return length() > 0 ? length() * output_rate / std::max(rate(), 1) : 0;
}

}  // namespace technik

#include "audio/mp3_splice_check.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "audio/carried_words.h"

namespace technik {
namespace {

using orvix::words;
using samples = std::vector<std::int16_t>;

// The sound near the joins, encoded anew, differs from the edited sound by noise below this
// part of its level (plus an allowance for quiet passages); a splice that went wrong differs
// by as much as the sound.
constexpr double join_noise = 0.5;
constexpr double quiet_noise = 100;

using spans = std::vector<std::pair<std::int64_t, std::int64_t>>;

// The first of `noisy` that holds a frame, looked up again only where a span begins or ends.
class span_finder {
public:
    explicit span_finder(const spans& noisy) : noisy_(noisy) {}
    // The span that holds `frame` (frames asked for in order); noisy.size() when none does.
    std::size_t of(std::int64_t frame) {
        if (frame < until_) return span_;
        span_ = 0;
        while (span_ < noisy_.size() && (frame < noisy_[span_].first || frame >= noisy_[span_].second)) ++span_;
        until_ = INT64_MAX;
        for (const auto& [from, to] : noisy_) {
            if (from > frame) until_ = std::min(until_, from);
            if (to > frame) until_ = std::min(until_, to);
        }
        return span_;
    }

private:
    const spans& noisy_;
    std::size_t span_ = 0;
    std::int64_t until_ = -1;
};

}  // namespace

// Samples [from, to) of a song as `source` gives them from its start.
std::vector<std::int16_t> decoded_span(std::unique_ptr<audio_source> source, int rate, int channels, std::int64_t from,
                                       std::int64_t to) {
    samples out;
    if (!source || source->rate() != rate || source->channels() != channels) return out;
    // Read from the start, a block at a time: only the span is kept.
    const auto width = static_cast<std::ptrdiff_t>(channels);
    samples block(4096 * static_cast<std::size_t>(width));
    for (std::int64_t at = 0; at < to;) {
        const auto want = static_cast<std::size_t>(std::min<std::int64_t>(4096, to - at));
        const auto n = static_cast<std::int64_t>(source->read(block.data(), want));
        if (n == 0) break;
        const std::int64_t first = std::clamp<std::int64_t>(from - at, 0, n);
        out.insert(out.end(), block.begin() + first * width, block.begin() + n * width);
        at += n;
    }
    return out;
}

std::string sounds_otherwise(audio_source* after, audio_source* expected, std::int64_t length, const spans& noisy,
                             bool moved, bool length_said, const std::function<bool(int)>& going) {
    if (!after || !expected || after->channels() != expected->channels() ||
        (length_said && after->length_frames() != length))
        return words("SpliceWhyOtherLength");
    const auto ch = static_cast<std::size_t>(expected->channels());
    const int step = moved ? 1 : 0;
    std::vector<double> noise(noisy.size()), level(noisy.size());
    std::vector<std::int64_t> compared(noisy.size());
    span_finder spans_of(noisy);
    std::int64_t at = 0;
    samples block(4096 * ch), wanted(4096 * ch);
    for (std::size_t n; (n = after->read(block.data(), 4096)) > 0;) {
        if (at + static_cast<std::int64_t>(n) > length) return words("SpliceWhyLonger");
        for (std::size_t got = 0, more; got < n; got += more)
            if ((more = expected->read(wanted.data() + got * ch, n - got)) == 0) return words("SpliceWhyLonger");
        for (std::size_t k = 0; k < n * ch; ++k) {
            const std::int64_t frame = at + static_cast<std::int64_t>(k / ch);
            const int want = wanted[k];
            const int got = block[k];
            const std::size_t span = spans_of.of(frame);
            if (span < noisy.size()) {
                noise[span] += static_cast<double>(got - want) * (got - want);
                level[span] += static_cast<double>(want) * want;
                ++compared[span];
            } else if (std::abs(got - want) > step) {
                return words("SpliceWhyCopiedDiffer");
            }
        }
        at += static_cast<std::int64_t>(n);
        if (!going(static_cast<int>(1000 * at / std::max<std::int64_t>(length, 1)))) return "";
    }
    if (at != length) return words("SpliceWhyShorter");
    for (std::size_t span = 0; span < noisy.size(); ++span) {
        const double count = static_cast<double>(std::max<std::int64_t>(compared[span], 1));
        if (std::sqrt(noise[span] / count) > join_noise * std::sqrt(level[span] / count) + quiet_noise)
            return words("SpliceWhyNewDiffer");
    }
    return "";
}

std::string decodes_as(const std::string& path, const held_sound& expected, int rate, const spans& noisy, bool moved,
                       bool length_said, const std::function<bool(int)>& going) {
    auto after = open_audio(path);
    if (after && after->rate() != rate) return words("SpliceWhyOtherLength");
    const auto reader = expected.reader(rate);
    return sounds_otherwise(after.get(), reader.get(), expected.frames(), noisy, moved, length_said, going);
}

}  // namespace technik

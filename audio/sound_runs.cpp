#include "audio/sound_runs.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <utility>

#include "audio/sound_within.h"

namespace technik {
namespace {

constexpr std::size_t block_frames = 4096;

// Up to `frames` frames of `source` into `out`; fewer only at its end.
std::size_t read_all_of(audio_source& source, std::int16_t* out, std::size_t frames) {
    std::size_t got = 0;
    const auto width = static_cast<std::size_t>(source.channels());
    for (std::size_t n; got < frames && (n = source.read(out + got * width, frames - got)) > 0;) got += n;
    return got;
}

// A sound read block by block, its frames asked for in order.
class frame_reader {
public:
    explicit frame_reader(std::unique_ptr<audio_source> source)
        : source_(std::move(source)),
          width_(static_cast<std::size_t>(source_->channels())),
          block_(block_frames * width_) {}
    // Frame `frame`, none before the start or past the end. No frame before the last one
    // asked for may be asked again.
    const std::int16_t* at(std::int64_t frame) {
        if (frame < 0) return nullptr;
        while (frame >= base_ + count_) {
            base_ += count_;
            count_ = static_cast<std::int64_t>(source_->read(block_.data(), block_frames));
            if (count_ == 0) return nullptr;
        }
        return block_.data() + static_cast<std::size_t>(frame - base_) * width_;
    }

private:
    std::unique_ptr<audio_source> source_;
    std::size_t width_;
    std::vector<std::int16_t> block_;
    std::int64_t base_ = 0, count_ = 0;
};

// A stretch of the song kept in the edit: song samples [first, end) are the edit's from
// first + offset on.
struct kept {
    std::int64_t first = 0, end = 0, offset = 0;
    bool to_the_end = false;  // kept however short, as at the song's start
};

// Where the edit's first `window` samples lie in the song (after its first sample): the
// song's sound after a cut at its start. Read a chunk at a time, each overlapping the last by
// the window.
std::optional<std::int64_t> found_after_a_cut(audio_source& song, audio_source& edited, int channels) {
    const auto width = static_cast<std::size_t>(channels);
    std::vector<std::int16_t> window(block_frames * width);
    window.resize(read_all_of(edited, window.data(), block_frames) * width);
    if (window.empty()) return std::nullopt;
    const std::size_t chunk = 256 * block_frames, overlap = window.size() / width + 2;
    std::vector<std::int16_t> whole(chunk * width);
    std::size_t have = read_all_of(song, whole.data(), chunk);
    // The edit begins as the song does: nothing was cut at its start.
    if (have * width >= window.size() && std::equal(window.begin(), window.end(), whole.begin())) return std::nullopt;
    for (std::int64_t base = 0;;) {
        if (const auto at = find_within(std::span(whole).first(have * width), window, channels)) return base + *at;
        if (have < chunk) return std::nullopt;
        // The chunk's last frames begin the next one.
        std::copy(whole.end() - static_cast<std::ptrdiff_t>(overlap * width), whole.end(), whole.begin());
        base += static_cast<std::int64_t>(chunk - overlap);
        have = overlap + read_all_of(song, whole.data() + overlap * width, chunk - overlap);
    }
}

// The kept stretches chosen in order, each after the last one in both sounds. A stretch that
// overlaps one chosen before it keeps only what lies after that one (silence, say, matches
// in more than one alignment: a cut inside a silent lead-in), when that is still at least
// `least` long.
std::vector<kept> in_order(std::vector<kept> found, std::int64_t least) {
    std::sort(found.begin(), found.end(), [](const kept& a, const kept& b) {
        return a.first != b.first ? a.first < b.first : a.end - a.first > b.end - b.first;
    });
    std::vector<kept> chosen;
    for (kept k : found) {
        if (!chosen.empty()) {
            const kept& last = chosen.back();
            const std::int64_t after = std::max({k.first, last.end, last.end + last.offset - k.offset});
            if (after >= k.end || (after > k.first && k.end - after < least && !k.to_the_end)) continue;
            k.first = after;
        }
        chosen.push_back(k);
    }
    return chosen;
}

std::vector<sound_run> runs_between(const std::vector<kept>& stretches, std::int64_t song_length,
                                    std::int64_t edited_length) {
    std::vector<sound_run> runs;
    std::int64_t old_at = 0, new_at = 0;
    for (const kept& k : stretches) {
        if (k.first > old_at || k.first + k.offset > new_at)
            runs.push_back({old_at, k.first, new_at, k.first + k.offset});
        old_at = k.end;
        new_at = k.end + k.offset;
    }
    if (old_at < song_length || new_at < edited_length) runs.push_back({old_at, song_length, new_at, edited_length});
    return runs;
}

}  // namespace

std::optional<changed_sound> find_changed_sound(const source_maker& song, const source_maker& edited,
                                                std::int64_t least, const std::function<bool(int)>& going) {
    auto whole = song();
    auto edit = edited();
    if (!whole || !edit || whole->channels() != edit->channels()) return std::nullopt;
    const int channels = whole->channels();
    const std::int64_t said = std::max<std::int64_t>(whole->length_frames(), 1);
    // The edit is a WAV file, whose length its head says.
    const std::int64_t edited_length = edit->length_frames();
    // The edit aligned with the song's start, with its end, and (shorter, from another first
    // sample: a cut at the start) after that cut.
    std::vector<std::int64_t> offsets{0, edited_length - whole->length_frames()};
    if (edited_length < whole->length_frames()) {
        auto song_again = song();
        auto edit_again = edited();
        if (!song_again || !edit_again) return std::nullopt;
        if (const auto at = found_after_a_cut(*song_again, *edit_again, channels)) offsets.push_back(-*at);
    }
    std::sort(offsets.begin(), offsets.end());
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
    frame_reader song_frames(std::move(whole));
    std::vector<frame_reader> aligned;
    std::vector<std::int64_t> begins(offsets.size(), -1);
    aligned.emplace_back(std::move(edit));
    for (std::size_t k = 1; k < offsets.size(); ++k) {
        auto again = edited();
        if (!again) return std::nullopt;
        aligned.emplace_back(std::move(again));
    }
    const auto bytes = static_cast<std::size_t>(channels) * sizeof(std::int16_t);
    std::vector<kept> found;
    // A stretch at the song's start or end is kept however short: the edit begins or ends there.
    const auto close = [&](std::size_t k, std::int64_t at, bool end) {
        if (begins[k] >= 0 && (at - begins[k] >= least || begins[k] == 0 || end))
            found.push_back({begins[k], at, offsets[k], end});
        begins[k] = -1;
    };
    std::int64_t at = 0;
    for (const std::int16_t* sample; (sample = song_frames.at(at)) != nullptr; ++at) {
        for (std::size_t k = 0; k < offsets.size(); ++k) {
            const std::int16_t* other = aligned[k].at(at + offsets[k]);
            if (other && std::memcmp(sample, other, bytes) == 0) {
                if (begins[k] < 0) begins[k] = at;
            } else {
                close(k, at, false);
            }
        }
        if (at % (64 * block_frames) == 0 && !going(static_cast<int>(std::min<std::int64_t>(999, 1000 * at / said))))
            return std::nullopt;
    }
    for (std::size_t k = 0; k < offsets.size(); ++k) close(k, at, true);
    changed_sound out;
    out.song_length = at;
    out.edited_length = edited_length;
    out.runs = runs_between(in_order(std::move(found), least), at, edited_length);
    return out;
}

}  // namespace technik

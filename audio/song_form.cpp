#include "audio/song_form.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "platform/resampler.h"

namespace technik {
namespace {

// Song frames on either side of a change taken back with it: more than the resampler's filter
// reaches, so that the song's own samples begin where the edit no longer sounds; but no
// further than the MP3 frames of the change's edges, so that it adds no frame to encode anew.
constexpr std::int64_t margin = 4096;

// Where the frame that holds sample `at` begins.
std::int64_t frame_start(const frame_grid& frames, std::int64_t at) {
    const std::int64_t shifted = at + frames.offset;
    const std::int64_t index = shifted / frames.samples - (shifted % frames.samples < 0 ? 1 : 0);
    return index * frames.samples - frames.offset;
}

// `from` at `rate`, as the editor's resampler makes it; none when it fails.
std::optional<sound> resampled(const sound& from, int rate) {
    if (from.rate == rate) return from;
    sound out{{}, rate, from.channels};
    const double ratio = static_cast<double>(rate) / from.rate;
    const platform::resampling r{from.channels, ratio, from.frames(),
                                 std::llround(static_cast<double>(from.frames()) * ratio)};
    out.values.reserve(static_cast<std::size_t>(r.output_frames * from.channels));
    std::size_t at = 0;
    const bool made = platform::resample(
        r,
        [&](float* to, std::size_t frames) {
            const std::size_t count =
                std::min(frames * static_cast<std::size_t>(from.channels), from.values.size() - at);
            // As a 16-bit WAV file reads as floats.
            for (std::size_t i = 0; i < count; ++i) to[i] = static_cast<float>(from.values[at + i]) / 32768.0f;
            at += count;
            return count / static_cast<std::size_t>(from.channels);
        },
        [&](const std::int16_t* values, std::size_t count) {
            out.values.insert(out.values.end(), values, values + count);
        });
    if (!made) return std::nullopt;
    return out;
}

// `from` with `channels`: a mono sound as two equal channels, two channels as one where they
// are equal (else their mean).
sound with_channels(const sound& from, int channels) {
    if (from.channels == channels) return from;
    sound out{{}, from.rate, channels};
    for (std::int64_t i = 0; i < from.frames(); ++i) {
        const auto at = static_cast<std::size_t>(i * from.channels);
        if (channels == 2) {
            out.values.insert(out.values.end(), 2, from.values[at]);
        } else {
            const int left = from.values[at], right = from.values[at + 1];
            out.values.push_back(static_cast<std::int16_t>(left == right ? left : (left + right) / 2));
        }
    }
    return out;
}

bool same_frame(const sound& a, std::int64_t i, const sound& b, std::int64_t j) {
    if (i < 0 || j < 0 || i >= a.frames() || j >= b.frames()) return false;
    const auto width = static_cast<std::ptrdiff_t>(a.channels);
    const auto from = a.values.begin() + i * width;
    return std::equal(from, from + width, b.values.begin() + j * width);
}

}  // namespace

std::optional<sound> as_loaded(const sound& song, const sound& edited) {
    auto loaded = resampled(song, edited.rate);
    if (loaded) *loaded = with_channels(*loaded, edited.channels);
    return loaded;
}

std::optional<sound> edit_in_song_form(const sound& edited, const sound& song, const frame_grid& grid) {
    auto loaded = as_loaded(song, edited);
    if (!loaded) return std::nullopt;
    // The edit: from the first frame that differs from the start on, to the last that differs
    // with both ends aligned.
    const std::int64_t change = edited.frames() - loaded->frames();
    std::int64_t first = 0;
    while (first < std::min(edited.frames(), loaded->frames()) && same_frame(*loaded, first, edited, first)) ++first;
    std::int64_t last = loaded->frames();  // one past the last loaded frame that differs
    while (last > 0 && same_frame(*loaded, last - 1, edited, last - 1 + change)) --last;
    if (first == loaded->frames() && change == 0) return song;
    // The same span in the song's frames, widened by the margin.
    const double scale = static_cast<double>(song.rate) / edited.rate;
    const std::int64_t first_at = std::llround(std::floor(first * scale));
    const std::int64_t last_at = std::llround(std::ceil(last * scale));
    const std::int64_t from = std::max<std::int64_t>({0, first_at - margin, frame_start(grid, first_at)});
    const std::int64_t to = std::clamp<std::int64_t>(
        std::min(last_at + margin, frame_start(grid, last_at - 1) + grid.samples), from, song.frames());
    const std::int64_t frames = std::max<std::int64_t>(song.frames() + std::llround(change * scale), 0);
    const std::int64_t middle = std::max<std::int64_t>(frames - from - (song.frames() - to), 0);
    // Only the changed span is taken back: the edit, resampled whole, keeps its timing there.
    auto back = resampled(edited, song.rate);
    if (!back) return std::nullopt;
    const sound taken = with_channels(*back, song.channels);
    sound out{{}, song.rate, song.channels};
    const auto width = static_cast<std::ptrdiff_t>(song.channels);
    out.values.assign(song.values.begin(), song.values.begin() + from * width);
    for (std::int64_t i = from; i < from + middle; ++i) {
        if (i < taken.frames())
            out.values.insert(out.values.end(), taken.values.begin() + i * width,
                              taken.values.begin() + (i + 1) * width);
        else
            out.values.insert(out.values.end(), static_cast<std::size_t>(width), 0);
    }
    out.values.insert(out.values.end(), song.values.begin() + to * width, song.values.end());
    return out;
}

}  // namespace technik

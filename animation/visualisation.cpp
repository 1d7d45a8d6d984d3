/*
 * Renders the sound visualisation into a field of grey levels. step runs move, fade and draw_sound
 * in that order, so the new sound lands at full brightness on top of the shifted and dimmed
 * history. draw_sound picks draw_wave or draw_spectrum, and both paint through vertical. stamp
 * lays a picture into the field, and compose maps levels through a palette to 24-bit pixels,
 * blending them over a backdrop. scratch_ is a buffer that move swaps with field_.
 */
#include "animation/visualisation.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "platform/types.h"

namespace animation {
namespace {

constexpr int fft_size = 512;

// In-place radix-2 transform: a bit-reversal reordering, then butterflies of doubling length; the
// size must be a power of two.
void fft(std::vector<std::complex<float>>& a) {
    const std::size_t n = a.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const float angle = -2 * std::numbers::pi_v<float> / static_cast<float>(len);
        const std::complex<float> root(std::cos(angle), std::sin(angle));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<float> w(1);
            for (std::size_t k = 0; k < len / 2; ++k) {
                const auto u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= root;
            }
        }
    }
}

std::vector<std::int16_t> mono(const sound_block& s) {
    std::vector<std::int16_t> m(s.size());
    // The sum is taken in int, so two full-scale samples do not overflow before the halving.
    for (std::size_t i = 0; i < s.size(); ++i) m[i] = static_cast<std::int16_t>((s.left[i] + s.right[i]) / 2);
    return m;
}

}  // namespace

int peak_level(const std::vector<std::int16_t>& samples) {
    int peak = 0;
    for (auto v : samples) peak = std::max(peak, std::abs(static_cast<int>(v)));
    // Percent of full scale: a peak of 16384 gives 50.
    return peak * 100 / 32768;
}

std::vector<float> spectrum(const std::vector<std::int16_t>& samples, int size) {
    std::vector<std::complex<float>> a(static_cast<std::size_t>(size));
    // Uses the last `size` samples; when there are fewer, the front is padded with zeros.
    const int offset = static_cast<int>(samples.size()) - size;
    for (int i = 0; i < size; ++i) {
        const int at = offset + i;
        const float v = at >= 0 ? samples[at] / 32768.0f : 0.0f;
        const float window = 0.5f - 0.5f * std::cos(2 * std::numbers::pi_v<float> * i / (size - 1));
        a[i] = v * window;
    }
    fft(a);
    std::vector<float> out(static_cast<std::size_t>(size / 2));
    // The Hann window averages one half, so a full-scale sine centred on a bin comes out near 1.
    for (int i = 0; i < size / 2; ++i) out[i] = std::abs(a[i]) * 4 / size;
    return out;
}

void visualisation::resize(int width, int height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    // Resizing discards the field's contents.
    field_.assign(static_cast<std::size_t>(width_) * height_, 0);
}

void visualisation::clear() { std::fill(field_.begin(), field_.end(), 0); }

void visualisation::step(const look& l, const sound_block& sound) {
    if (field_.empty()) return;
    move(l);
    fade(l.fade);
    draw_sound(l, sound);
}

void visualisation::move(const look& l) {
    if (l.motion <= 0 || l.motion >= motion_count) return;
    // Pace is clamped to 0..100, so the speed runs from 0.5 to 4.5; pace 50 gives 2.5.
    const float speed = 0.5f + std::clamp(l.pace, 0, 100) / 25.0f;  // pixels a frame
    const float cx = width_ / 2.0f, cy = height_ / 2.0f;
    // The scale step that moves a point at distance cx from the centre by `speed` pixels.
    const float zoom = speed / std::max(cx, 1.0f);
    const float turn = speed / 200.0f;
    const float cos_turn = std::cos(turn), sin_turn = std::sin(turn);
    // Reading the old field while writing into scratch_ keeps each source pixel free of this
    // frame's changes.
    scratch_.resize(field_.size());
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            // Where the pixel's content comes from.
            float sx = static_cast<float>(x), sy = static_cast<float>(y);
            const float dx = x - cx, dy = y - cy;
            switch (l.motion) {
            case 1: sy = y + speed; break;
            case 2: sy = y - speed; break;
            case 3: sx = x + speed; break;
            case 4: sx = x - speed; break;
            // Sampling nearer the centre makes the content grow outward; case 6 samples farther
            // out and shrinks it.
            case 5: sx = cx + dx * (1 - zoom); sy = cy + dy * (1 - zoom); break;
            case 6: sx = cx + dx * (1 + zoom); sy = cy + dy * (1 + zoom); break;
            case 7: sx = cx + dx * (1 - zoom); break;
            case 9:
                sx = cx + dx * cos_turn - dy * sin_turn;
                sy = cy + dx * sin_turn + dy * cos_turn;
                break;
            case 10:
                sx = cx + (dx * cos_turn - dy * sin_turn) * (1 - zoom);
                sy = cy + (dx * sin_turn + dy * cos_turn) * (1 - zoom);
                break;
            default: break;
            }
            const int ix = static_cast<int>(std::lround(sx)), iy = static_cast<int>(std::lround(sy));
            // v stays 0 where the source lies outside the field, so darkness enters from the
            // edges.
            std::uint8_t v = 0;
            // Blur ignores the mapped source; n is at least 1 because the pixel itself is always
            // inside.
            if (l.motion == 8) {
                // Blur: the mean of the pixel and its four neighbours.
                int sum = 0, n = 0;
                for (auto [ox, oy] : {std::pair{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                    const int px = x + ox, py = y + oy;
                    if (px < 0 || py < 0 || px >= width_ || py >= height_) continue;
                    sum += level(px, py);
                    ++n;
                }
                v = static_cast<std::uint8_t>(sum / n);
            } else if (ix >= 0 && iy >= 0 && ix < width_ && iy < height_) {
                v = level(ix, iy);
            }
            scratch_[static_cast<std::size_t>(y) * width_ + x] = v;
        }
    }
    field_.swap(scratch_);
}

void visualisation::fade(int amount) {
    // 0 keeps the field, 100 takes a quarter of every level away each frame.
    const int keep = 256 - std::clamp(amount, 0, 100) * 64 / 100;
    if (keep >= 256) return;
    for (auto& v : field_) v = static_cast<std::uint8_t>(v * keep >> 8);
}

void visualisation::vertical(int x, int y0, int y1) {
    if (x < 0 || x >= width_) return;
    if (y0 > y1) std::swap(y0, y1);
    y0 = std::max(y0, 0);
    // After clipping, a segment wholly outside the field has y0 > y1 and draws nothing.
    y1 = std::min(y1, height_ - 1);
    for (int y = y0; y <= y1; ++y) field_[static_cast<std::size_t>(y) * width_ + x] = 255;
}

void visualisation::draw_sound(const look& l, const sound_block& sound) {
    // Style 1 draws the wave, 2 a spectrum line, 3 bars from the bottom and 4 bars around the
    // middle; 0 draws nothing.
    if (l.style <= 0 || l.style >= style_count || sound.size() == 0) return;
    auto draw = [&](const std::vector<std::int16_t>& samples, int top, int bottom) {
        if (l.style == 1) draw_wave(samples, top, bottom);
        else draw_spectrum(samples, l.style, top, bottom);
    };
    if (l.stereo) {
        // Stereo puts the left channel in the upper half and the right in the lower.
        draw(sound.left, 0, height_ / 2 - 1);
        draw(sound.right, height_ / 2, height_ - 1);
    } else {
        draw(mono(sound), 0, height_ - 1);
    }
}

void visualisation::draw_wave(const std::vector<std::int16_t>& samples, int top, int bottom) {
    const int middle = (top + bottom) / 2;
    const int half = std::max((bottom - top) / 2, 1);
    int last = middle;
    for (int x = 0; x < width_; ++x) {
        // Spreads the samples over the columns: 1024 samples on 320 columns put column 10 at
        // sample 32.
        const std::size_t at = static_cast<std::size_t>(x) * samples.size() / std::max(width_, 1);
        const int y = middle - samples[at] * half / 32768;
        // Joining to the previous column's y keeps steep changes unbroken.
        vertical(x, x == 0 ? y : last, y);
        last = y;
    }
}

void visualisation::draw_spectrum(const std::vector<std::int16_t>& samples, int style, int top, int bottom) {
    const auto bins = spectrum(samples, fft_size);
    const int span = bottom - top + 1;
    // Bars share out the bins logarithmically, lines take one bin a column.
    const int columns = style == 2 ? width_ : std::min(32, width_);
    int last = bottom;
    for (int c = 0; c < columns; ++c) {
        // Column c covers bins from bins^(c/columns) to bins^((c+1)/columns); with 256 bins and 32
        // columns the first column reads bin 1 only and the last reads bins 215 to 255, so bin 0
        // is never read.
        const double from = std::pow(bins.size(), double(c) / columns);
        const double to = std::pow(bins.size(), double(c + 1) / columns);
        float peak = 0;
        // Each column reads at least one bin, even where its range rounds to none.
        for (auto b = static_cast<std::size_t>(from); b < std::max<std::size_t>(static_cast<std::size_t>(to), static_cast<std::size_t>(from) + 1) && b < bins.size(); ++b)
            peak = std::max(peak, bins[b]);
        // Decibels from -60 to 0 over the height.
        const float db = 20 * std::log10(std::max(peak, 1e-6f));
        // A peak of 1 fills the span, and 0.001 or less gives no height.
        const int height = static_cast<int>(std::clamp((db + 60) / 60, 0.0f, 1.0f) * span);
        const int x0 = c * width_ / columns, x1 = (c + 1) * width_ / columns - 1;
        // The bar styles stop one column short, leaving a gap between bars; the line style fills
        // every column.
        for (int x = x0; x <= std::max(x0, x1 - (style == 2 ? 0 : 1)); ++x) {
            if (style == 2) {
                const int y = bottom - height;
                vertical(x, x == 0 ? y : last, y);
                last = y;
            } else if (style == 3) {
                vertical(x, bottom - height, bottom);
            } else {
                const int middle = (top + bottom) / 2;
                vertical(x, middle - height / 2, middle + height / 2);
            }
        }
    }
}

void visualisation::stamp(const picture& p) {
    if (p.empty() || field_.empty()) return;
    // Centred and clipped to the field; max means a picture only brightens it.
    const int ox = (width_ - p.width) / 2, oy = (height_ - p.height) / 2;
    for (int y = 0; y < p.height; ++y) {
        const int fy = oy + y;
        if (fy < 0 || fy >= height_) continue;
        for (int x = 0; x < p.width; ++x) {
            const int fx = ox + x;
            if (fx < 0 || fx >= width_) continue;
            auto& v = field_[static_cast<std::size_t>(fy) * width_ + fx];
            v = std::max(v, p.level(x, y));
        }
    }
}

void visualisation::compose(const palette& colors, const backdrop& under, std::vector<std::uint8_t>& out) const {
    // Pixels are written in blue, green, red byte order.
    const int stride = platform::row_bytes(width_);
    out.assign(static_cast<std::size_t>(stride) * height_, 0);
    // The background is read as rows laid out by the same padding rule at its own width.
    const int under_stride = platform::row_bytes(under.width);
    for (int y = 0; y < height_; ++y) {
        std::uint8_t* row = out.data() + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < width_; ++x) {
            const std::uint8_t v = level(x, y);
            const std::uint32_t c = colors[v];
            std::uint8_t* px = row + 3 * x;
            px[0] = static_cast<std::uint8_t>(c), px[1] = static_cast<std::uint8_t>(c >> 8),
            px[2] = static_cast<std::uint8_t>(c >> 16);
            if (!under.pixels || x >= under.width || y >= under.height) continue;
            // Over a background the visualisation covers as much as its level, scaled by the
            // blend map where there is one.
            int cover = v;
            if (under.blend && x < under.blend->width && y < under.blend->height)
                cover = cover * under.blend->level(x, y) / 255;
            const std::uint8_t* bg = under.pixels + static_cast<std::size_t>(y) * under_stride + 3 * x;
            // Cover 0 leaves the background and 255 gives the palette colour; 128 lands about
            // halfway.
            for (int k = 0; k < 3; ++k) px[k] = static_cast<std::uint8_t>(bg[k] + (px[k] - bg[k]) * cover / 255);
        }
    }
}

}  // namespace animation

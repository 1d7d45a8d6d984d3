/*
 * Keeps 24-bit surfaces that either own a fresh zeroed block or, after load, share an image-cache
 * record's block; release drops the pixels and names the surface to the cache. Copies, tiles and
 * blends clip their target with clip_block and walk rows through row(), whose stride includes
 * padding. grow_and_tile refills an unshared block of unchanged size in place, and tile_rows
 * aligns tiled rows to the top or bottom edge.
 */
#include "gfx/bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "gfx/clip.h"
#include "gfx/image_cache.h"
#include "platform/pixel_memory.h"

namespace orvix {

namespace {

using byte = std::uint8_t;

// Blend of one channel: weight a (0..256) for s, 256 - a for d.
inline byte mix(unsigned s, unsigned d, unsigned a) { return static_cast<byte>((s * a + d * (256 - a)) >> 8); }

// Shorter numbers are left-padded and longer ones kept whole: ("ani", '0', 3, "bmp", 7) gives
// "ani007.bmp".
std::string frame_name(const std::string& name, char fill, int digits, const std::string& extension,
                       int number) {
    std::string n = std::to_string(number);
    if (static_cast<int>(n.size()) < digits) n.insert(0, digits - n.size(), fill);
    return name + n + "." + extension;
}

}  // namespace

std::shared_ptr<std::uint8_t[]> zeroed_pixels(std::size_t bytes) { return platform::zeroed_block(bytes); }

bitmap::~bitmap() { release(); }

// Old pixels go first; a side below 1 leaves the surface empty, a negative height is taken as
// positive, and the context is made after the block it views.
void bitmap::allocate(int width, int height, bool with_dc) {
    release();
    height = std::abs(height);
    owns_ = true;
    if (width < 1 || height < 1) return;
    width_ = width;
    height_ = height;
    std::size_t bytes = static_cast<std::size_t>(platform::row_bytes(width)) * height;
    size_ = static_cast<std::uint32_t>(bytes);
    block_ = zeroed_pixels(bytes);
    pixels_ = block_.get();
    if (with_dc) dc_ = std::make_unique<device_context>(device_context{view()});
}

void bitmap::create(int width, int height) { allocate(width, height, false); }

void bitmap::swap(bitmap& other) noexcept {
    std::swap(dc_, other.dc_);
    std::swap(block_, other.block_);
    std::swap(pixels_, other.pixels_);
    std::swap(width_, other.width_);
    std::swap(height_, other.height_);
    std::swap(size_, other.size_);
    std::swap(owns_, other.owns_);
    std::swap(name_, other.name_);
    std::swap(bottom_anchored, other.bottom_anchored);
}

void bitmap::create_dib(int width, int height) { allocate(width, height, true); }

void bitmap::release() {
    dc_.reset();
    block_.reset();
    pixels_ = nullptr;
    width_ = height_ = 0;
    size_ = 0;
    bitmap_cache::release(name_);
}

// An unknown name leaves the surface empty; otherwise the record's block is shared and owns_ is
// false.
void bitmap::load(const std::string& name) {
    release();
    auto record = bitmap_cache::get(name);
    if (!record) return;
    block_ = record->pixels;
    pixels_ = block_.get();
    width_ = record->width;
    height_ = record->height;
    size_ = record->size;
    name_ = name;
    owns_ = false;
}

// The first frame fixes the size: 20-row frames and count 3 give 60 rows, with the second frame at
// row 20. A frame that fails to load leaves its slice black; a missing first frame returns 0.
int bitmap::load_sequence(const std::string& name, char fill, int digits, const std::string& extension,
                          int first, int count) {
    bitmap work;
    work.load(frame_name(name, fill, digits, extension, first));
    const int w = work.width(), h = work.height();
    create(w, h * count);
    int i = 0;
    do {
        paste(work, 0, i * h);
        work.release();
        if (++i < count) work.load(frame_name(name, fill, digits, extension, first + i));
    } while (i < count);
    return h;
}

void bitmap::fill(byte r, byte g, byte b) {
    // Grey is one memset over all bytes, padding included; other colours are written per pixel in
    // blue, green, red order.
    if (r == g && g == b) {
        if (pixels_) std::memset(pixels_, r, size_);
        return;
    }
    for (int y = 0; y < height_; ++y) {
        byte* p = row(y);
        for (int x = 0; x < width_; ++x, p += 3) {
            p[0] = b;
            p[1] = g;
            p[2] = r;
        }
    }
}

void bitmap::copy_from(const bitmap& source) { copy_rect(source, 0, 0, source.width(), source.height(), 0, 0); }

void bitmap::paste(const bitmap& source, int x, int y) {
    copy_rect(source, x, y, source.width(), source.height(), 0, 0);
}

void bitmap::copy_rect(const bitmap& source, int x, int y, int w, int h, int sx, int sy) {
    const platform::rect to = clip_block(x, y, w, h, width_, height_);
    const platform::rect from = clip_block(sx, sy, w, h, source.width(), source.height());
    if (to.empty() || from.empty()) return;
    // The smaller of the two clipped sizes is copied; memmove keeps an overlapping copy within one
    // surface correct.
    const int cw = std::min(to.width(), from.width()), ch = std::min(to.height(), from.height());
    for (int r = 0; r < ch; ++r)
        std::memmove(row(y + r) + 3 * x, source.row(sy + r) + 3 * sx, 3 * static_cast<std::size_t>(cw));
}

void bitmap::tile_rect(const bitmap& source, int x, int y, int w, int h) {
    if (source.empty()) return;
    const platform::rect to = clip_block(x, y, w, h, width_, height_);
    if (to.empty()) return;
    const int sw = source.width();
    for (int ty = to.top; ty < to.bottom; ++ty) {
        const byte* src = source.row(ty % source.height());
        byte* dst = row(ty);
        for (int tx = to.left; tx < to.right;) {
            // The pattern is anchored at the origin, so areas tiled from one source meet without a
            // seam: with a 16-wide source, tx 20 starts at column 4 and copies 12 pixels.
            const int sx = tx % sw;
            const int n = std::min(sw - sx, to.right - tx);
            std::memcpy(dst + 3 * tx, src + 3 * sx, 3 * static_cast<std::size_t>(n));
            tx += n;
        }
    }
}

void bitmap::refill_from(const bitmap& source) {
    if (source.size() == 0) return;
    grow_and_tile(0, 0, source);
}

void bitmap::grow_and_tile(int dx, int dy, const bitmap& source) {
    // A surface that keeps its size and shares its pixels with nothing is refilled in place: a
    // new block would cost its pages again.
    const bool in_place = dx == 0 && dy == 0 && !source.empty() && owns_ && name_.empty() && block_ &&
                          block_.use_count() == 1;
    // Otherwise a fresh black block of the new size replaces it, keeping a context if there was
    // one.
    if (!in_place) allocate(width_ + dx, height_ + dy, has_dc());
    if (empty() || source.empty()) return;
    // Equal size means equal stride, so one memcpy copies everything, padding included.
    if (source.width() == width_ && source.height() == height_) {
        std::memcpy(pixels_, source.pixels(), size_);
        return;
    }
    tile_rows(source);
    // tile_rows writes only the used bytes; a reused block may keep old padding bytes (fill's
    // memset writes them), so they are cleared.
    if (!in_place) return;
    const std::size_t used = 3 * static_cast<std::size_t>(width_), padding = stride() - used;
    if (padding)
        for (int r = 0; r < height_; ++r) std::memset(row(r) + used, 0, padding);
}

// Every row from its left end with whole source rows, the last one cut; rows matched from
// the top, or from the bottom when bottom_anchored.
void bitmap::tile_rows(const bitmap& source) {
    const int sh = source.height();
    for (int r = 0; r < height_; ++r) {
        const int k = height_ - 1 - r;
        // For height 5 and a 3-row source, bottom anchoring reads source rows 1, 2, 0, 1, 2 and
        // top anchoring 0, 1, 2, 0, 1.
        const int sr = bottom_anchored ? sh - 1 - (k % sh) : r % sh;
        const byte* src = source.row(sr);
        byte* dst = row(r);
        for (int x = 0; x < width_; x += source.width()) {
            const int n = std::min(source.width(), width_ - x);
            std::memcpy(dst + 3 * x, src, 3 * static_cast<std::size_t>(n));
        }
    }
}

void bitmap::blend_masked(const bitmap& source, const bitmap& mask, int x, int y) {
    const platform::rect to = clip_block(x, y, std::min(source.width(), mask.width()),
                                         std::min(source.height(), mask.height()), width_, height_);
    if (to.empty()) return;
    // Source and mask are read from their own top-left corners; mask 255 over s 200 and d 0 gives
    // 199.
    for (int r = 0; r < to.height(); ++r) {
        const byte* s = source.row(r);
        const byte* m = mask.row(r);
        byte* d = row(y + r) + 3 * x;
        for (int i = 0; i < 3 * to.width(); ++i) d[i] = mix(s[i], d[i], m[i]);
    }
}

void bitmap::blend_alpha(const bitmap& source, int alpha, int x, int y) {
    // Alpha 256 acts as 0 and leaves the destination as it was; 128 over s 200 and d 100 gives
    // 150.
    const unsigned a = static_cast<unsigned>(alpha) & 255;
    const platform::rect to = clip_block(x, y, source.width(), source.height(), width_, height_);
    if (to.empty()) return;
    for (int r = 0; r < to.height(); ++r) {
        const byte* s = source.row(r);
        byte* d = row(y + r) + 3 * x;
        for (int i = 0; i < 3 * to.width(); ++i) d[i] = mix(s[i], d[i], a);
    }
}

// Clipped like every other operation, so a rectangle reaching past the edge can't write
// outside the pixels.
void bitmap::scale_channels(int x, int y, int w, int h, float fr, float fg, float fb) {
    const platform::rect area = clip_block(x, y, w, h, width_, height_);
    // Factors follow byte order, and i % 3 picks the channel because each row starts on a pixel.
    const float factor[3] = {fb, fg, fr};
    for (int r = area.top; r < area.bottom; ++r) {
        byte* p = row(r) + 3 * area.left;
        for (int i = 0; i < 3 * area.width(); ++i) {
            const float v = std::trunc(p[i] * factor[i % 3]);
            // 200 times 1.5 clamps to 255; a negative factor gives 0.
            p[i] = v > 255.0f ? 255 : v < 0.0f ? 0 : static_cast<byte>(v);
        }
    }
}

void bitmap::flip_rows(bitmap_data& record) {
    const std::size_t stride = platform::row_bytes(record.width);
    byte* p = record.pixels.get();
    // Row i swaps with row height - 1 - i in place, turning bottom-up order into top-down and
    // back; an odd height's middle row stays.
    for (int i = 0; i < record.height / 2; ++i)
        std::swap_ranges(p + i * stride, p + (i + 1) * stride, p + (record.height - 1 - i) * stride);
}

}  // namespace orvix

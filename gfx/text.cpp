// The text functions of the graphics context: small fonts drawn plainly, larger ones at four
// times their size and reduced through the coverage table.
#include <algorithm>

#include "gfx/font.h"
#include "gfx/gc.h"

namespace orvix {

namespace {

int round_up4(int v) { return (v + 3) & ~3; }

struct text_box {
    int scale = 1;
    int result = 0;  // the text's width in target pixels
    int w = 0, h = 0;
};

// The text's coverage, one byte a pixel: a third of what white on black pixels would take.
struct coverage_plane {
    std::shared_ptr<std::uint8_t[]> bytes;
    int width = 0, height = 0;

    bool empty() const { return !bytes; }
    platform::pixel_view view() const { return {bytes.get(), width, height, width}; }
};

// The working copy at the rendering scale, its measure, the box, and the text's coverage
// drawn into a plane of the box's size. A caller that cuts the result at max_height rows
// (not -1) gets no taller box: a centred box is as tall as it is wide.
text_box render_text(coverage_plane& work, const font& f, const std::string& text, int max_width, int max_height,
                     bool supersample) {
    text_box box;
    box.scale = supersample ? 4 : 1;
    font copy(f);
    copy.height *= box.scale;
    copy.create();
    int w = 0, h = 0;
    copy.measure(text, w, h);
    box.result = box.scale == 4 ? (w + 3) / 4 : w;
    // -1 is "no limit": the whole text.
    const int limit = max_width == -1 ? w : box.scale * max_width;
    if (text_center) {
        if (w > limit) text_center = false;
        w = h = limit;
    } else {
        w = round_up4(std::min(w, limit));
        h = round_up4(h);
    }
    if (max_width != -1 && max_height != -1) h = std::min(h, box.scale * std::max(0, max_height));
    box.w = w;
    box.h = h;
    if ((max_width != -1 && max_width < 1) || w < 1 || h < 1) return box;
    work.bytes = zeroed_pixels(static_cast<std::size_t>(w) * h);  // no coverage anywhere yet
    work.width = w;
    work.height = h;
    draw_text_coverage(copy, work.view(), text, w, h);
    return box;
}

// The rendered text blended, in the text colour, over what `under` holds at (x, y).
void blend_text(const gc& g, bitmap& compose, const bitmap& under, int x, int y, const coverage_plane& work,
                const text_box& box) {
    compose.create(box.w / box.scale, box.h / box.scale);
    compose.copy_rect(under, 0, 0, compose.width(), compose.height(), x, y);
    if (box.scale == 4)
        g.compose_supersampled(compose, work.view());
    else
        g.compose_plain(compose, work.view());
}

}  // namespace

int gc::draw_text(bitmap& target, int x, int y, const font& f, const std::string& text, int max_width,
                  int max_height) {
    const bool supersample = f.height >= 13 && !text_no_antialiasing;
    coverage_plane work;
    bitmap compose;
    const text_box box = render_text(work, f, text, max_width, max_height, supersample);
    if (work.empty()) return box.result;
    blend_text(*this, compose, target, x, y, work, box);
    if (max_width == -1 || max_height == -1)
        target.paste(compose, x, y);
    else
        target.copy_rect(compose, x, y, max_width, max_height, 0, 0);
    return box.result;
}

// The text is blended over what the back buffer holds, in the text colour on both paths.
int gc::draw_text_direct(int x, int y, const font& f, const std::string& text, int max_width, int max_height) {
    coverage_plane work;
    bitmap compose;
    const text_box box = render_text(work, f, text, max_width, max_height, f.height >= 10);
    if (work.empty()) return box.result;
    blend_text(*this, compose, back_buffer, x, y, work, box);
    if (max_width != -1 && max_height != -1)
        paste_part(compose, x, y, max_width, max_height);
    else
        paste(compose, x, y);
    return box.result;
}

int drawn_text_width(const font& f, const std::string& text) {
    if (text.empty()) return 0;
    font copy(f);
    const bool supersample = f.height >= 13 && !text_no_antialiasing;
    if (supersample) copy.height *= 4;
    copy.create();
    int w = 0, h = 0;
    copy.measure(text, w, h);
    return supersample ? (w + 3) / 4 : w;
}

int gc::text_line_height(const font& f) {
    font copy(f);
    const bool enlarged = copy.height >= 4;
    if (enlarged) copy.height *= 4;
    copy.create();
    int w = 0, h = 0;
    copy.measure("Testing", w, h);
    h = round_up4(h);
    return enlarged ? h / 4 : h;
}

void gc::compose_supersampled(bitmap& surface, const platform::pixel_view& coverage) const {
    const int w = std::min(surface.width(), coverage.width / 4), h = std::min(surface.height(), coverage.height / 4);
    const unsigned text[3] = {text_blue, text_green, text_red};
    for (int y = 0; y < h; ++y) {
        std::uint8_t* p = surface.row(y);
        for (int x = 0; x < w; ++x, p += 3) {
            unsigned sum = 0;
            for (int r = 0; r < 4; ++r) {
                const std::uint8_t* m = coverage.data + static_cast<std::size_t>(4 * y + r) * coverage.stride + 4 * x;
                sum += m[0] + m[1] + m[2] + m[3];
            }
            const unsigned a = coverage_table[sum >> 4];
            for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>((text[c] * a + p[c] * (256 - a)) >> 8);
        }
    }
}

void gc::compose_plain(bitmap& surface, const platform::pixel_view& coverage) const {
    const int w = std::min(surface.width(), coverage.width), h = std::min(surface.height(), coverage.height);
    const std::uint8_t text[3] = {text_blue, text_green, text_red};
    for (int y = 0; y < h; ++y) {
        std::uint8_t* p = surface.row(y);
        const std::uint8_t* m = coverage.data + static_cast<std::size_t>(y) * coverage.stride;
        for (int x = 0; x < w; ++x, p += 3, ++m) {
            const unsigned c = *m;
            if (c >= 101) {
                p[0] = text[0], p[1] = text[1], p[2] = text[2];
            } else {
                for (int k = 0; k < 3; ++k) p[k] = static_cast<std::uint8_t>((text[k] * c + p[k] * (256 - c)) >> 8);
            }
        }
    }
}

}  // namespace orvix

#include "gfx/font.h"

#include <cmath>
#include <map>
#include <numbers>
#include <tuple>
#include <utility>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include "gfx/font_face.h"
#include "gfx/font_match.h"
#include "platform/text_encoding.h"

namespace orvix {

struct font_face::library_face {
    FT_Face face = nullptr;
};

namespace {

FT_Library library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        FT_Init_FreeType(&l);
        return l;
    }();
    return lib;
}

int ceil_pixels(FT_Pos v) { return static_cast<int>((v + 63) >> 6); }

// Tenths of a degree folded into 0 to 3599.
int normal_escapement(int tenths) { return (tenths % 3600 + 3600) % 3600; }

void close_face(font_face::library_face* f) {
    if (f->face) FT_Done_Face(f->face);
    delete f;
}

// The size of the face at the font's height: the cell height when positive, the character
// height when negative; or, with `em` (26.6 pixels), that em size.
void size_face(FT_Face ft, int h, FT_Long em) {
    FT_Size_RequestRec request{h > 0 && em == 0 ? FT_SIZE_REQUEST_TYPE_REAL_DIM : FT_SIZE_REQUEST_TYPE_NOMINAL, 0,
                               em != 0 ? em : static_cast<FT_Long>(h > 0 ? h : -h) * 64, 0, 0};
    FT_Request_Size(ft, &request);
}

// The em of a sized face in 26.6 pixels.
FT_Long em_of(FT_Face ft) {
    if (ft->units_per_EM == 0) return ft->size->metrics.y_ppem * 64L;
    return FT_MulFix(ft->units_per_EM, ft->size->metrics.y_scale);
}

std::shared_ptr<font_face> load_face(const face_file& file, const font& f, FT_Long em = 0) {
    auto result = std::make_shared<font_face>();
    FT_Face ft = nullptr;
    if (file.path.empty() || FT_New_Face(library(), file.path.c_str(), file.index, &ft) != 0) return result;
    result->ft = {new font_face::library_face{ft}, close_face};
    const int h = f.height == 0 ? 12 : f.height;
    size_face(ft, h, em);
    const FT_Size_Metrics& m = ft->size->metrics;
    result->ascent = ceil_pixels(m.ascender);
    result->line_height = h > 0 ? h : result->ascent + ceil_pixels(-m.descender);
    result->underline = f.underline != 0;
    result->underline_top = std::max(1, static_cast<int>(-FT_MulFix(ft->underline_position, m.y_scale) >> 6));
    result->underline_thickness = std::max(1, static_cast<int>(FT_MulFix(ft->underline_thickness, m.y_scale) >> 6));
    result->embolden = file.embolden || (f.weight >= 600 && !(ft->style_flags & FT_STYLE_FLAG_BOLD));
    result->escapement = normal_escapement(f.escapement);
    if (result->escapement != 0) {
        const double a = result->escapement * std::numbers::pi / 1800.0;
        auto fixed = [](double v) { return static_cast<FT_Fixed>(std::lround(v * 65536.0)); };
        FT_Matrix turn{fixed(std::cos(a)), fixed(-std::sin(a)), fixed(std::sin(a)), fixed(std::cos(a))};
        FT_Set_Transform(ft, &turn, nullptr);
    }
    return result;
}

}  // namespace

// The fallback faces are loaded when first needed, in the order of the font's list, at the
// em size of the face they stand in for: their glyphs sit on its baseline at its size.
struct font_face::fallback_faces {
    font request;
    FT_Long em = 0;
    std::shared_ptr<fallback_files> files;
    std::vector<std::shared_ptr<const font_face>> loaded;  // files->files[i] at this size

    const font_face* find(char32_t code) {
        for (std::size_t i = 0;; ++i) {
            if (i == files->files.size() && !add_fallback_file(*files, code)) return nullptr;
            if (i == loaded.size()) loaded.push_back(load_face(files->files[i], request, em));
            const font_face& other = *loaded[i];
            if (other.ft && FT_Get_Char_Index(other.ft->face, code) != 0) return &other;
        }
    }
};

namespace {

void close_fallback(font_face::fallback_faces* f) { delete f; }

// Sized faces by file, size and style: a text call's working copy finds the glyphs that
// earlier calls rendered.
std::shared_ptr<const font_face> open_face(const font& f) {
    using key = std::tuple<std::string, int, int, int, bool, int>;
    static auto* faces = new std::map<key, std::shared_ptr<const font_face>>;
    const face_file file = resolve_face(f.face, f.weight, f.italic != 0);
    key k{file.path, file.index, f.height, f.weight, f.underline != 0, normal_escapement(f.escapement)};
    if (auto it = faces->find(k); it != faces->end()) return it->second;
    if (faces->size() >= 64) faces->clear();
    auto face = load_face(file, f);
    if (face->ft)
        face->fallback = {new font_face::fallback_faces{
                              font(f), em_of(face->ft->face), fallback_files_of(f.face, f.weight, f.italic != 0), {}},
                          close_fallback};
    return (*faces)[k] = std::move(face);
}

// The text in lines, split at CR LF, LF or CR.
std::vector<std::u32string> text_lines(const std::string& text) {
    std::vector<std::u32string> lines;
    if (text.empty()) return lines;
    const std::u32string codes = decode_text(text);
    lines.emplace_back();
    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (codes[i] == U'\r' || codes[i] == U'\n') {
            if (codes[i] == U'\r' && i + 1 < codes.size() && codes[i + 1] == U'\n') ++i;
            lines.emplace_back();
        } else {
            lines.back().push_back(codes[i]);
        }
    }
    return lines;
}

int line_width(const font_face& face, const std::u32string& line) {
    int w = 0;
    for (char32_t c : line) w += face.get(c).advance;
    return w;
}

// A block of text turned counter-clockwise by the face's escapement: a point of the block
// (x along its lines, y down across them) to a point of the surface, placed so that the
// turned block's bounding box starts at (0, 0).
class rotation {
public:
    rotation(int escapement, int block_width, int block_height) {
        const double a = escapement * std::numbers::pi / 1800.0;
        c_ = std::cos(a);
        s_ = std::sin(a);
        double min_x = 0, max_x = 0, min_y = 0, max_y = 0;
        for (const auto& [bx, by] : {std::pair{block_width, 0}, std::pair{0, block_height},
                                     std::pair{block_width, block_height}}) {
            min_x = std::min(min_x, turned_x(bx, by)), max_x = std::max(max_x, turned_x(bx, by));
            min_y = std::min(min_y, turned_y(bx, by)), max_y = std::max(max_y, turned_y(bx, by));
        }
        ox_ = -min_x;
        oy_ = -min_y;
        // A hair's breadth of rounding must not add a pixel.
        width = static_cast<int>(std::ceil(max_x - min_x - 1e-6));
        height = static_cast<int>(std::ceil(max_y - min_y - 1e-6));
    }
    double x(double bx, double by) const { return ox_ + turned_x(bx, by); }
    double y(double bx, double by) const { return oy_ + turned_y(bx, by); }
    // The point of the block at the centre of a surface pixel.
    void back(int px, int py, double& bx, double& by) const {
        const double dx = px + 0.5 - ox_, dy = py + 0.5 - oy_;
        bx = dx * c_ - dy * s_;
        by = dx * s_ + dy * c_;
    }

    int width = 0, height = 0;

private:
    double turned_x(double bx, double by) const { return bx * c_ + by * s_; }
    double turned_y(double bx, double by) const { return by * c_ - bx * s_; }

    double c_ = 1, s_ = 0, ox_ = 0, oy_ = 0;
};

// Lays the coverage of one glyph into the coverage plane, keeping the higher value.
void put_glyph(const platform::pixel_view& v, const glyph& g, int x0, int y0, int w, int h) {
    const int right = std::min(w, v.width), bottom = std::min(h, v.height);
    const int c0 = std::max(0, -x0), c1 = std::min(g.width, right - x0);
    const int r0 = std::max(0, -y0), r1 = std::min(g.rows, bottom - y0);
    for (int r = r0; r < r1; ++r) {
        std::uint8_t* p = v.data + static_cast<std::size_t>(y0 + r) * v.stride + x0 + c0;
        const std::uint8_t* cov = g.coverage.data() + static_cast<std::size_t>(r) * g.width;
        for (int c = c0; c < c1; ++c, ++p) *p = std::max(*p, cov[c]);
    }
}

// A turned underline: every pixel whose centre lies on the bar of the block
// [x0, x0 + length) x [y0, y0 + thickness), the block moved right by `shift`.
void put_turned_bar(const platform::pixel_view& v, const rotation& r, int shift, double x0, double y0, int length,
                    int thickness, int w, int h) {
    const int right = std::min(w, v.width), bottom = std::min(h, v.height);
    for (int py = 0; py < bottom; ++py) {
        std::uint8_t* p = v.data + static_cast<std::size_t>(py) * v.stride;
        for (int px = 0; px < right; ++px, ++p) {
            double bx = 0, by = 0;
            r.back(px - shift, py, bx, by);
            if (bx >= x0 && bx < x0 + length && by >= y0 && by < y0 + thickness) *p = 255;
        }
    }
}

// The lines along the face's escapement, the turned block at the top left of the surface
// (centred across it with text_center, each line centred in the block).
void draw_turned_lines(const platform::pixel_view& v, const font_face& f, const std::vector<std::u32string>& lines, int w,
                       int h) {
    int widest = 0;
    for (const auto& line : lines) widest = std::max(widest, line_width(f, line));
    const rotation r(f.escapement, widest, static_cast<int>(lines.size()) * f.line_height);
    const int shift = text_center ? (w - r.width) / 2 : 0;
    int baseline = f.ascent;
    for (const auto& line : lines) {
        const int lw = line_width(f, line);
        const int start = text_center ? (widest - lw) / 2 : 0;
        if (f.underline) put_turned_bar(v, r, shift, start, baseline + f.underline_top, lw, f.underline_thickness, w, h);
        long pen_x = std::lround((r.x(start, baseline) + shift) * 64), pen_y = std::lround(r.y(start, baseline) * 64);
        for (char32_t c : line) {
            const glyph& g = f.get(c);
            put_glyph(v, g, static_cast<int>((pen_x + 32) >> 6) + g.left, static_cast<int>((pen_y + 32) >> 6) - g.top, w,
                      h);
            pen_x += g.pen_x;
            pen_y -= g.pen_y;
        }
        baseline += f.line_height;
    }
}

const font_face& face_of(const font& f, std::shared_ptr<const font_face>& keep) {
    if (f.handle) return *f.handle;
    keep = open_face(f);
    return *keep;
}

void draw_lines(const platform::pixel_view& t, const font_face& f, const std::string& text, int w, int h) {
    if (f.escapement != 0) return draw_turned_lines(t, f, text_lines(text), w, h);
    int baseline = f.ascent;
    for (const auto& line : text_lines(text)) {
        const int lw = line_width(f, line);
        int pen = text_center ? (w - lw) / 2 : 0;
        if (f.underline) {
            glyph bar;
            bar.width = lw;
            bar.rows = f.underline_thickness;
            bar.coverage.assign(static_cast<std::size_t>(bar.width) * bar.rows, 255);
            put_glyph(t, bar, pen, baseline + f.underline_top, w, h);
        }
        for (char32_t c : line) {
            const glyph& g = f.get(c);
            put_glyph(t, g, pen + g.left, baseline - g.top, w, h);
            pen += g.advance;
        }
        baseline += f.line_height;
    }
}

}  // namespace

namespace {

// Renders the character from the face into the glyph; an empty glyph when it cannot.
void render_glyph(const font_face& from, char32_t code, glyph& g) {
    FT_Face f = from.ft->face;
    if (FT_Load_Char(f, code, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL) != 0) return;
    if (from.embolden) FT_GlyphSlot_Embolden(f->glyph);
    if (FT_Render_Glyph(f->glyph, FT_RENDER_MODE_NORMAL) != 0) return;
    const FT_Bitmap& b = f->glyph->bitmap;
    g.left = f->glyph->bitmap_left;
    g.top = f->glyph->bitmap_top;
    g.width = static_cast<int>(b.width);
    g.rows = static_cast<int>(b.rows);
    if (from.escapement == 0) {
        g.advance = static_cast<int>((f->glyph->advance.x + 32) >> 6);
        g.pen_x = static_cast<long>(g.advance) * 64;
    } else {
        // The metrics stay unturned; the advance is turned with the glyph.
        g.advance = static_cast<int>((f->glyph->metrics.horiAdvance + 32) >> 6);
        g.pen_x = f->glyph->advance.x;
        g.pen_y = f->glyph->advance.y;
    }
    g.coverage.resize(static_cast<std::size_t>(g.width) * g.rows);
    for (int r = 0; r < g.rows; ++r)
        for (int c = 0; c < g.width; ++c) g.coverage[r * g.width + c] = b.buffer[r * b.pitch + c];
}

}  // namespace

const glyph& font_face::get(char32_t code) const {
    if (auto it = glyphs.find(code); it != glyphs.end()) return it->second;
    if (glyphs.size() > 4096) glyphs.clear();
    glyph& g = glyphs[code];
    if (!ft || code < 0x20 || code == 0x7F || (code >= 0x80 && code < 0xA0)) return g;
    const font_face* from = this;
    if (FT_Get_Char_Index(ft->face, code) == 0 && fallback)
        if (const font_face* other = fallback->find(code)) from = other;
    render_glyph(*from, code, g);
    return g;
}

std::u32string decode_text(const std::string& text) { return platform::decode_text(text); }

font::font(const font& other)
    : face(other.face), italic(other.italic), underline(other.underline), height(other.height),
      escapement(other.escapement), weight(other.weight) {}

font& font::operator=(const font& other) {
    if (this != &other) {
        face = other.face;
        italic = other.italic;
        underline = other.underline;
        height = other.height;
        escapement = other.escapement;
        weight = other.weight;
        handle.reset();
    }
    return *this;
}

void font::create() {
    if (face == "Tahoma") weight = 700;
    handle = open_face(*this);
}

void font::measure(const std::string& text, int& width, int& height) const {
    std::shared_ptr<const font_face> keep;
    const font_face& f = face_of(*this, keep);
    const auto lines = text_lines(text);
    width = 0;
    for (const auto& line : lines) width = std::max(width, line_width(f, line));
    height = static_cast<int>(lines.size()) * f.line_height;
    // A turned text measures as the box around it.
    if (f.escapement != 0 && !lines.empty()) {
        const rotation r(f.escapement, width, height);
        width = r.width;
        height = r.height;
    }
}

void draw_text_coverage(const font& f, const platform::pixel_view& plane, const std::string& text, int w, int h) {
    if (!plane.data) return;
    std::shared_ptr<const font_face> keep;
    draw_lines(plane, face_of(f, keep), text, w, h);
}

}  // namespace orvix

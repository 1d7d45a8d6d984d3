#pragma once
// A font handle: one sized face with its rendered glyphs. Internal to the text renderer;
// FreeType types stay in font.cpp.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace orvix {

struct glyph {
    int left = 0;     // from the pen position to the first column
    int top = 0;      // from the baseline up to the first row
    int width = 0;
    int rows = 0;
    int advance = 0;  // whole pixels
    std::vector<std::uint8_t> coverage;
};

struct font_face {
    struct library_face;  // the FreeType face, owned
    std::unique_ptr<library_face, void (*)(library_face*)> ft{nullptr, nullptr};
    int ascent = 0;
    int line_height = 0;
    bool underline = false;
    int underline_top = 0;  // from the baseline down
    int underline_thickness = 1;
    bool embolden = false;
    mutable std::unordered_map<char32_t, glyph> glyphs;

    const glyph& get(char32_t code) const;
};

}  // namespace orvix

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
    int advance = 0;  // whole pixels along the line
    // The pen's move on the surface in 64ths of a pixel, y upwards; only a rotated face's
    // differs from (advance, 0).
    long pen_x = 0, pen_y = 0;
    std::vector<std::uint8_t> coverage;
};

struct font_face {
    struct library_face;  // the FreeType face, owned
    std::unique_ptr<library_face, void (*)(library_face*)> ft{nullptr, nullptr};
    // Faces of other files, at this face's size, for the characters it lacks.
    struct fallback_faces;
    std::unique_ptr<fallback_faces, void (*)(fallback_faces*)> fallback{nullptr, nullptr};
    int ascent = 0;
    int line_height = 0;
    bool underline = false;
    int underline_top = 0;  // from the baseline down
    int underline_thickness = 1;
    bool embolden = false;
    int escapement = 0;  // tenths of a degree counter-clockwise, 0 to 3599; glyphs come rotated
    mutable std::unordered_map<char32_t, glyph> glyphs;

    // The character's glyph from this face or, when it lacks it, from the first installed face
    // that has it (this face's .notdef box when none has).
    const glyph& get(char32_t code) const;
};

}  // namespace orvix

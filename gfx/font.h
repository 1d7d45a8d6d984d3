#pragma once
// Fonts and the text drawing step. Texts are 8-bit bytes: a text that is valid UTF-8 is
// shown as UTF-8, any other as Windows-1252. Faces are found through fontconfig ("Arial"
// and "Tahoma" resolve to installed faces; "Tahoma.ttf" in the working folder is used for
// "Tahoma" when present). A character the face lacks is drawn, and measured, from the closest
// installed face that has it. Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "gfx/bitmap.h"

namespace orvix {

// One-shot switches of the next text drawn: set, draw, clear.
inline bool text_center = false;           // centred horizontally in its box
inline bool text_no_antialiasing = false;  // gc::draw_text draws plainly at any height

class font {
public:
    font() = default;
    // A working copy: the fields without the handle or the owner.
    font(const font& other);
    font& operator=(const font& other);
    ~font() = default;

    void set_italic(std::uint8_t value) { italic = value; }
    // Makes the handle from the fields (the face "Tahoma" gets weight 700).
    void create();
    // The size of the text's drawing rectangle: widest line x number of lines.
    void measure(const std::string& text, int& width, int& height) const;
    void release() { handle.reset(); }

    std::string face = "Arial";
    std::uint8_t italic = 0;
    std::uint8_t underline = 0;
    int height = 10;      // cell height in pixels; a negative value is the character height
    int escapement = 0;   // tenths of a degree counter-clockwise; a turned text measures as its box
    int weight = 400;
    std::shared_ptr<const font_face> handle;
};

// Draws the text's coverage, one byte a pixel (`plane.stride` bytes a row), in the font's face,
// starting at the top, left-aligned or (text_center) centred horizontally, cut at w x h.
void draw_text_coverage(const font& f, const platform::pixel_view& plane, const std::string& text, int w, int h);

// The width gc::draw_text gives the text (larger fonts are drawn at four times their size).
int drawn_text_width(const font& f, const std::string& text);

// Reads the font configuration and the list of installed faces, most of what the first
// font costs; callable once from any thread, so a start can do it beside other work.
void prepare_fonts();

// Makes the faces of a font file known by their family names (start-up's "Tahoma.ttf").
bool add_font_resource(const std::string& file);
void remove_font_resource(const std::string& file);

// The text as code points: UTF-8 when it is valid UTF-8, else Windows-1252.
std::u32string decode_text(const std::string& text);

}  // namespace orvix

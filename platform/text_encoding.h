#pragma once
// Texts are 8-bit bytes throughout the program. Where they meet the desktop (glyphs, window
// titles) a text that is valid UTF-8 (as Linux file names usually are) is taken as UTF-8, any
// other as Windows-1252.
#include <string>

namespace platform {

// Whether the bytes are valid UTF-8.
bool is_utf8(const std::string& text);
// The text as code points; the five bytes that Windows-1252 leaves unassigned give 0.
std::u32string decode_text(const std::string& text);
// The same text in UTF-8 (unassigned bytes left out).
std::string utf8_text(const std::string& text);
// One code point in UTF-8: what a typed character adds to a text.
std::string utf8_of(char32_t code);
// A text that a reader took for Latin-1 and recoded to UTF-8 when its bytes were valid UTF-8
// already (libcdio reads every cue sheet so): those bytes again. Any other text as it is.
std::string undo_latin1_recoding(const std::string& text);

}  // namespace platform

#pragma once
// Texts broken into lines that fit a width, as gc::draw_text draws them: at the blanks between
// words, and inside a word (a long path) only where it is wider than a line alone. The line
// breaks the text has stay.
#include <string>
#include <vector>

namespace orvix {

class font;

std::vector<std::string> wrap_text(const font& f, const std::string& text, int width);

}  // namespace orvix

/*
 * Breaks a text into lines no wider than a width, measured with drawn_text_width. wrap_text splits
 * the text at each line break and hands each paragraph to wrap_paragraph. wrap_paragraph adds
 * words to a line while the joined text fits, and cuts a word that is too wide for a line alone
 * into heads found by fitting_head.
 */
#include "gfx/text_wrap.h"

#include <algorithm>

#include "gfx/font.h"

namespace orvix {

namespace {

// The start of the character after the one at `p` (UTF-8, else one byte).
std::size_t next_character(const std::string& s, std::size_t p) {
    ++p;
    while (p < s.size() && (static_cast<unsigned char>(s[p]) & 0xC0) == 0x80) ++p;
    return p;
}

// The longest head of `word` that fits, at least one character: found by halving.
std::size_t fitting_head(const font& f, const std::string& word, int width) {
    std::vector<std::size_t> ends;
    for (std::size_t p = next_character(word, 0); p <= word.size(); p = next_character(word, p)) {
        ends.push_back(p);
        if (p == word.size()) break;
    }
    // Binary search over character ends, where ends[i] is the byte end of the first i+1
    // characters; for "abcd" with only "ab" fitting, ends is 1,2,3,4, low settles at 2, and
    // ends[1] = 2 is returned.
    std::size_t low = 0, high = ends.size();  // ends[low - 1] fits, ends[high] does not
    while (low + 1 < high) {
        const std::size_t middle = (low + high) / 2;
        if (drawn_text_width(f, word.substr(0, ends[middle - 1])) <= width)
            low = middle;
        else
            high = middle;
    }
    // When not even the first character fits, low stays 0 and one character is still taken, so
    // each pass of the cutting loop shortens the word.
    return ends[std::max<std::size_t>(low, 1) - 1];
}

void wrap_paragraph(const font& f, const std::string& paragraph, int width, std::vector<std::string>& lines) {
    std::string line;
    std::size_t at = 0;
    bool words = false;
    while (at < paragraph.size()) {
        const std::size_t start = paragraph.find_first_not_of(' ', at);
        if (start == std::string::npos) break;
        const std::size_t end = std::min(paragraph.find(' ', start), paragraph.size());
        std::string word = paragraph.substr(start, end - start);
        at = end;
        words = true;
        const std::string joined = line.empty() ? word : line + " " + word;
        if (drawn_text_width(f, joined) <= width) {
            line = joined;
            continue;
        }
        if (!line.empty()) lines.push_back(line);
        // Only a word wider than a whole line is cut; its last piece, which fits, starts the next
        // line.
        while (drawn_text_width(f, word) > width) {
            const std::size_t head = fitting_head(f, word, width);
            lines.push_back(word.substr(0, head));
            word.erase(0, head);
        }
        line = word;
    }
    // An empty or all-blank paragraph still yields one empty line, so the empty lines of the text
    // stay.
    if (!line.empty() || !words) lines.push_back(line);
}

}  // namespace

std::vector<std::string> wrap_text(const font& f, const std::string& text, int width) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find_first_of("\r\n", start);
        wrap_paragraph(f, text.substr(start, end == std::string::npos ? std::string::npos : end - start), width, lines);
        if (end == std::string::npos) break;
        // A "\r\n" pair counts as one break and a lone "\r" or "\n" as one each; "a\r\n\nb" gives
        // the lines "a", "" and "b".
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return lines;
}

}  // namespace orvix

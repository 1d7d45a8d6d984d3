/*
 * Moves text between the program's bytes and Unicode code points. decode_utf8 checks UTF-8
 * strictly while it appends code points, and put_utf8 encodes one code point. decode_text falls
 * back to a per-byte Windows-1252 reading when the bytes are not valid UTF-8. utf8_text re-encodes
 * that result, and undo_latin1_recoding narrows decoded code points back to bytes.
 */
#include "platform/text_encoding.h"

namespace platform {
namespace {

// Windows-1252 at 0x80..0x9F; the five unassigned bytes show nothing.
constexpr char16_t cp1252_high[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

bool decode_utf8(const std::string& text, std::u32string& out) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the count of continuation bytes, e.g. 0xE9 gives 2; a stray
        // continuation byte or 0xF8 and above gives -1.
        int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        // A sequence cut off by the text's end fails: a lone 0xC3 at i = 0 has extra 1, and 0 + 1
        // >= 1.
        if (extra < 0 || i + extra >= text.size()) return false;
        // Keeps only the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
        // four.
        char32_t code = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            const auto n = static_cast<unsigned char>(text[i + k]);
            if ((n & 0xC0) != 0x80) return false;
            code = code << 6 | (n & 0x3F);
        }
        static constexpr char32_t smallest[] = {0, 0x80, 0x800, 0x10000};
        // Overlong forms (0xC0 0x80 decodes to 0, below 0x80), values past U+10FFFF and surrogates
        // all fail.
        if (code < smallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        out.push_back(code);
        i += extra + 1;
    }
    return true;
}

void put_utf8(char32_t code, std::string& out) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | code >> 18);
        out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace

bool is_utf8(const std::string& text) {
    std::u32string codes;
    return decode_utf8(text, codes);
}

std::string utf8_of(char32_t code) {
    std::string out;
    put_utf8(code, out);
    return out;
}

std::u32string decode_text(const std::string& text) {
    std::u32string out;
    if (decode_utf8(text, out)) return out;
    out.clear();
    for (unsigned char c : text) out.push_back(c >= 0x80 && c < 0xA0 ? cp1252_high[c - 0x80] : c);
    return out;
}

std::string undo_latin1_recoding(const std::string& text) {
    std::u32string codes;
    if (!decode_utf8(text, codes)) return text;
    std::string bytes;
    for (const char32_t code : codes) {
        if (code > 0xFF) return text;
        bytes += static_cast<char>(code);
    }
    std::u32string again;
    // Example: C3 83 C2 A9 decodes to U+00C3 U+00A9, giving bytes C3 A9, which are valid UTF-8 and
    // are returned.
    return decode_utf8(bytes, again) ? bytes : text;
}

std::string utf8_text(const std::string& text) {
    std::string out;
    for (char32_t code : decode_text(text))
        if (code) put_utf8(code, out);
    return out;
}

}  // namespace platform

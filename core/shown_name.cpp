/*
 * Renders a file name for messages in two steps. written_out turns control bytes into visible
 * escapes. shown_name then shortens the escaped text to shown_name_limit bytes around "...",
 * keeping a short start and a longer end, and moves both cut points off UTF-8 continuation bytes.
 */
#include "core/shown_name.h"

#include <cstdio>

namespace orvix {
namespace {

std::string written_out(const std::string& name) {
    std::string out;
    out.reserve(name.size());
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\0') {
            out += "\\0";
        } else if (byte < 0x20 || byte == 0x7f) {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02x", byte);
            out += code;
        } else {
            out += c;
        }
    }
    return out;
}

// A cut never splits a UTF-8 character: it moves off continuation bytes.
bool continues_character(const std::string& text, std::size_t at) {
    return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
}

}  // namespace

std::string shown_name(const std::string& name) {
    std::string text = written_out(name);
    if (text.size() <= shown_name_limit) return text;
    static constexpr const char* gap = "...";
    // With the limit of 80, head is 26 and the end keeps 80 - 26 - 3 = 51 bytes. A 200-byte text
    // keeps bytes 0..25 and 149..199, 80 bytes in all. The loops below move head down and tail up,
    // so the result can only get shorter than the limit.
    std::size_t head = shown_name_limit / 3, tail = text.size() - (shown_name_limit - head - 3);
    while (head > 0 && continues_character(text, head)) --head;
    while (continues_character(text, tail)) ++tail;
    return text.substr(0, head) + gap + text.substr(tail);
}

}  // namespace orvix

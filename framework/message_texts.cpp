/*
 * Fills the printf-style formats of "Texte" entries with at most two arguments. parse_format
 * splits a format into literal and conversion pieces, matches checks the arguments against the
 * conversions, and convert runs snprintf on each conversion alone. A format that does not parse or
 * match is returned unchanged, so no argument reaches printf with the wrong type.
 */
#include "framework/message_texts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "framework/control.h"
#include "framework/control_manager.h"

namespace orvix {

namespace {

// Cap for one conversion's output and for the whole result: at most 2047 characters each.
constexpr std::size_t buffer_size = 2048;

// One piece of a format: literal text, or a conversion with its printf spelling.
struct piece {
    std::string literal;
    std::string printf_form;  // "" for a literal
    char conversion = 0;
};

// Splits the format; false when it holds anything but the allowed conversions.
bool parse_format(const std::string& format, std::vector<piece>& pieces) {
    std::string literal;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            literal += format[i];
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            literal += '%';
            ++i;
            continue;
        }
        // Flags, width and precision may only be written as digits; "*" or any letter outside
        // "diuxXcs" fails the whole format.
        std::size_t j = i + 1;
        while (j < format.size() && std::strchr("-+ #0", format[j])) ++j;
        while (j < format.size() && format[j] >= '0' && format[j] <= '9') ++j;
        if (j < format.size() && format[j] == '.') {
            ++j;
            while (j < format.size() && format[j] >= '0' && format[j] <= '9') ++j;
        }
        // The values are 32-bit, as a long is where the texts were written: "l" changes nothing
        // for a number and is dropped; a wide character or text has no value to match.
        const bool long_form = j < format.size() && format[j] == 'l';
        if (long_form) ++j;
        if (j >= format.size() || !std::strchr("diuxXcs", format[j])) return false;
        if (long_form && (format[j] == 'c' || format[j] == 's')) return false;
        // A literal piece, possibly empty, is pushed before each conversion and one after the
        // last, so pieces alternate.
        pieces.push_back({literal, {}, 0});
        literal.clear();
        std::string printf_form = format.substr(i, j - i + 1);
        // The "l" is the character before the conversion: "%-5ld" becomes "%-5d".
        if (long_form) printf_form.erase(printf_form.size() - 2, 1);
        pieces.push_back({{}, printf_form, format[j]});
        i = j;
    }
    pieces.push_back({literal, {}, 0});
    return true;
}

bool matches(const std::vector<piece>& pieces, const std::vector<message_arg>& args) {
    std::size_t n = 0;
    for (const auto& p : pieces) {
        if (!p.conversion) continue;
        // More conversions than arguments, or more than two, fail; unused extra arguments do not.
        if (n >= args.size() || n >= 2) return false;
        const bool wants_text = p.conversion == 's';
        if (wants_text != std::holds_alternative<std::string>(args[n++])) return false;
    }
    return true;
}

std::string convert(const piece& p, const message_arg& arg) {
    char out[buffer_size];
    int n = 0;
    if (p.conversion == 's') {
        n = std::snprintf(out, sizeof out, p.printf_form.c_str(), std::get<std::string>(arg).c_str());
    } else {
        // Numbers keep their low 32 bits: %d of 4294967295 prints -1, %u prints 4294967295, and %c
        // prints only the low byte.
        const auto v = static_cast<std::uint32_t>(std::get<std::int64_t>(arg));
        if (p.conversion == 'd' || p.conversion == 'i')
            n = std::snprintf(out, sizeof out, p.printf_form.c_str(), static_cast<std::int32_t>(v));
        else if (p.conversion == 'c')
            n = std::snprintf(out, sizeof out, p.printf_form.c_str(), static_cast<int>(v & 0xFF));
        else
            n = std::snprintf(out, sizeof out, p.printf_form.c_str(), static_cast<unsigned>(v));
    }
    // A width past what printf can count gives nothing rather than an undefined buffer.
    if (n < 0) return {};
    // snprintf answers the length it wanted, so a longer output is cut to what fits in the buffer.
    return std::string(out, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof out - 1));
}

std::string entry_value(const std::string& name, const std::string& key, const char* suffix) {
    control* texts = control_manager::instance().get_control("Texte", name);
    // No "Texte" control of that name gives an empty value.
    return texts ? texts->get_path(key + suffix) : std::string();
}

}  // namespace

std::string format_message(const std::string& format, const std::vector<message_arg>& args) {
    std::vector<piece> pieces;
    // E.g. "%d files" with a text argument comes back as "%d files".
    if (!parse_format(format, pieces) || !matches(pieces, args)) return format;
    std::string result;
    std::size_t n = 0;
    for (const auto& p : pieces) result += p.conversion ? convert(p, args[n++]) : p.literal;
    if (result.size() > buffer_size - 1) result.resize(buffer_size - 1);
    return result;
}

namespace texte {

std::string type(const std::string& name, const std::string& key) { return entry_value(name, key, ".Type"); }

std::string header(const std::string& name, const std::string& key) { return entry_value(name, key, ".Header"); }

std::string text(const std::string& name, const std::string& key, const std::vector<message_arg>& args) {
    const std::string format = entry_value(name, key, ".Text");
    // A missing entry gives an empty text without formatting.
    return format.empty() ? std::string() : format_message(format, args);
}

std::string text_formatted(const std::string& name, const std::string& key, message_arg first, message_arg second) {
    // Exactly two arguments are passed, so a format with fewer conversions still matches.
    return text(name, key, {std::move(first), std::move(second)});
}

}  // namespace texte

}  // namespace orvix

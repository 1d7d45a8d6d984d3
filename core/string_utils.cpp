/*
 * Number parsers that neither throw nor fail, and two splitters. Each parser skips leading blanks
 * (space and \t through \r) and takes an optional sign. It then reads as far as its digits go and
 * clamps a value that would not fit. The two splitters differ in whether the text after the last
 * separator becomes a piece.
 */
#include "core/string_utils.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string_view>

namespace orvix {
namespace {

bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Index of the first character after leading blanks.
std::size_t skip_blanks(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && is_blank(text[i])) ++i;
    return i;
}

}  // namespace

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::uint32_t parse_hex(const std::string& text) {
    std::size_t i = skip_blanks(text);
    bool negative = false;
    // negative is set only for '-', but i moves past either sign.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // The prefix is skipped only when two characters remain, so "0" alone still reads as the digit
    // 0.
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) i += 2;
    std::uint64_t value = 0;
    for (; i < text.size() && hex_digit(text[i]) >= 0; ++i) {
        value = value * 16 + std::uint64_t(hex_digit(text[i]));
        // Pinning at 2^32 keeps later digits from overflowing 64 bits, since 2^32 * 16 + 15 still
        // fits; the return below turns it into 0xFFFFFFFF.
        if (value > 0xFFFFFFFFu) value = 0x100000000u;  // saturates below
    }
    // Any negative text gives 0, so "-1" reads as 0, not 0xFFFFFFFF.
    if (negative) return 0;
    return value > 0xFFFFFFFFu ? 0xFFFFFFFFu : std::uint32_t(value);
}

int parse_int_or_zero(const std::string& text) {
    std::size_t i = skip_blanks(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // A negative number may reach 2147483648, one more than a positive one, so "-2147483648" gives
    // INT_MIN exactly and longer digit runs stop at the limit.
    const std::int64_t limit = negative ? -std::int64_t(std::numeric_limits<int>::min())
                                        : std::numeric_limits<int>::max();
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<std::int64_t>(value * 10 + (text[i] - '0'), limit);
    return int(negative ? -value : value);
}

float parse_float(const std::string& text) {
    std::size_t i = skip_blanks(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Only decimal numbers: no "inf", "nan" or hex floats.
    bool digit_first = i < text.size() && text[i] >= '0' && text[i] <= '9';
    // ".5" is accepted, while "." alone or a bare sign gives 0.
    bool point_first = i + 1 < text.size() && text[i] == '.' && text[i + 1] >= '0' && text[i + 1] <= '9';
    if (!digit_first && !point_first) return 0.0f;
    const char* begin = text.data() + i;
    double value = 0.0;
    // The sign has been consumed already because from_chars rejects a leading '+'.
    auto [end, error] = std::from_chars(begin, text.data() + text.size(), value,
                                        std::chars_format::general);
    if (error == std::errc::result_out_of_range) {
        std::string_view number(begin, std::size_t(end - begin));
        auto e = number.find_first_of("eE");
        // On a range error the exponent's sign decides: "1e-999" reads as 0, "1e999" as the
        // largest double, clamped to the float maximum below.
        bool tiny = e != std::string_view::npos && e + 1 < number.size() && number[e + 1] == '-';
        value = tiny ? 0.0 : std::numeric_limits<double>::max();
    } else if (error != std::errc()) {
        return 0.0f;
    }
    constexpr double max = std::numeric_limits<float>::max();
    // Clamping keeps a value such as "1e300" from turning into infinity in the float cast.
    if (value > max) value = max;
    return float(negative ? -value : value);
}

std::string number_to_string(int value) { return std::to_string(value); }

std::size_t split_string(std::vector<std::string>& out, const std::string& text, char separator) {
    out.clear();
    std::size_t start = 0;
    bool found = false;
    // Example with ',': "a,,b" gives "a", "", "b" (count 3); "a," gives "a", ""; "abc" gives no
    // pieces.
    for (std::size_t at = text.find(separator); at != std::string::npos;
         at = text.find(separator, start)) {
        out.push_back(text.substr(start, at - start));
        start = at + 1;
        found = true;
    }
    if (found) out.push_back(text.substr(start));
    return out.size();
}

void string_tokenizer::split(const std::string& text) {
    std::size_t start = 0;
    // Example with ',': "a,b" adds only "a", and "abc" adds nothing.
    for (std::size_t at = text.find(separator); at != std::string::npos;
         at = text.find(separator, start)) {
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

}  // namespace orvix

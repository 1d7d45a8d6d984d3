#pragma once
// Case changes, number conversion and splitting of 8-bit texts. Case follows the "C" locale:
// only A-Z and a-z change. No number parser throws: a text that does not start with a number
// (after blanks) reads as 0, and a number out of range saturates.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvix {

inline char lower_char(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
inline char upper_char(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

template <class It>
void to_lower(It begin, It end) {
    for (; begin != end; ++begin) *begin = lower_char(*begin);
}
template <class It>
void to_upper(It begin, It end) {
    for (; begin != end; ++begin) *begin = upper_char(*begin);
}
inline void to_lower(std::string& text) { to_lower(text.begin(), text.end()); }
inline void to_upper(std::string& text) { to_upper(text.begin(), text.end()); }

// Hexadecimal, as an unsigned 32-bit value so that colours like "FFFFFFFF" fit; an optional
// "0x" is allowed. Reading stops at the first character that is not a hex digit.
std::uint32_t parse_hex(const std::string& text);
// The value of one hexadecimal digit; -1 for any other character.
int hex_digit(char c);
float parse_float(const std::string& text);
// Decimal signed 32-bit; 0 for an empty text.
int parse_int_or_zero(const std::string& text);
std::string number_to_string(int value);

// Splits at every separator; a text without the separator gives no pieces (count 0), else the
// rest after the last separator is a piece too (maybe empty). Clears out first.
std::size_t split_string(std::vector<std::string>& out, const std::string& text, char separator);

// Collects each piece of a text that is followed by the separator; the rest after the last
// separator is left out. Pieces of earlier calls stay.
struct string_tokenizer {
    std::vector<std::string> pieces;
    char separator;

    explicit string_tokenizer(char separator_char) : separator(separator_char) {}
    void split(const std::string& text);
};

}  // namespace orvix

/*
 * Checks the string helpers against tables of inputs and answers. Case changes touch ASCII letters
 * only, the number parsers read a leading number and clamp out-of-range values instead of failing,
 * and split_string keeps every piece while the tokenizer drops text after the last separator.
 */
#include "core/string_utils.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>

namespace orvix {
namespace {

TEST(StringUtils, CaseChangesOnlyAsciiLetters) {
    // The non-ASCII byte stays as it is in both directions.
    std::string text = "Ab1\xC4z-Q";
    to_lower(text.begin(), text.end());
    EXPECT_EQ(text, "ab1\xC4z-q");
    to_upper(text.begin() + 1, text.end());
    EXPECT_EQ(text, "aB1\xC4Z-Q");
}

TEST(StringUtils, ParseHex) {
    // Reading stops at the first non-hex character, a 0x prefix is allowed, leading zeros do not
    // overflow, more than 32 bits saturate at 0xFFFFFFFF, and no sign is read.
    const struct { const char* in; std::uint32_t out; } rows[] = {
        {"FF", 255},          {"7FFFFFFF", 2147483647u}, {"FFFFFFFF", 0xFFFFFFFFu},
        {"80000000", 0x80000000u}, {"  1a", 26},         {"0x10", 16},
        {"ffz", 255},         {"123456789", 0xFFFFFFFFu}, {"000000000FF", 255},
        {"zz", 0},            {"", 0},                   {"-1", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.in);
        EXPECT_EQ(parse_hex(row.in), row.out);
    }
}

TEST(StringUtils, ParseIntOrZero) {
    // Out-of-range decimals clamp to INT_MIN or INT_MAX; text with no digits gives 0.
    const struct { const char* in; int out; } rows[] = {
        {"", 0},         {"42", 42},          {" -5", -5},          {"+7", 7},
        {"12abc", 12},   {"abc", 0},          {"-", 0},             {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN}, {"99999999999", INT_MAX}, {"-99999999999", INT_MIN},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.in);
        EXPECT_EQ(parse_int_or_zero(row.in), row.out);
    }
}

TEST(StringUtils, ParseFloat) {
    // inf and nan give 0, a value too large for float clamps to plus or minus FLT_MAX, and one too
    // small gives 0.
    const struct { const char* in; float out; } rows[] = {
        {"1.5", 1.5f}, {" -2.25", -2.25f}, {".5", 0.5f},    {"1e3", 1000.0f}, {"3x", 3.0f},
        {"abc", 0.0f}, {"", 0.0f},         {"inf", 0.0f},   {"nan", 0.0f},    {"-", 0.0f},
        {"1e999", FLT_MAX}, {"-1e999", -FLT_MAX}, {"1e-999", 0.0f}, {"1e39", FLT_MAX},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.in);
        EXPECT_EQ(parse_float(row.in), row.out);
    }
}

TEST(StringUtils, NumberToString) {
    EXPECT_EQ(number_to_string(-5), "-5");
    EXPECT_EQ(number_to_string(0), "0");
    EXPECT_EQ(number_to_string(INT_MIN), "-2147483648");
}

TEST(StringUtils, SplitString) {
    const struct { const char* in; std::vector<std::string> out; } rows[] = {
        {"Engine", {}},
        {"a.b", {"a", "b"}},
        {"a.", {"a", ""}},
        {".a", {"", "a"}},
        {"a..b", {"a", "", "b"}},
        {"", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.in);
        // The output starts non-empty to show it is replaced; text with no separator gives no
        // pieces, not one.
        std::vector<std::string> out = {"old"};
        EXPECT_EQ(split_string(out, row.in, '.'), row.out.size());
        EXPECT_EQ(out, row.out);
    }
}

TEST(StringUtils, TokenizerDropsTheTextAfterTheLastSeparator) {
    const struct { const char* in; std::vector<std::string> out; } rows[] = {
        {"1\r2\r3", {"1", "2"}},
        {"1\r2\r", {"1", "2"}},
        {"\r\r", {"", ""}},
        {"no separator", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.in);
        string_tokenizer t('\r');
        t.split(row.in);
        EXPECT_EQ(t.pieces, row.out);
    }
    // Pieces pile up across calls, and the trailing c is dropped like any text after the last
    // separator.
    string_tokenizer t('\r');
    t.split("a\r");
    t.split("b\rc");
    EXPECT_EQ(t.pieces, (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace orvix

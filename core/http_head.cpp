/*
 * Reads an HTTP response head from a streambuf line by line, within limits on line length, line
 * count and total bytes. The first line goes to parse_status and the rest to parse_header, until
 * the "\r" line that ends the head or the end of the stream. Going past any limit discards what
 * was parsed and returns a head with only too_large set. Malformed status or header lines are
 * skipped and leave their fields unset.
 */
#include "core/http_head.h"

#include <algorithm>

#include "core/string_utils.h"

namespace orvix {
namespace {

enum class line_result { line, ended, too_long };

// One line up to "\n" (dropped); at most `limit` bytes. `used` counts every byte taken.
line_result read_line(std::streambuf& in, std::size_t limit, std::size_t& used, std::string& line) {
    using traits = std::streambuf::traits_type;
    line.clear();
    for (;;) {
        const auto c = in.sbumpc();
        // A partial last line still counts as a line; only an end with nothing read is ended.
        if (traits::eq_int_type(c, traits::eof())) return line.empty() ? line_result::ended : line_result::line;
        ++used;
        if (traits::to_char_type(c) == '\n') return line_result::line;
        if (line.size() == limit) return line_result::too_long;
        line.push_back(traits::to_char_type(c));
    }
}

bool all_of(const std::string& text, std::size_t from, std::size_t to, bool (*accept)(char)) {
    // An empty range is rejected, so "HTTP/ 200" or two blanks in a row fail.
    if (from >= to) return false;
    for (std::size_t i = from; i < to; ++i)
        if (!accept(text[i])) return false;
    return true;
}

bool digit(char c) { return c >= '0' && c <= '9'; }
bool version_char(char c) { return digit(c) || c == '.'; }

// "HTTP/" version " " code " " reason.
void parse_status(const std::string& line, http_head& head) {
    // "HTTP/1.1 200" with no reason has no second blank and is rejected; a kept reason still ends
    // in "\r".
    if (line.compare(0, 5, "HTTP/") != 0) return;
    const std::size_t blank = line.find(' ', 5);
    if (blank == std::string::npos || !all_of(line, 5, blank, version_char)) return;
    const std::size_t second = line.find(' ', blank + 1);
    if (second == std::string::npos || !all_of(line, blank + 1, second, digit)) return;
    head.version = line.substr(5, blank - 5);
    head.status_code = line.substr(blank + 1, second - blank - 1);
    head.reason = line.substr(second + 1);
}

// name ": " value "\r", cut at the last ": ".
void parse_header(const std::string& line, http_head& head) {
    // Only CRLF lines count; for "a: b: c\r" the name is "a: b" and the value "c", and a repeated
    // name keeps its last value.
    if (line.empty() || line.back() != '\r') return;
    const std::size_t colon = line.rfind(": ");
    if (colon == std::string::npos) return;
    std::string name = line.substr(0, colon);
    to_lower(name);
    head.headers[name] = line.substr(colon + 2, line.size() - colon - 3);
}

}  // namespace

std::string http_head::header(const std::string& lower_name) const {
    auto found = headers.find(lower_name);
    return found == headers.end() ? std::string() : found->second;
}

http_head read_http_head(std::streambuf& in, const http_head_limits& limits) {
    http_head head;
    std::size_t used = 0;
    std::string line;
    for (std::size_t count = 0;; ++count) {
        // The line cap shrinks to what the total allows, and a line past limits.lines counts as
        // too long.
        const std::size_t left = limits.total > used ? limits.total - used : 0;
        const line_result got = count < limits.lines ? read_line(in, std::min(limits.line, left), used, line)
                                                     : line_result::too_long;
        if (got == line_result::ended) return head;
        if (got == line_result::too_long) {
            head = {};
            head.too_large = true;
            return head;
        }
        if (count == 0) {
            parse_status(line, head);
            continue;
        }
        parse_header(line, head);
        // The empty line has no ": ", so parse_header added nothing; an end of stream before it
        // returns the head as read so far.
        if (line == "\r") return head;
    }
}

}  // namespace orvix

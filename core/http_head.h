#pragma once
// The head of an HTTP response: the status line and the header lines, read with a plain
// bounded reader. A peer decides every byte of it, so each line, the number of lines and
// the whole head have a limit; past one the head counts as failed.
//
// Lines end at "\n"; a "\r" before it stays in the line. The status line is
// "HTTP/" version, a blank, digits, a blank, the reason (which keeps its "\r"). A header line
// is name ": " value "\r", split at the last ": "; the name is kept in lower case and a later
// line of the same name replaces an earlier one. Lines of any other form are skipped. The
// head ends at a line that is exactly "\r", or when the stream ends.
#include <cstddef>
#include <map>
#include <streambuf>
#include <string>

namespace orvix {

struct http_head_limits {
    std::size_t line = 8 * 1024;
    std::size_t lines = 100;
    std::size_t total = 64 * 1024;
};

struct http_head {
    std::string version;      // the digits of the status line, "1.1"
    std::string status_code;  // empty when the status line did not match
    std::string reason;
    std::map<std::string, std::string> headers;  // by lower-case name
    bool too_large = false;  // a limit was passed: the fields are empty, the request failed

    // The value of a header ("" when absent).
    std::string header(const std::string& lower_name) const;
};

// Reads the head from `in`; what follows the empty line stays in `in` as the body's start.
http_head read_http_head(std::streambuf& in, const http_head_limits& limits = {});

}  // namespace orvix

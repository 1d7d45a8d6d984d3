/*
 * Decodes a response body from a streambuf using the framing the constructor picks from the head:
 * chunked, a decimal Content-Length, or unframed up to the end of the stream. read moves state_
 * from reading to complete or failed. In chunked mode it alternates between next_chunk, which
 * parses a size line or the closing trailers, and copying that chunk's bytes, then checks the line
 * end after them. read_some calls read, asking for no more than the buffer holds once a first byte
 * is there.
 */
#include "core/http_body.h"

#include <algorithm>
#include <string>

#include "core/http_head.h"
#include "core/string_utils.h"

namespace orvix {
namespace {

// Applies to size lines, trailer lines and chunk line ends; a longer line fails the body.
constexpr std::size_t line_limit = 8 * 1024;
// At most this many lines follow the last chunk, the closing empty line included.
constexpr int trailer_limit = 100;

std::string trimmed_lower(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    std::string out = text.substr(first, last - first + 1);
    to_lower(out);
    return out;
}

// Decimal digits only, at most 18 of them; -1 otherwise.
long long decimal_length(const std::string& text) {
    // Eighteen nines still fit in a long long, so value * 10 cannot overflow; "0042" gives 42,
    // while "4 2" or "+5" gives -1.
    if (text.empty() || text.size() > 18) return -1;
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

http_body::http_body(std::streambuf& in, const http_head& head) : in_(in) {
    // Transfer-Encoding wins over Content-Length; only exactly "chunked" is accepted, so "gzip,
    // chunked" is refused.
    const std::string coding = trimmed_lower(head.header("transfer-encoding"));
    if (!coding.empty()) {
        chunked_ = coding == "chunked";
        if (!chunked_) state_ = state::refused;
        return;
    }
    // With neither header length_ stays -1 and the body runs to the end of the stream.
    if (head.headers.count("content-length")) {
        length_ = decimal_length(trimmed_lower(head.header("content-length")));
        if (length_ < 0) {
            state_ = state::refused;
            return;
        }
        left_ = static_cast<std::uint64_t>(length_);
        // A zero length is complete at once, so read returns 0 without touching the stream.
        if (left_ == 0) state_ = state::complete;
    }
}

bool http_body::read_line(std::string& line) {
    using traits = std::streambuf::traits_type;
    line.clear();
    for (;;) {
        const auto c = in_.sbumpc();
        if (traits::eq_int_type(c, traits::eof())) return false;
        if (traits::to_char_type(c) == '\n') break;
        // The check comes before appending, so line_limit bytes plus "\n" pass and one byte more
        // fails; an end of stream before "\n" also fails.
        if (line.size() == line_limit) return false;
        line.push_back(traits::to_char_type(c));
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

// The size line of the next chunk; the last chunk's trailer lines are read past.
bool http_body::next_chunk() {
    std::string line;
    if (!read_line(line)) return false;
    std::uint64_t size = 0;
    std::size_t digits = 0;
    // Parsing stops at the first non-hex character, so "1a;x=y" gives 26 and the extension is
    // ignored; "1000001" (16777217) exceeds chunk_limit and fails.
    for (char c : line) {
        const int d = hex_digit(c);
        if (d < 0) break;
        size = size * 16 + static_cast<std::uint64_t>(d);
        if (++digits > 8 || size > chunk_limit) return false;
    }
    if (digits == 0) return false;
    if (size == 0) {
        for (int i = 0; i < trailer_limit; ++i) {
            if (!read_line(line)) return false;
            if (line.empty()) {
                state_ = state::complete;
                return true;
            }
        }
        return false;
    }
    left_ = size;
    in_chunk_ = true;
    return true;
}

std::size_t http_body::read_some(char* data, std::size_t size) {
    // The first byte is waited for (unless a chunk's line comes first); the rest is what the
    // connection holds already.
    if (in_.in_avail() <= 0 && in_.sgetc() == std::char_traits<char>::eof()) return read(data, size);
    // sgetc waits for a byte; the request is then capped at what in_avail reports, never below 1.
    return read(data, std::min(size, static_cast<std::size_t>(std::max<std::streamsize>(in_.in_avail(), 1))));
}

std::size_t http_body::read(char* data, std::size_t size) {
    // Only a consumed chunk line loops again; each pass that copies data returns after a single
    // sgetn.
    while (state_ == state::reading && size > 0) {
        if (chunked_ && !in_chunk_) {
            if (!next_chunk()) state_ = state::failed;
            continue;
        }
        const bool framed = chunked_ || length_ >= 0;
        // A framed read never goes past the chunk or length, so the next size line stays in the
        // stream: with left_ 10 and size 4096, want is 10.
        const std::size_t want = framed ? static_cast<std::size_t>(std::min<std::uint64_t>(size, left_)) : size;
        const std::streamsize got = in_.sgetn(data, static_cast<std::streamsize>(want));
        if (got <= 0) {
            state_ = framed ? state::failed : state::complete;  // cut short, or the plain end
            return 0;
        }
        if (framed) left_ -= static_cast<std::uint64_t>(got);
        if (chunked_ && left_ == 0) {
            // The chunk's own line end.
            std::string end;
            in_chunk_ = false;
            // The bytes after a chunk's data must form an empty line, or the body fails.
            if (!read_line(end) || !end.empty()) state_ = state::failed;
        } else if (!chunked_ && length_ >= 0 && left_ == 0) {
            state_ = state::complete;
        }
        return static_cast<std::size_t>(got);
    }
    return 0;
}

}  // namespace orvix

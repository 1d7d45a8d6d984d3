#pragma once
// The body of an HTTP response as its head frames it: up to "Content-Length" bytes, the
// chunks of "Transfer-Encoding: chunked" with their framing taken off, or everything up to
// the end of the connection. A head whose framing cannot be trusted (a length that is not a
// plain decimal number that fits, or a transfer coding other than chunked) is refused.
#include <cstddef>
#include <cstdint>
#include <streambuf>
#include <string>

namespace orvix {

struct http_head;

class http_body {
public:
    // The largest chunk accepted; a chunk announced larger fails the body.
    static constexpr std::uint64_t chunk_limit = 16 * 1024 * 1024;

    http_body(std::streambuf& in, const http_head& head);

    // False when the head's framing is refused; nothing is read then.
    bool acceptable() const { return state_ != state::refused; }
    // Up to `size` bytes of the body; 0 at its end or on a failure.
    std::size_t read(char* data, std::size_t size);
    // The same, but waits only for the first byte: what has arrived by then is returned (a
    // live stream is decoded as it comes, not once a whole buffer has come).
    std::size_t read_some(char* data, std::size_t size);
    // True once the whole body arrived as framed (for an unframed body: the stream ended;
    // whether it ended in order is the stream's to say).
    bool complete() const { return state_ == state::complete; }
    bool failed() const { return state_ == state::failed || state_ == state::refused; }
    // The announced length, -1 when none.
    long long length() const { return length_; }
    // False for a body that simply runs to the end of the connection.
    bool framed() const { return chunked_ || length_ >= 0; }

private:
    enum class state { refused, reading, complete, failed };
    bool next_chunk();
    bool read_line(std::string& line);

    std::streambuf& in_;
    state state_ = state::reading;
    bool chunked_ = false;
    long long length_ = -1;
    std::uint64_t left_ = 0;  // bytes of the current chunk or of the announced length
    bool in_chunk_ = false;
};

}  // namespace orvix

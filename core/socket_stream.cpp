/*
 * Implements the socket streams. Time-outs are process settings held in atomics and copied into
 * each connect. socket_connection checks the port and records the endpoint. socket_streambuf sends
 * straight to the socket without an output area, and receives into a fixed 1024-byte area with a
 * 100-byte put-back zone at its front. socket_istream owns the connection and the buffer.
 * socket_ostream borrows that buffer, so send_request writes, flushes and logs the request, then
 * parses the head from the same buffer the body is later read from.
 */
#include "core/socket_stream.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <sstream>

#include "core/http_head.h"
#include "core/log_line.h"

namespace orvix {
namespace {

// Atomics let set_socket_timeouts run on one thread while a connect on another thread reads them.
std::atomic<int> connect_ms{5000}, send_ms{5000}, receive_ms{5000};

}  // namespace

void set_socket_timeouts(const platform::socket_timeouts& timeouts) {
    connect_ms = timeouts.connect_ms;
    send_ms = timeouts.send_ms;
    receive_ms = timeouts.receive_ms;
}

platform::socket_timeouts socket_timeouts() { return {connect_ms, send_ms, receive_ms}; }

// --- connection ------------------------------------------------------------------------

socket_connection::~socket_connection() {
    host.clear();
    port = 0;
    connected = false;
    socket.close();
}

connect_failure::connect_failure(std::string to_address, std::string why)
    : std::string("cannot connect to " + to_address + ": " + why),
      address(std::move(to_address)),
      cause(std::move(why)) {}

void socket_connection::connect(const std::string& to_host, int to_port) {
    const std::string address = to_host + ":" + std::to_string(to_port);
    // The range check comes before the narrowing casts below, which would otherwise wrap a port of
    // 70000 to 4464.
    if (to_port <= 0 || to_port > 65535) throw connect_failure(address, "no such port");
    std::string reason;
    if (!socket.connect(to_host, static_cast<unsigned short>(to_port), socket_timeouts(), reason))
        throw connect_failure(address, reason);
    // port is the number the socket reports after connecting; requested_port keeps the number
    // asked for.
    port = socket.port();
    host = to_host;
    requested_port = static_cast<unsigned short>(to_port);
    // The fields change only after a successful connect, so a throw leaves them as they were.
    connected = true;
}

// --- stream buffer ---------------------------------------------------------------------

socket_streambuf::int_type socket_streambuf::overflow(int_type c) {
    // An EOF passed in is a flush request with nothing to write; not_eof reports success.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    char byte = traits_type::to_char_type(c);
    // No put area is ever set, so each character written singly lands here and goes out as a
    // one-byte send.
    if (!socket_->send_all(&byte, 1)) return traits_type::eof();
    return traits_type::to_int_type(byte);
}

std::streamsize socket_streambuf::xsputn(const char* s, std::streamsize n) {
    // A partial send is continued until every byte is out or the connection fails.
    return socket_->send_all(s, static_cast<std::size_t>(n)) ? n : 0;
}

socket_streambuf::int_type socket_streambuf::underflow() {
    // Unread data still in the get area is returned without a receive.
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    // Both flags are sticky: after an end or a failure no receive is tried again.
    if (ended_ || broken_) return traits_type::eof();
    // Keep up to 100 consumed characters in front of the receive area for put-back.
    std::size_t consumed = gptr() ? static_cast<std::size_t>(gptr() - eback()) : 0;
    std::size_t keep = std::min<std::size_t>(consumed, putback_size);
    if (keep) std::memmove(area_ + putback_size - keep, gptr() - keep, keep);
    // Only the 924 bytes after the put-back zone are filled.
    long n = socket_->receive(area_ + putback_size, area_size - putback_size);
    if (n <= 0) {
        (n == 0 ? ended_ : broken_) = true;
        return traits_type::eof();
    }
    // eback starts at the kept bytes, so up to keep characters can be put back with unget.
    setg(area_ + putback_size - keep, area_ + putback_size, area_ + putback_size + n);
    return traits_type::to_int_type(*gptr());
}

// --- streams ---------------------------------------------------------------------------

void socket_streambuf::abandon() {
    broken_ = true;
    // An empty get area makes the next read call underflow, which sees broken_ and returns EOF
    // without receiving.
    setg(area_, area_, area_);
    socket_->interrupt();
}

socket_istream::socket_istream(const std::string& host, int port, time_point deadline) : socket_istream(deadline) {
    connect(host, port);  // a throw here destroys the members: nothing stays open
}

// The null buffer makes istream set badbit, so reads fail until connect installs buffer_. buffer_
// is declared after connection_, so the socket it refers to is built first.
socket_istream::socket_istream(time_point deadline) : std::istream(nullptr), buffer_(connection_.socket) {
    connection_.socket.set_deadline(deadline);
}

void socket_istream::connect(const std::string& host, int port) {
    connection_.connect(host, port);
    // The buffer is installed only after a successful connect; rdbuf also clears the badbit left
    // by the null buffer.
    rdbuf(&buffer_);
}

void socket_ostream::set_get(const std::string& target) { request_line = "GET " + target; }

std::string socket_ostream::request_text() const {
    std::ostringstream text;
    // With request_line "GET /a" and version "1.1" this gives "GET /a HTTP/1.1\r\n", then one
    // "name: value\r\n" line per extra header, then the empty line that ends the head.
    text << request_line << " HTTP/" << version << "\r\n";
    for (const auto& [name, value] : extra_headers) text << name << ": " << value << "\r\n";
    text << "\r\n";
    return text.str();
}

void socket_ostream::send_request() {
    std::string text = request_text();
    // One write call reaches xsputn once, so the whole text goes through a single send_all.
    write(text.data(), static_cast<std::streamsize>(text.size()));
    flush();
    log_line(text);
    // The head is read right after sending, leaving the buffer at the body's first byte.
    read_response();
}

void socket_ostream::read_response() {
    http_head head = read_http_head(*rdbuf());
    response_version = head.version;
    status_code = head.status_code;
    reason = head.reason;
    response_headers = std::move(head.headers);
    head_too_large = head.too_large;
    // Both a bad ostream and EOF on the shared istream follow from a head past its bounds.
    if (head_too_large) {
        // Nothing more is read from a peer that sends such a head.
        if (auto* socket_buffer = dynamic_cast<socket_streambuf*>(rdbuf())) socket_buffer->abandon();
        setstate(std::ios::badbit);
    }
}

}  // namespace orvix

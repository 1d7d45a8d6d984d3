#pragma once
// A TCP connection as standard streams, and the one HTTP exchange the system knows: a GET
// request out, the status line and header lines in, then the body as plain stream input.
//
// socket_istream connects and reads; socket_ostream writes through the same stream buffer
// and holds the request and the parsed response head. Connecting throws a text
// (a connect_failure, which is a std::string); the stream operations throw nothing: a failed send makes the output
// stream bad, an ended or failed receive gives end-of-file, and broken() tells a failed
// receive (error, time-out) from the peer's orderly end.
//
// The response head is read with fixed bounds (core/http_head.h): a head past them fails
// the request and ends the connection.
//
// Each pair is used by one thread at a time; it may be made on one thread and read to its
// end on another. interrupt() may be called from any thread while the stream lives.
#include <chrono>
#include <istream>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/socket.h"

namespace orvix {

// The connect, send and receive time-outs of every new connection (a process setting).
void set_socket_timeouts(const platform::socket_timeouts& timeouts);
platform::socket_timeouts socket_timeouts();

// What a failed connect throws: a text "cannot connect to <host>:<port>: <cause>" (caught as a
// std::string), with the address and the system's cause ("Connection refused", "Connection
// timed out", "Name or service not known"...) apart.
struct connect_failure : std::string {
    connect_failure(std::string to_address, std::string why);

    std::string address;
    std::string cause;
};

class socket_connection {
public:
    socket_connection() = default;
    ~socket_connection();

    // Throws a connect_failure.
    void connect(const std::string& host, int port);

    bool connected = false;
    std::string host;
    unsigned short port = 0;
    unsigned short requested_port = 0;
    platform::tcp_socket socket;
};

class socket_streambuf : public std::streambuf {
public:
    static constexpr int area_size = 1024;
    static constexpr int putback_size = 100;

    explicit socket_streambuf(platform::tcp_socket& socket) : socket_(&socket) {}

    // True once a receive failed or timed out; false after an orderly end.
    bool broken() const { return broken_; }
    // True once the peer ended the connection in order.
    bool ended() const { return ended_; }
    // Ends the connection for good: every later send and receive fails.
    void abandon();

protected:
    int_type overflow(int_type c) override;
    int_type underflow() override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;

private:
    char area_[area_size];
    platform::tcp_socket* socket_;
    bool ended_ = false;
    bool broken_ = false;
};

class socket_istream : public std::istream {
public:
    using time_point = std::chrono::steady_clock::time_point;

    // Connects; throws the connect_failure of socket_connection::connect, leaving nothing open. Past
    // `deadline` connecting, sending and receiving fail (see set_deadline).
    socket_istream(const std::string& host, int port, time_point deadline = time_point::max());
    // Not connected yet: connect() follows, and interrupt() from another thread already
    // breaks off its wait.
    explicit socket_istream(time_point deadline);
    // Throws as the connecting constructor does.
    void connect(const std::string& host, int port);

    socket_streambuf* buffer() { return &buffer_; }
    bool broken() const { return buffer_.broken(); }
    bool ended() const { return buffer_.ended(); }
    // Why it broke: a time-out, or the system's error of a failed receive (0 for none, as
    // after an interrupt).
    bool timed_out() const { return connection_.socket.timed_out(); }
    int receive_error() const { return connection_.socket.receive_error(); }
    void interrupt() { connection_.socket.interrupt(); }
    // An overall limit for everything still to come on this connection.
    void set_deadline(time_point deadline) { connection_.socket.set_deadline(deadline); }

private:
    socket_connection connection_;
    socket_streambuf buffer_;
};

class socket_ostream : public std::ostream {
public:
    // Writes through the buffer of a connected socket_istream, which must outlive it.
    explicit socket_ostream(std::streambuf* buffer) : std::ostream(buffer) {}

    // Request line := "GET " + target.
    void set_get(const std::string& target);
    // Sends the request text in one piece, logs it, then reads the response head.
    void send_request();
    // Reads the status line and header lines; the body follows in the shared buffer.
    void read_response();
    // The request text for the current request line, version and extra headers.
    std::string request_text() const;

    std::vector<std::pair<std::string, std::string>> extra_headers;
    std::map<std::string, std::string> response_headers;  // by lower-case name
    std::string version;           // "1.0" or "1.1"
    std::string request_line;
    std::string status_code;       // the digits of the status line; empty when none matched
    std::string reason;
    std::string response_version;
    // True when the last head passed its bounds; the request failed and the connection ended.
    bool head_too_large = false;
};

}  // namespace orvix

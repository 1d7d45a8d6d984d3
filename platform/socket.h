#pragma once
// A blocking TCP connection with time-outs: connect, send and receive each wait at most
// their time-out, so a silent peer cannot hang a thread. interrupt() may be called from
// another thread to break off a wait in progress.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

namespace platform {

struct socket_timeouts {
    int connect_ms = 5000;
    int send_ms = 5000;
    int receive_ms = 5000;
};

class tcp_socket {
public:
    tcp_socket() = default;
    ~tcp_socket();
    tcp_socket(const tcp_socket&) = delete;
    tcp_socket& operator=(const tcp_socket&) = delete;

    // Resolves the host (name or address) and connects to the first address that answers.
    // False on failure, with the reason in `error`.
    bool connect(const std::string& host, std::uint16_t port, const socket_timeouts& timeouts,
                 std::string& error);
    // Sends every byte, continuing partial sends; false on an error, or when no byte could be
    // sent for the send time-out.
    bool send_all(const char* data, std::size_t size);
    // Receives up to `size` bytes: the count, 0 at the peer's orderly end, -1 on an error,
    // a time-out or an interrupt.
    long receive(char* data, std::size_t size);
    // The system's error of the last failed receive (ECONNRESET...); 0 after a time-out or an
    // interrupt.
    int receive_error() const { return receive_error_; }
    // Every later connect, send and receive fails once `deadline` has passed: an overall
    // limit on top of the per-call time-outs, so a peer that trickles bytes cannot hold us.
    void set_deadline(std::chrono::steady_clock::time_point deadline) { deadline_ = deadline; }
    // Breaks off the current and every later send or receive. Safe from any thread while
    // the socket object lives.
    void interrupt();
    void close();

    bool is_open() const { return fd_ >= 0; }
    bool timed_out() const { return timed_out_; }
    std::uint16_t port() const { return port_; }

private:
    bool wait_ready(short events, int timeout_ms);
    bool past_deadline();

    int fd_ = -1;
    int wake_[2] = {-1, -1};  // a pipe whose write end interrupt() writes
    std::mutex wake_mutex_;  // guards the pipe against interrupt() racing close()
    std::atomic<bool> interrupted_{false};
    bool timed_out_ = false;
    int receive_error_ = 0;
    std::uint16_t port_ = 0;
    socket_timeouts timeouts_;
    std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::time_point::max();
};

}  // namespace platform

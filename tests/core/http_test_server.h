#pragma once
// A tiny HTTP server for tests, on 127.0.0.1 with an ephemeral port. Connection i gets
// reply i (the last reply repeats); every request head received is recorded.
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvix::test {

struct http_reply {
    enum ending_kind { close, reset, hang, silent };
    std::string bytes;
    ending_kind ending = close;  // hang: send, then keep the connection open; silent: send nothing
    std::size_t piece = 0;       // when non-zero, sent in pieces of this size with small pauses
    // A hostile server: after `bytes`, `repeat` is sent over and over until the client goes
    // (at most `repeat_limit` bytes); with `trickle_ms`, every byte of it goes alone, that far
    // apart.
    std::string repeat = {};
    std::size_t repeat_limit = 256u << 20;
    int trickle_ms = 0;
};

// "HTTP/1.0 <status>\r\n<headers>\r\n<body>" with a Content-Length header of the body.
std::string http_response(const std::string& status, const std::string& body,
                          const std::string& headers = "");

class http_test_server {
public:
    // `on_request` runs on the server thread with each request head, before the reply.
    explicit http_test_server(std::vector<http_reply> replies,
                              std::function<void(const std::string&)> on_request = {});
    ~http_test_server();

    int port() const { return port_; }
    std::string url(const std::string& path) const;
    std::vector<std::string> requests() const;
    // Bytes sent to clients so far.
    std::size_t sent() const { return sent_; }

private:
    void serve();
    void answer(int connection, const http_reply& reply);
    bool wait_readable(int fd, int timeout_ms) const;
    bool send_bytes(int connection, const char* data, std::size_t size, const http_reply& reply, bool trickle);

    std::vector<http_reply> replies_;
    std::function<void(const std::string&)> on_request_;
    int listener_ = -1;
    int stop_pipe_[2] = {-1, -1};
    int port_ = 0;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::atomic<std::size_t> sent_{0};
    std::thread thread_;
};

}  // namespace orvix::test

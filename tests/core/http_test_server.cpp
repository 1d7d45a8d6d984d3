#include "tests/core/http_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace orvix::test {

std::string http_response(const std::string& status, const std::string& body, const std::string& headers) {
    return "HTTP/1.0 " + status + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" +
           headers + "\r\n" + body;
}

http_test_server::http_test_server(std::vector<http_reply> replies,
                                   std::function<void(const std::string&)> on_request)
    : replies_(std::move(replies)), on_request_(std::move(on_request)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::pipe(stop_pipe_) != 0)
        throw std::runtime_error("test server cannot listen");
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

http_test_server::~http_test_server() {
    [[maybe_unused]] ssize_t ignored = ::write(stop_pipe_[1], "x", 1);
    thread_.join();
    for (int fd : {listener_, stop_pipe_[0], stop_pipe_[1]}) ::close(fd);
}

std::string http_test_server::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> http_test_server::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

// Readable within the time-out; false also when the server is asked to stop.
bool http_test_server::wait_readable(int fd, int timeout_ms) const {
    pollfd fds[2] = {{fd, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    return ::poll(fds, 2, timeout_ms) > 0 && !fds[1].revents && fds[0].revents;
}

void http_test_server::serve() {
    for (std::size_t index = 0;; ++index) {
        if (!wait_readable(listener_, -1)) return;
        int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) return;
        answer(connection, replies_[std::min(index, replies_.size() - 1)]);
    }
}

// False once the client has gone, stopped reading for long, or the server is asked to stop.
bool http_test_server::send_bytes(int connection, const char* data, std::size_t size, const http_reply& reply,
                                  bool trickle) {
    const std::size_t step = trickle ? 1 : reply.piece ? reply.piece : size;
    for (std::size_t at = 0; at < size;) {
        pollfd fds[2] = {{connection, POLLOUT, 0}, {stop_pipe_[0], POLLIN, 0}};
        if (::poll(fds, 2, 10000) <= 0 || fds[1].revents || !(fds[0].revents & POLLOUT)) return false;
        ssize_t n = ::send(connection, data + at, std::min(step, size - at), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (n <= 0) return false;
        at += static_cast<std::size_t>(n);
        sent_ += static_cast<std::size_t>(n);
        const int pause = trickle ? reply.trickle_ms : reply.piece ? 2 : 0;
        pollfd stop{stop_pipe_[0], POLLIN, 0};
        if (pause && ::poll(&stop, 1, pause) > 0) return false;
    }
    return true;
}

void http_test_server::answer(int connection, const http_reply& reply) {
    // The request head: up to the empty line, the client's end, or two seconds.
    std::string request;
    char buffer[65536];
    std::size_t searched = 0;
    while (request.find("\r\n\r\n", searched) == std::string::npos && wait_readable(connection, 2000)) {
        searched = request.size() < 3 ? 0 : request.size() - 3;
        ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, static_cast<std::size_t>(n));
    }
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
    }
    if (on_request_) on_request_(request);
    int one = 1;
    ::setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (reply.ending != http_reply::silent) {
        bool going = send_bytes(connection, reply.bytes.data(), reply.bytes.size(), reply, false);
        for (std::size_t total = 0; going && !reply.repeat.empty() && total < reply.repeat_limit;
             total += reply.repeat.size())
            going = send_bytes(connection, reply.repeat.data(), reply.repeat.size(), reply, reply.trickle_ms > 0);
    }
    if (reply.ending == http_reply::reset) {
        linger abort{1, 0};
        ::setsockopt(connection, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    }
    if (reply.ending == http_reply::hang || reply.ending == http_reply::silent) {
        // Keep the connection until the client gives up.
        while (wait_readable(connection, 10000) && ::recv(connection, buffer, sizeof buffer, 0) > 0) {
        }
    }
    ::close(connection);
}

}  // namespace orvix::test

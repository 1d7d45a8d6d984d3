/*
 * Implements tcp_socket over a non-blocking descriptor. Every send, receive or connect attempt
 * that would block polls both the socket and the read end of a pipe, so interrupt() can wake that
 * poll from another thread by writing one byte. Each wait is bounded by the smaller of its own
 * time-out and the overall deadline, and timed_out_ records when a failure came from time running
 * out. wake_mutex_ keeps interrupt() from writing into a pipe that close() is closing.
 */
#include "platform/socket.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>

namespace platform {
namespace {

using clock_type = std::chrono::steady_clock;

int remaining_ms(clock_type::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now());
    // Rounds down to whole milliseconds; a passed deadline gives 0, so poll returns at once.
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

tcp_socket::~tcp_socket() { close(); }

void tcp_socket::close() {
    std::lock_guard lock(wake_mutex_);
    // The socket and both pipe ends are closed under the lock and set to -1, so a second close
    // does nothing.
    for (int* fd : {&fd_, &wake_[0], &wake_[1]}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

void tcp_socket::interrupt() {
    // The flag is set before the write and no shown code clears it, so every later call fails even
    // when no pipe exists yet.
    interrupted_ = true;
    std::lock_guard lock(wake_mutex_);
    if (wake_[1] >= 0) {
        char byte = 1;
        [[maybe_unused]] ssize_t ignored = ::write(wake_[1], &byte, 1);
    }
}

// Waits until the socket is ready for `events`; false on a time-out, an interrupt or an
// error of the wait itself.
bool tcp_socket::wait_ready(short events, int timeout_ms) {
    // For example, a 5000 ms time-out with the deadline 2 s away waits at most 2 s.
    auto deadline = std::min(clock_type::now() + std::chrono::milliseconds(timeout_ms), deadline_);
    for (;;) {
        if (interrupted_) return false;
        pollfd fds[2] = {{fd_, events, 0}, {wake_[0], POLLIN, 0}};
        int n = ::poll(fds, 2, remaining_ms(deadline));
        if (n < 0 && errno == EINTR) continue;
        // A byte on the pipe ends the wait with false. The byte is not read back, so later waits
        // also end at once.
        if (n < 0 || fds[1].revents) return false;
        if (n == 0) {
            timed_out_ = true;
            return false;
        }
        return true;  // ready, or an error that the following call reports
    }
}

bool tcp_socket::past_deadline() {
    if (clock_type::now() < deadline_) return false;
    timed_out_ = true;
    return true;
}

bool tcp_socket::connect(const std::string& host, std::uint16_t port, const socket_timeouts& timeouts,
                         std::string& error) {
    close();
    timeouts_ = timeouts;
    timed_out_ = false;
    std::unique_lock lock(wake_mutex_);
    // O_NONBLOCK keeps interrupt()'s write from blocking even when the pipe is full.
    int made = ::pipe2(wake_, O_CLOEXEC | O_NONBLOCK);
    lock.unlock();
    if (made != 0) {
        error = std::strerror(errno);
        return false;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    std::string service = std::to_string(port);
    if (int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0) {
        error = ::gai_strerror(rc);
        return false;
    }
    // Each address in turn: "localhost" may give ::1 first while the server listens on 127.0.0.1.
    error = std::strerror(ETIMEDOUT);  // when the deadline passed before the first try
    for (addrinfo* a = found; a && !past_deadline(); a = a->ai_next) {
        // Cleared for each address, so timed_out_ tells only whether the last attempt ran out of
        // time.
        timed_out_ = false;  // the cause told is the last address's
        fd_ = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd_ < 0) {
            error = std::strerror(errno);
            continue;
        }
        int rc = ::connect(fd_, a->ai_addr, a->ai_addrlen);
        // A connect broken off by a signal goes on by itself, as one in progress does.
        const bool pending = rc != 0 && (errno == EINPROGRESS || errno == EINTR);
        if (pending && wait_ready(POLLOUT, timeouts.connect_ms)) {
            int so_error = 0;
            socklen_t length = sizeof so_error;
            ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &so_error, &length);
            rc = so_error == 0 ? 0 : -1;
            errno = so_error;
        } else if (pending) {
            // The wait failed: a time-out is reported as ETIMEDOUT, and an interrupt or a poll
            // error as EINTR.
            errno = timed_out_ ? ETIMEDOUT : EINTR;
        }
        if (rc == 0) {
            port_ = port;
            ::freeaddrinfo(found);
            return true;
        }
        error = std::strerror(errno);
        ::close(fd_);
        fd_ = -1;
        // After an interrupt the remaining addresses are not tried.
        if (interrupted_) break;
    }
    ::freeaddrinfo(found);
    return false;
}

bool tcp_socket::send_all(const char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        if (fd_ < 0 || interrupted_ || past_deadline()) return false;
        // MSG_NOSIGNAL makes a closed peer give an error here instead of a SIGPIPE that would stop
        // the process.
        ssize_t n = ::send(fd_, data + done, size - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && wait_ready(POLLOUT, timeouts_.send_ms))
            continue;
        return false;
    }
    return true;
}

long tcp_socket::receive(char* data, std::size_t size) {
    for (;;) {
        if (fd_ < 0 || interrupted_ || past_deadline()) return -1;
        ssize_t n = ::recv(fd_, data, size, 0);
        // 0 means the peer ended in order and is returned as is.
        if (n >= 0) return static_cast<long>(n);
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (wait_ready(POLLIN, timeouts_.receive_ms)) continue;
            return -1;
        }
        // Recorded only for system errors; time-outs and interrupts return -1 without changing it.
        receive_error_ = errno;
        return -1;
    }
}

}  // namespace platform

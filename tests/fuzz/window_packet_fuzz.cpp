#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/main_thread.h"
#include "platform/shared_memory.h"
#include "platform/window_registry.h"
#include "tests/fuzz/parser_checks.h"

namespace orvix::test {
namespace {

constexpr platform::window_handle fuzz_window = 7001;

// One packet to this process's window socket, as another process would send it; its answer.
std::string send_packet(const std::string& packet) {
    const std::string path = platform::private_runtime_folder() + "/windows/" + std::to_string(getpid());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) std::abort();
    std::memcpy(address.sun_path, path.c_str(), path.size());
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) std::abort();
    timeval tv{2, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::string reply;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) std::abort();
    if (send(fd, packet.data(), packet.size(), MSG_NOSIGNAL) >= 0) {
        char buffer[4096];
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) reply.assign(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    return reply;
}

}  // namespace

void check_window_packet_input(const std::uint8_t* data, std::size_t size) {
    // A socket's path has room for 107 bytes: a deep scratch folder gets a short scope.
    static const bool scoped = [] {
        const std::string path = platform::private_runtime_folder() + "/windows/" + std::to_string(getpid());
        if (path.size() >= sizeof(sockaddr_un::sun_path))
            setenv("ORVIX_KERNEL_SCOPE", ("wp" + std::to_string(getpid())).c_str(), 1);
        return true;
    }();
    (void)scoped;
    platform::set_main_thread();
    platform::set_remote_window_handler([](platform::window_handle, const std::string&, std::uintptr_t,
                                           std::intptr_t) {});
    platform::register_window(fuzz_window, "fuzz class", "fuzz title");
    // Whatever a peer sends, the answer is a window number, a flag, nothing or the window
    // table (which names our window), and the registry goes on serving: our window is still
    // found afterwards.
    const std::string reply =
        send_packet(std::string(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 4000)));
    if (reply.rfind("windows", 0) == 0) {
        if (reply.find("fuzz title") == std::string::npos) std::abort();
    } else if (reply.find_first_not_of("0123456789") != std::string::npos) {
        std::abort();
    }
    platform::serve_main_thread_requests();
    const platform::found_window found = platform::find_window("fuzz class", "fuzz title");
    if (found.window != fuzz_window) std::abort();
}

}  // namespace orvix::test

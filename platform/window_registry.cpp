// Thread rules: `registry::mutex` guards the window table and the handler; the serving
// thread takes it only to look up or copy, never while it talks to a socket.
#include "platform/window_registry.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/main_thread.h"
#include "platform/process.h"
#include "platform/shared_memory.h"

namespace platform {
namespace {

constexpr int answer_timeout_ms = 500;
constexpr std::size_t packet_limit = 4096;

struct window_entry {
    std::string class_name;
    std::string title;
};

struct registry {
    std::mutex mutex;
    std::map<window_handle, window_entry> windows;
    remote_window_handler handler;
    int listen_fd = -1;
    int stop_pipe[2] = {-1, -1};
    std::thread server;
    std::string socket_path;
};

registry& reg() {
    static registry* r = new registry;  // the serving thread may outlive static destruction
    return *r;
}

// The socket folder and the processes registered in it, kept while nothing changes there:
// a look-up touches the file system only after the folder changed (inotify says so) or the
// environment that names it did.
struct folder_cache {
    std::mutex mutex;
    std::string key;     // the environment the folder was found for
    std::string folder;  // "" until found
    int watch_fd = -1;   // inotify on the folder; -1 when it could not be watched
    bool listed = false;
    std::vector<int> processes;
};

folder_cache& cache() {
    static folder_cache* c = new folder_cache;  // used by the serving thread too
    return *c;
}

std::string environment_key() {
    std::string key;
    for (const char* name : {"XDG_RUNTIME_DIR", "ORVIX_KERNEL_SCOPE", "DISPLAY", "ORVIX_DISPLAY"}) {
        const char* value = std::getenv(name);
        key += value ? value : "";
        key += '\n';
    }
    return key;
}

void forget_folder(folder_cache& c) {
    if (c.watch_fd >= 0) close(c.watch_fd);
    c.watch_fd = -1;
    c.folder.clear();
    c.listed = false;
}

// Drains the folder's events; true when something in it (or the folder itself) changed.
bool folder_changed(folder_cache& c) {
    if (c.watch_fd < 0) return true;
    alignas(inotify_event) char buf[4096];
    bool changed = false;
    for (ssize_t n; (n = read(c.watch_fd, buf, sizeof buf)) > 0;) {
        changed = true;
        for (char* at = buf; at < buf + n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(at);
            if (e->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) forget_folder(c);
            at += sizeof(inotify_event) + e->len;
        }
        if (c.watch_fd < 0) break;
    }
    return changed;
}

// Makes the folder (when needed) and starts watching it; the cache's lock is held.
const std::string& known_folder(folder_cache& c) {
    const std::string key = environment_key();
    if (key != c.key) {
        forget_folder(c);
        c.key = key;
    }
    if (c.folder.empty() || c.watch_fd < 0) {
        forget_folder(c);
        std::string folder = private_runtime_folder() + "/windows";
        mkdir(folder.c_str(), 0700);
        c.watch_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (c.watch_fd >= 0 &&
            inotify_add_watch(c.watch_fd, folder.c_str(),
                              IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF) < 0) {
            close(c.watch_fd);
            c.watch_fd = -1;
        }
        c.folder = folder;
    }
    return c.folder;
}

std::string socket_folder() {
    folder_cache& c = cache();
    std::lock_guard lock(c.mutex);
    if (folder_changed(c)) c.listed = false;
    return known_folder(c);
}

bool make_address(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    return true;
}

std::vector<std::string> split_fields(const std::string& packet) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (start <= packet.size()) {
        std::size_t end = packet.find('\0', start);
        if (end == std::string::npos) end = packet.size();
        fields.push_back(packet.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

std::string join_fields(const std::vector<std::string>& fields) {
    std::string packet;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) packet.push_back('\0');
        packet += fields[i];
    }
    return packet;
}

bool matches(const window_entry& e, const std::string& class_name, const std::string& title) {
    return (class_name.empty() || e.class_name == class_name) && (title.empty() || e.title == title);
}

window_handle find_local(const std::string& class_name, const std::string& title) {
    std::lock_guard lock(reg().mutex);
    for (const auto& [handle, entry] : reg().windows)
        if (matches(entry, class_name, title)) return handle;
    return 0;
}

bool deliver_local(window_handle window, const std::string& message_name, std::uintptr_t wparam,
                   std::intptr_t lparam) {
    remote_window_handler handler;
    {
        std::lock_guard lock(reg().mutex);
        if (!reg().windows.count(window)) return false;
        handler = reg().handler;
    }
    if (handler)
        queue_on_main_thread([handler, window, message_name, wparam, lparam] {
            handler(window, message_name, wparam, lparam);
        });
    return true;
}

std::string answer(const std::string& packet) {
    auto f = split_fields(packet);
    if (f.size() == 3 && f[0] == "find") {
        window_handle w = find_local(f[1], f[2]);
        return w ? std::to_string(w) : "";
    }
    if (f.size() == 5 && f[0] == "post")
        return deliver_local(std::stoull(f[1]), f[2], std::stoull(f[3]), std::stoll(f[4])) ? "1" : "0";
    if (f.size() == 2 && f[0] == "front") return deliver_local(std::stoull(f[1]), "", 0, 0) ? "1" : "0";
    return "";
}

// Answers a client whose request has come; never waits for it.
void answer_client(int client) {
    char buf[packet_limit];
    ssize_t n = recv(client, buf, sizeof buf, MSG_DONTWAIT);
    if (n <= 0) return;
    std::string reply;
    try {
        reply = answer(std::string(buf, static_cast<std::size_t>(n)));
    } catch (const std::exception&) {
        reply = "";  // a malformed number from a peer
    }
    send(client, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

// Clients are served side by side: one that connects and says nothing only waits out its
// own time, and when too many wait the oldest is let go, so no client can hold the others.
constexpr std::size_t client_limit = 64;

struct waiting_client {
    int fd;
    std::chrono::steady_clock::time_point until;
};

int wait_ms(const std::vector<waiting_client>& clients) {
    if (clients.empty()) return -1;
    auto first = clients.front().until;
    for (const auto& c : clients) first = std::min(first, c.until);
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(first - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) + 1 : 0;
}

void serve_loop(int listen_fd, int stop_fd) {
    std::vector<waiting_client> clients;
    for (;;) {
        std::vector<pollfd> fds{{listen_fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
        for (const auto& c : clients) fds.push_back({c.fd, POLLIN, 0});
        if (poll(fds.data(), fds.size(), wait_ms(clients)) < 0) continue;
        if (fds[1].revents) break;
        const auto now = std::chrono::steady_clock::now();
        std::vector<waiting_client> still;
        for (std::size_t i = 0; i < clients.size(); ++i) {
            if (fds[i + 2].revents) {
                answer_client(clients[i].fd);
                close(clients[i].fd);
            } else if (now >= clients[i].until) {
                close(clients[i].fd);
            } else {
                still.push_back(clients[i]);
            }
        }
        clients.swap(still);
        if (fds[0].revents & POLLIN) {
            int client = accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (client < 0) continue;
            if (clients.size() >= client_limit) {
                close(clients.front().fd);
                clients.erase(clients.begin());
            }
            clients.push_back({client, now + std::chrono::milliseconds(answer_timeout_ms)});
        }
    }
    for (const auto& c : clients) close(c.fd);
}

std::vector<int> registered_processes();
std::string path_of(int process);

// Sockets of processes that ended without removing theirs (killed ones).
void remove_stale_sockets() {
    for (int process : registered_processes())
        if (process != getpid() && !process_alive(process)) unlink(path_of(process).c_str());
}

void start_serving() {
    registry& r = reg();
    if (r.listen_fd >= 0) return;
    remove_stale_sockets();
    std::string path = socket_folder() + "/" + std::to_string(getpid());
    sockaddr_un address;
    if (!make_address(path, address)) return;
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    unlink(path.c_str());  // left by an ended process that had our id
    mode_t old_mask = umask(077);
    int bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    umask(old_mask);
    if (bound != 0 || listen(fd, 16) != 0 || pipe2(r.stop_pipe, O_CLOEXEC) != 0) {
        close(fd);
        return;
    }
    r.listen_fd = fd;
    r.socket_path = path;
    r.server = std::thread(serve_loop, fd, r.stop_pipe[0]);
}

// Sends one request to the process owning `path`; empty answer when it does not answer.
std::string ask(const std::string& path, const std::string& packet, bool& refused, bool& silent) {
    refused = false;
    silent = false;
    sockaddr_un address;
    if (!make_address(path, address)) return "";
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) return "";
    timeval tv{0, answer_timeout_ms * 1000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    std::string reply;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        refused = errno == ECONNREFUSED || errno == ENOENT;
        silent = errno == EAGAIN || errno == EINPROGRESS;
    } else if (send(fd, packet.data(), packet.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(packet.size())) {
        char buf[packet_limit];
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n > 0) reply.assign(buf, static_cast<std::size_t>(n));
        silent = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    } else {
        silent = errno == EAGAIN || errno == EWOULDBLOCK;
    }
    close(fd);
    return reply;
}

std::string path_of(int process) { return socket_folder() + "/" + std::to_string(process); }

std::string ask_process(int process, const std::string& packet, bool* silent_out = nullptr) {
    bool refused = false, silent = false;
    std::string reply = ask(path_of(process), packet, refused, silent);
    if (silent_out) *silent_out = silent;
    if (refused && !process_alive(process)) unlink(path_of(process).c_str());
    return reply;
}

std::vector<int> list_processes(const std::string& folder) {
    std::vector<int> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        if (!name.empty() && name.size() < 10 && name.find_first_not_of("0123456789") == std::string::npos)
            out.push_back(std::stoi(name));
    }
    return out;
}

std::vector<int> registered_processes() {
    folder_cache& c = cache();
    std::lock_guard lock(c.mutex);
    if (folder_changed(c)) c.listed = false;
    const std::string folder = known_folder(c);
    if (!c.listed || c.watch_fd < 0) {
        c.processes = list_processes(folder);
        c.listed = c.watch_fd >= 0;
    }
    return c.processes;
}

bool send_to(const found_window& target, const std::vector<std::string>& fields) {
    if (!target) return false;
    if (target.process == getpid()) {
        return answer(join_fields(fields)) == "1";
    }
    return ask_process(target.process, join_fields(fields)) == "1";
}

}  // namespace

void register_window(window_handle window, const std::string& class_name, const std::string& title) {
    {
        std::lock_guard lock(reg().mutex);
        reg().windows[window] = {class_name, title};
    }
    static std::mutex start_mutex;
    std::lock_guard lock(start_mutex);
    try {
        start_serving();
    } catch (const std::exception&) {
        // No private folder: our windows are still found from inside this process.
    }
}

void unregister_window(window_handle window) {
    std::lock_guard lock(reg().mutex);
    reg().windows.erase(window);
}

found_window find_window(const std::string& class_name, const std::string& title) {
    if (window_handle w = find_local(class_name, title)) return {getpid(), w};
    std::vector<int> processes;
    try {
        processes = registered_processes();
    } catch (const std::exception&) {
        return {};
    }
    bool unsure = false;
    for (int process : processes) {
        if (process == getpid()) continue;
        bool silent = false;
        std::string reply = ask_process(process, join_fields({"find", class_name, title}), &silent);
        if (!reply.empty() && reply.find_first_not_of("0123456789") == std::string::npos)
            return {process, static_cast<window_handle>(std::stoull(reply))};
        unsure = unsure || silent;
    }
    found_window none;
    none.unsure = unsure;
    return none;
}

bool post_registered_message(const found_window& target, const std::string& message_name,
                             std::uintptr_t wparam, std::intptr_t lparam) {
    if (message_name.empty()) return false;
    return send_to(target, {"post", std::to_string(target.window), message_name, std::to_string(wparam),
                            std::to_string(lparam)});
}

bool bring_window_to_front(const found_window& target) {
    return send_to(target, {"front", std::to_string(target.window)});
}

void set_remote_window_handler(remote_window_handler handler) {
    std::lock_guard lock(reg().mutex);
    reg().handler = std::move(handler);
}

void close_window_registry() {
    registry& r = reg();
    if (r.listen_fd < 0) return;
    char stop = 1;
    [[maybe_unused]] auto n = write(r.stop_pipe[1], &stop, 1);
    if (r.server.joinable()) r.server.join();
    close(r.listen_fd);
    close(r.stop_pipe[0]);
    close(r.stop_pipe[1]);
    unlink(r.socket_path.c_str());
    r.listen_fd = -1;
    std::lock_guard lock(r.mutex);
    r.windows.clear();
}

}  // namespace platform

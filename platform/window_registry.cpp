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
// A whole window table; a larger one is not kept, its windows are asked for one by one.
constexpr std::size_t table_limit = 65536;

struct window_entry {
    std::string class_name;
    std::string title;
};

struct registry {
    std::mutex mutex;
    std::map<window_handle, window_entry> windows;
    remote_window_handler handler;
    int listen_fd = -1;
    // One byte per event to the serving thread: stop, or the window table changed.
    int stop_pipe[2] = {-1, -1};
    std::thread server;
    std::string socket_path;
};

registry& reg() {
    static registry* r = new registry;  // the serving thread may outlive static destruction
    return *r;
}

constexpr char stop_serving = 1, table_changed = 2;

// Tells the serving thread (when there is one) to let go of every kept table answer; the
// registry's lock is held.
void windows_changed(registry& r) {
    if (r.listen_fd < 0) return;
    [[maybe_unused]] auto n = write(r.stop_pipe[1], &table_changed, 1);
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

// "windows", then handle, class and title of each window.
std::string window_table() {
    std::vector<std::string> fields{"windows"};
    std::lock_guard lock(reg().mutex);
    for (const auto& [handle, entry] : reg().windows) {
        fields.push_back(std::to_string(handle));
        fields.push_back(entry.class_name);
        fields.push_back(entry.title);
    }
    return join_fields(fields);
}

std::string answer(const std::string& packet) {
    auto f = split_fields(packet);
    if (f.size() == 1 && f[0] == "windows") return window_table();
    if (f.size() == 3 && f[0] == "find") {
        window_handle w = find_local(f[1], f[2]);
        return w ? std::to_string(w) : "";
    }
    if (f.size() == 5 && f[0] == "post")
        return deliver_local(std::stoull(f[1]), f[2], std::stoull(f[3]), std::stoll(f[4])) ? "1" : "0";
    if (f.size() == 2 && f[0] == "front") return deliver_local(std::stoull(f[1]), "", 0, 0) ? "1" : "0";
    return "";
}

// Answers a client whose request has come; never waits for it. True when the client asked
// for the window table: its connection is kept open until the table changes.
bool answer_client(int client) {
    char buf[packet_limit];
    ssize_t n = recv(client, buf, sizeof buf, MSG_DONTWAIT);
    if (n <= 0) return false;
    std::string reply;
    try {
        reply = answer(std::string(buf, static_cast<std::size_t>(n)));
    } catch (const std::exception&) {
        reply = "";  // a malformed number from a peer
    }
    const bool sent = send(client, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT) ==
                      static_cast<ssize_t>(reply.size());
    return sent && reply.rfind("windows", 0) == 0;
}

// Clients are served side by side: one that connects and says nothing only waits out its
// own time, and when too many wait the oldest is let go, so no client can hold the others.
// The same bound holds for kept table answers: one let go is asked for again.
constexpr std::size_t client_limit = 64;

// Keeps `fd` in `fds`, letting go of the oldest when there are too many.
void keep_bounded(std::vector<int>& fds, int fd) {
    if (fds.size() >= client_limit) {
        close(fds.front());
        fds.erase(fds.begin());
    }
    fds.push_back(fd);
}

// Drains the serving thread's pipe; false when it was told to stop. A change of the window
// table closes every kept answer: their clients see it and ask again.
bool take_events(int stop_fd, std::vector<int>& kept) {
    char events[64];
    const ssize_t n = read(stop_fd, events, sizeof events);
    if (n <= 0) return true;
    if (std::memchr(events, stop_serving, static_cast<std::size_t>(n))) return false;
    for (int fd : kept) close(fd);
    kept.clear();
    return true;
}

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
    // Connections whose table answer is kept by the client; it hangs up when done with it.
    std::vector<int> kept;
    for (;;) {
        std::vector<pollfd> fds{{listen_fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
        for (const auto& c : clients) fds.push_back({c.fd, POLLIN, 0});
        for (int fd : kept) fds.push_back({fd, POLLIN, 0});
        if (poll(fds.data(), fds.size(), wait_ms(clients)) < 0) continue;
        std::vector<int> still_kept;
        for (std::size_t i = 0; i < kept.size(); ++i) {
            if (fds[2 + clients.size() + i].revents) close(kept[i]);
            else still_kept.push_back(kept[i]);
        }
        kept.swap(still_kept);
        if (fds[1].revents && !take_events(stop_fd, kept)) break;
        const auto now = std::chrono::steady_clock::now();
        std::vector<waiting_client> still;
        for (std::size_t i = 0; i < clients.size(); ++i) {
            if (fds[i + 2].revents) {
                if (answer_client(clients[i].fd)) keep_bounded(kept, clients[i].fd);
                else close(clients[i].fd);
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
    for (int fd : kept) close(fd);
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
    {
        std::lock_guard lock(r.mutex);
        if (r.listen_fd >= 0) return;
    }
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
    // Never blocks a writer: a full pipe already holds the news of a change.
    if (bound != 0 || listen(fd, 16) != 0 || pipe2(r.stop_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        close(fd);
        return;
    }
    r.server = std::thread(serve_loop, fd, r.stop_pipe[0]);
    std::lock_guard lock(r.mutex);
    r.listen_fd = fd;
    r.socket_path = path;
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

// What other processes told of their windows, each table kept while its process keeps the
// connection of that answer open: the process closes it when its windows change, or ends.
struct kept_table {
    int fd = -1;
    std::vector<std::pair<window_handle, window_entry>> windows;
};

struct kept_tables {
    std::mutex mutex;
    std::map<int, kept_table> by_process;
};

kept_tables& kept() {
    static kept_tables* k = new kept_tables;  // fds kept to the end of the process
    return *k;
}

// Nothing came on a kept connection: neither a hang-up nor a stray packet.
bool quiet(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) == 0;
}

enum class table_answer { kept, unusable, silent, refused };

// Asks `process` for its window table over a connection it then keeps; the table goes to
// `out`. `unusable` when it answered with something else (or too much).
table_answer ask_table(int process, kept_table& out) {
    bool refused = false, silent = false;
    sockaddr_un address;
    if (!make_address(path_of(process), address)) return table_answer::unusable;
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) return table_answer::unusable;
    timeval tv{0, answer_timeout_ms * 1000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    const std::string packet = "windows";
    std::vector<char> buf(table_limit + 1);
    ssize_t n = -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        refused = errno == ECONNREFUSED || errno == ENOENT;
        silent = errno == EAGAIN || errno == EINPROGRESS;
    } else if (send(fd, packet.data(), packet.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(packet.size())) {
        n = recv(fd, buf.data(), buf.size(), 0);
        silent = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    } else {
        silent = errno == EAGAIN || errno == EWOULDBLOCK;
    }
    if (n > 0 && static_cast<std::size_t>(n) <= table_limit) {
        const auto f = split_fields(std::string(buf.data(), static_cast<std::size_t>(n)));
        if (f[0] == "windows" && f.size() % 3 == 1) {
            out.windows.clear();
            try {
                for (std::size_t i = 1; i < f.size(); i += 3)
                    out.windows.push_back({std::stoull(f[i]), {f[i + 1], f[i + 2]}});
                out.fd = fd;
                return table_answer::kept;
            } catch (const std::exception&) {
                // a malformed handle: not kept
            }
        }
    }
    close(fd);
    if (refused && !process_alive(process)) unlink(path_of(process).c_str());
    if (refused) return table_answer::refused;
    return silent ? table_answer::silent : table_answer::unusable;
}

// The kept table of `process` while it is still good; closes and forgets one that is not.
// The lock of kept() is held.
const kept_table* good_table(std::map<int, kept_table>& tables, int process) {
    auto it = tables.find(process);
    if (it == tables.end()) return nullptr;
    if (quiet(it->second.fd)) return &it->second;
    close(it->second.fd);
    tables.erase(it);
    return nullptr;
}

// Forgets the tables of processes whose sockets are gone; the lock of kept() is held.
void forget_unlisted(std::map<int, kept_table>& tables, const std::vector<int>& processes) {
    for (auto it = tables.begin(); it != tables.end();) {
        if (std::find(processes.begin(), processes.end(), it->first) != processes.end()) {
            ++it;
            continue;
        }
        close(it->second.fd);
        it = tables.erase(it);
    }
}

window_handle find_in(const kept_table& table, const std::string& class_name, const std::string& title) {
    for (const auto& [handle, entry] : table.windows)
        if (matches(entry, class_name, title)) return handle;
    return 0;
}

// Asks `process` for its window table, kept from then on, or when it gives none, for the
// window alone. `unsure` is set when it did not answer in time.
found_window ask_for_window(int process, const std::string& class_name, const std::string& title, bool& unsure) {
    kept_table fresh;
    switch (ask_table(process, fresh)) {
        case table_answer::kept: {
            const window_handle w = find_in(fresh, class_name, title);
            const int fd = fresh.fd;
            kept_tables& k = kept();
            std::lock_guard lock(k.mutex);
            if (!k.by_process.try_emplace(process, std::move(fresh)).second) close(fd);  // another thread's came first
            return w ? found_window{process, w} : found_window{};
        }
        case table_answer::unusable: {
            bool silent = false;
            std::string reply = ask_process(process, join_fields({"find", class_name, title}), &silent);
            unsure = unsure || silent;
            if (!reply.empty() && reply.find_first_not_of("0123456789") == std::string::npos)
                return {process, static_cast<window_handle>(std::stoull(reply))};
            return {};
        }
        case table_answer::silent:
            unsure = true;
            return {};
        case table_answer::refused:
            return {};
    }
    return {};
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
        windows_changed(reg());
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
    if (reg().windows.erase(window)) windows_changed(reg());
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

found_window find_window_kept(const std::string& class_name, const std::string& title) {
    if (window_handle w = find_local(class_name, title)) return {getpid(), w};
    std::vector<int> processes;
    try {
        processes = registered_processes();
    } catch (const std::exception&) {
        return found_window{};
    }
    kept_tables& k = kept();
    {
        std::lock_guard lock(k.mutex);
        forget_unlisted(k.by_process, processes);
    }
    bool unsure = false;
    for (int process : processes) {
        if (process == getpid()) continue;
        {
            std::lock_guard lock(k.mutex);
            if (const kept_table* table = good_table(k.by_process, process)) {
                if (window_handle w = find_in(*table, class_name, title)) return {process, w};
                continue;
            }
        }
        if (found_window w = ask_for_window(process, class_name, title, unsure)) return w;
    }
    found_window none;
    none.unsure = unsure;
    return none;
}

int watch_kept_window(const std::string& class_name, const std::string& title) {
    kept_tables& k = kept();
    std::lock_guard lock(k.mutex);
    for (auto it = k.by_process.begin(); it != k.by_process.end();) {
        if (!quiet(it->second.fd)) {
            close(it->second.fd);
            it = k.by_process.erase(it);
            continue;
        }
        if (find_in(it->second, class_name, title)) return fcntl(it->second.fd, F_DUPFD_CLOEXEC, 0);
        ++it;
    }
    return -1;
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
    int listen_fd = -1;
    {
        std::lock_guard lock(r.mutex);
        std::swap(listen_fd, r.listen_fd);  // no more news of changes
    }
    if (listen_fd < 0) return;
    // The stop must get through a pipe full of changes; the serving thread drains it.
    while (write(r.stop_pipe[1], &stop_serving, 1) != 1) {
        if (errno != EAGAIN && errno != EINTR) break;
        pollfd room{r.stop_pipe[1], POLLOUT, 0};
        poll(&room, 1, -1);
    }
    if (r.server.joinable()) r.server.join();
    close(listen_fd);
    close(r.stop_pipe[0]);
    close(r.stop_pipe[1]);
    unlink(r.socket_path.c_str());
    std::lock_guard lock(r.mutex);
    r.windows.clear();
}

}  // namespace platform

// CDDB over HTTP: a query for the disc's category, then a read of its entry. One GET per
// request on a connection of its own; the body is read line by line. Each exchange runs on
// a thread of its own while the main thread waits pumping messages, so the window keeps
// drawing and answering; its result is taken over on the main thread.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>

#include "core/log_line.h"
#include "core/socket_stream.h"
#include "models/cddb_answer.h"
#include "models/cddb_info.h"
#include "models/cddb_line.h"
#include "platform/window.h"

namespace orvix {
namespace {

const std::string cgi_command = "/~cddb/cddb.cgi?cmd=cddb+";
// User "test" on host "localhost", client "test" version "1.0", protocol level 3.
const std::string hello = "&hello=test+localhost+test+1.0&proto=3";
// A CDDB entry is a few kilobytes; a body beyond this is not one.
constexpr std::size_t body_limit = 1024 * 1024;

using clock_type = std::chrono::steady_clock;

std::atomic<long long> server_limit_ms{10000};
// The deadline of the lookup in progress, and the one the driver set for all its servers
// (main thread only); none outside.
clock_type::time_point lookup_deadline = clock_type::time_point::max();
clock_type::time_point driver_deadline = clock_type::time_point::max();
// True while the main thread waits for an exchange; a nested one is refused.
bool exchange_waiting = false;

clock_type::time_point limited(clock_type::time_point deadline) {
    return std::min(deadline, clock_type::now() + std::chrono::milliseconds(server_limit_ms.load()));
}

clock_type::time_point exchange_deadline() {
    if (lookup_deadline != clock_type::time_point::max()) return lookup_deadline;
    return limited(driver_deadline);
}

// One deadline for the query and the read of one lookup.
class lookup_time {
public:
    lookup_time() { lookup_deadline = limited(driver_deadline); }
    ~lookup_time() { lookup_deadline = clock_type::time_point::max(); }
    lookup_time(const lookup_time&) = delete;
    lookup_time& operator=(const lookup_time&) = delete;
};

// Runs the messages waiting now (and the main-thread requests); false once the quit message
// came, which is posted again for the outer loop.
bool pump_waiting_messages() {
    platform::message next;
    for (int i = 0; i < 64 && platform::peek_message(next, 0, false); ++i)
        if (!platform::pump_one_message()) return false;
    return true;
}

// Runs `work` on a thread of its own and returns its result (or throws what it threw). The
// main thread meanwhile pumps messages, so paints, timers and the message server's requests
// are served; after a quit message it only waits. The socket's deadline bounds the wait.
template <class Work>
auto off_main_thread(Work work) -> decltype(work()) {
    if (exchange_waiting) throw std::string("an exchange is already waiting");
    exchange_waiting = true;
    struct reset {
        ~reset() { exchange_waiting = false; }
    } on_exit;
    auto result = std::async(std::launch::async, std::move(work));
    bool pumping = true;
    while (result.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
        if (pumping) pumping = pump_waiting_messages();
    return result.get();
}

std::string hex_id(std::uint32_t id) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", id);
    return text;
}

std::string query_path(const cd_toc& toc) {
    std::string path = cgi_command + "query+" + hex_id(toc.disc_id) + "+" + std::to_string(toc.track_count) + "+";
    for (std::int32_t i = 0; i < toc.track_count; ++i) path += std::to_string(toc.frame_offset(std::size_t(i))) + "+";
    return path + std::to_string(toc.playing_time) + hello;
}

std::string read_path(const std::string& category, std::uint32_t id) {
    return cgi_command + "read+" + category + "+" + hex_id(id) + hello;
}

// The category goes into the next request's path: only a plain word may (CDDB's
// categories are words such as "rock" or "jazz").
bool plain_word(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text) {
        const bool word_char = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                               c == '_' || c == '-';
        if (!word_char) return false;
    }
    return true;
}

// One request: "GET <path> HTTP/1.0", no header lines. The response head is skipped (its
// status code is not looked at) within the same byte budget as the body, so a server
// cannot feed an endless head either. Throws the socket's "cannot connect to " text.
class cddb_exchange {
public:
    cddb_exchange(const std::string& server, int port, const std::string& path, clock_type::time_point deadline)
        : in_(server, port, deadline), out_(in_.buffer()) {
        out_.version = "1.0";
        out_.set_get(path);
        const std::string request = out_.request_text();
        out_.write(request.data(), std::streamsize(request.size()));
        out_.flush();
        log_line(request);
        std::string line;
        while (read_cddb_line(in_, line, budget_) && !line.empty() && line != "\r") {
        }
    }
    std::string category() { return cddb_query_category(in_, budget_); }
    void read_titles(std::string& title, std::map<std::int32_t, std::string>& tracks) {
        cddb_read_titles(in_, budget_, title, tracks);
    }

private:
    socket_istream in_;
    socket_ostream out_;
    std::size_t budget_ = body_limit;
};

// The titles a read answer brought, before they are taken over.
struct read_answer {
    std::string title;
    std::map<std::int32_t, std::string> tracks;
};

}  // namespace

std::string cddb_info::query(const std::string& server, int port, const std::string& drive_name) {
    try {
        if (!read_toc(drive_name, false)) return {};
        const std::string path = query_path(toc);
        const auto deadline = exchange_deadline();
        return off_main_thread([=] {
            cddb_exchange exchange(server, port, path, deadline);
            return exchange.category();
        });
    } catch (...) {
        return {};
    }
}

void cddb_info::set_server_limit(std::chrono::milliseconds limit) { server_limit_ms = limit.count(); }

cddb_info::deadline_scope::deadline_scope(std::chrono::steady_clock::time_point deadline) {
    driver_deadline = deadline;
}

cddb_info::deadline_scope::~deadline_scope() { driver_deadline = clock_type::time_point::max(); }

bool cddb_info::lookup_online(const std::string& server, int port, const std::string& drive_name) {
    lookup_time limit;
    try {
        // The disc, and whether its titles are held already.
        if (!read_toc(drive_name, true)) return false;
        if (toc.disc_id == loaded_id) return true;
        // Its category.
        track_titles.clear();
        const std::string category = query(server, port, drive_name);
        if (!plain_word(category)) return false;
        // Its entry.
        const std::string path = read_path(category, toc.disc_id);
        const auto deadline = exchange_deadline();
        read_answer answer = off_main_thread([=] {
            cddb_exchange exchange(server, port, path, deadline);
            read_answer got;
            exchange.read_titles(got.title, got.tracks);
            return got;
        });
        clear_names();
        // Disc and track titles.
        title = std::move(answer.title);
        track_titles = std::move(answer.tracks);
        // Without track titles the entry is no use.
        if (track_titles.empty()) return false;
        // Held, and kept in the cache file.
        split_title();
        loaded_id = toc.disc_id;
        drive = drive_name;
        append_cache();
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace orvix

#include "models/cddb_lookup.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <optional>
#include <vector>

#include "core/control_database.h"
#include "core/log_line.h"
#include "core/string_utils.h"
#include "framework/control_manager.h"
#include "framework/message_box.h"
#include "framework/window_procedure.h"
#include "platform/file_system.h"
#include "platform/window.h"

namespace orvix {
namespace {

constexpr std::uint32_t default_timeout_ms = 3000;
constexpr std::uint32_t shortest_exchange_ms = 1000;

const data_node* database_node(const std::string& key) {
    return find_database_node(control_manager::instance().database(), key);
}

bool toggle_on(const std::string& name) {
    const data_node* node = database_node("Script.PY_Options.Option.Toggle." + name);
    return node && node->value == "true";
}

// Cursor files are the skin's; we cannot draw their pictures, so one that exists shows the
// busy shape and one that cannot be loaded leaves no shape at all.
platform::cursor_handle load_cursor_file(const std::string& file) {
    return platform::file_exists(file) ? platform::load_cursor(platform::cursor_shape::wait) : 0;
}

// The cursor of the server calls; the previous one comes back unless there was none.
class server_cursor {
public:
    server_cursor() = default;
    server_cursor(const server_cursor&) = delete;
    server_cursor& operator=(const server_cursor&) = delete;
    ~server_cursor() {
        if (set_ && previous_) platform::set_cursor(previous_);
    }
    void show(const std::string& file) {
        previous_ = platform::set_cursor(load_cursor_file(file));
        set_ = true;
    }

private:
    bool set_ = false;
    platform::cursor_handle previous_ = 0;
};

// When the lookup began: the tick count the limit between servers is measured from, and the
// clock its exchanges' deadline is.
struct lookup_start {
    std::uint32_t ticks = platform::get_tick_count();
    std::chrono::steady_clock::time_point clock = std::chrono::steady_clock::now();
};

// The lookup's limit in milliseconds: "Timeout" of "CDDB.CDDB", else the default.
std::uint32_t time_limit(const data_node* cddb) {
    const data_node* timeout = cddb ? cddb->child("Timeout") : nullptr;
    return timeout ? std::uint32_t(parse_int_or_zero(timeout->value)) : default_timeout_ms;
}

struct server_address {
    std::string host;
    int port = 0;
};

// A server value is a host, asked on the settings' port, or "host:port". A port that is no
// number from 1 to 65535 is refused: asking port 80 instead would reach some other service.
std::optional<server_address> parse_server(const std::string& value, int default_port) {
    const auto colon = value.find(':');
    if (colon == std::string::npos) return server_address{value, default_port};
    const std::string port_text = value.substr(colon + 1);
    int port = 0;
    const auto [end, error] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
    if (colon == 0 || error != std::errc() || end != port_text.data() + port_text.size() || port < 1 || port > 65535) {
        log_line("CDDB server \"" + value + "\" refused: not a host or host:port with a port from 1 to 65535");
        return std::nullopt;
    }
    return server_address{value.substr(0, colon), port};
}

bool ask_server(cddb_info& info, const std::string& value, int default_port, const std::string& drive) {
    const auto server = parse_server(value, default_port);
    return server && info.lookup_online(server->host, server->port, drive);
}

// The servers, one after another, until one knows the disc or time is up. The limit is also
// the deadline of every exchange, so a silent or slow server cannot hold the lookup past it.
bool ask_servers(cddb_info& info, const std::string& drive, const lookup_start& start, server_cursor& cursor) {
    const cddb_server_settings& settings = cddb_servers();
    const data_node* cddb = database_node("CDDB.CDDB");
    if (cddb)
        if (const data_node* file = cddb->child("Cursor")) cursor.show(file->value);
    const std::uint32_t limit = time_limit(cddb);
    // A limit too short to hear any server still lets the first one answer.
    const cddb_info::deadline_scope deadline(start.clock +
                                             std::chrono::milliseconds(std::max(limit, shortest_exchange_ms)));
    const data_node* list = cddb ? cddb->child("Server") : nullptr;
    if (!list) return info.lookup_online(settings.default_server, settings.port, drive);

    std::vector<std::string> servers;
    for (const auto& child : list->children()) servers.push_back(child->value);
    for (const std::string& server : servers) {
        if (ask_server(info, server, settings.port, drive)) return true;
        // The limit is looked at only between servers, so the first is always asked.
        if (std::uint32_t(platform::get_tick_count() - start.ticks) > limit) break;
    }
    info.remember_failed_disc();
    if (cddb_online_allowed(false)) message_box_main("NoCDDBFound", buttons_ok);
    return false;
}

bool lookup_steps(cddb_info& info, const std::string& drive, const lookup_start& start, server_cursor& cursor) {
    if (info.is_failed_disc(drive)) return false;
    if (info.is_current_disc_loaded(drive)) return true;
    if (info.load_from_cache(drive)) return true;
    if (cddb_offline_allowed() && info.load_from_local_database(drive)) return true;
    if (!cddb_online_allowed(true)) {
        // Not recorded as failed: a later call, with online lookups allowed, tries again.
        info.loaded_id = 0;
        return false;
    }
    return ask_servers(info, drive, start, cursor);
}

// True while a lookup runs: messages pumped while it waits for a server may ask for another.
bool lookup_running = false;

}  // namespace

cddb_server_settings& cddb_servers() {
    static cddb_server_settings settings;
    return settings;
}

bool cddb_offline_allowed() { return toggle_on("CDDBOffline"); }

bool cddb_online_allowed(bool ask) {
    if (!toggle_on("CDDBOnline")) return false;
    if (!ask) return true;
    if (!procedure_state().cddb_ask_flag) return false;
    if (message_box_main("OnlineQuery", buttons_yes_no) == answer_no) {
        procedure_state().cddb_ask_flag = false;
        return false;
    }
    return true;
}

bool cddb_lookup_disc(cddb_info& info, const std::string& drive) {
    // One at a time: a lookup asked for while another waits finds nothing and records nothing.
    if (lookup_running) return false;
    lookup_running = true;
    const lookup_start start;
    server_cursor cursor;  // restored on every way out
    bool found = false;
    try {
        found = lookup_steps(info, drive, start, cursor);
    } catch (...) {
    }
    lookup_running = false;
    return found;
}

}  // namespace orvix

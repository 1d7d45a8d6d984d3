/*
 * Checks in the background whether a newer version is offered. start_update_thread takes the URL
 * and own version from the program's properties, clears leftover downloads and starts a detached
 * thread running update_thread. That thread waits, asks the options control on the main thread
 * whether checks are on, then downloads the version file under a size and time limit and compares
 * its first line with the own version. The dial-up registry setting is switched off during the
 * check and restored afterwards. A newer version sets update_available and wakes the main loop.
 */
#include "app/online_update.h"

#include <atomic>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include "core/http_download.h"
#include "core/log_line.h"
#include "core/process_values.h"
#include "core/skin_names.h"
#include "core/socket_stream.h"
#include "core/url.h"
#include "framework/control.h"
#include "framework/control_manager.h"
#include "platform/main_thread.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/user_folders.h"

namespace orvix {
namespace {

const char* const options_name = skin::PY_Options;
const char* const internet_settings = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
const char* const autodial = "EnableAutodial";

// Guards update_url and own_version, which set_update_source writes and run_check copies out
// before using them.
std::mutex source_mutex;
std::string update_url;
std::string own_version;

std::atomic<bool> update_busy{false};

// The dial-up setting as found, while a check has it switched off.
std::mutex autodial_mutex;
// Holds a value only between switch_autodial_off and restore_autodial, so a setting that was
// absent is never created.
std::optional<platform::registry_data> saved_autodial;

void switch_autodial_off() {
    auto found = platform::registry_read(platform::registry_root::current_user, internet_settings, autodial);
    if (!found) return;  // absent: left alone
    std::lock_guard lock(autodial_mutex);
    saved_autodial = found;
    platform::registry_write(platform::registry_root::current_user, internet_settings, autodial,
                             {platform::reg_binary, std::string(4, '\0')});
}

// "Option.Toggle.OnlineUpdate" of the live options control; nothing when none lives.
std::optional<std::string> read_online_update_option() {
    std::optional<std::string> value;
    // The control manager is read on the main thread, and the result comes back through the
    // captured local.
    platform::run_on_main_thread([&] {
        if (control* options = control_manager::instance().find_control(options_name))
            value = options->get_path("Option.Toggle.OnlineUpdate");
    });
    return value;
}

bool options_control_lives() {
    bool lives = false;
    platform::run_on_main_thread([&] { lives = control_manager::instance().find_control(options_name); });
    return lives;
}

// A decimal number at the start of the text (after blanks); nothing when there is none.
std::optional<float> leading_float(const std::string& text) {
    std::size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos) return std::nullopt;
    float value = 0;
    auto [end, error] = std::from_chars(text.data() + start, text.data() + text.size(), value);
    // Text that is blank or does not start with a number gives nothing: " 2.5beta" gives 2.5, "v2"
    // gives nothing.
    if (error != std::errc() || end == text.data() + start) return std::nullopt;
    return value;
}

}  // namespace

std::optional<float> offered_version(const std::string& line) {
    const std::size_t start = line.find_first_not_of(" \t\r");
    if (start == std::string::npos) return std::nullopt;
    const std::size_t end = line.find_last_not_of(" \t\r") + 1;
    const std::string_view text(line.data() + start, end - start);
    const std::size_t point = text.find('.');
    const auto digits = [](std::string_view part) {
        return !part.empty() && part.find_first_not_of("0123456789") == std::string_view::npos;
    };
    // Only digits, optionally one point and more digits, are accepted: "1.25" gives 1.25, while
    // "1.2.3" and "1." give nothing because the part after the point is not all digits.
    if (!digits(text.substr(0, point)) || (point != std::string_view::npos && !digits(text.substr(point + 1))))
        return std::nullopt;
    float value = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc()) return std::nullopt;
    return value;
}

namespace {

// The check the update thread runs; the guard is released by the caller.
void run_check() {
    std::string url, version;
    {
        std::lock_guard lock(source_mutex);
        url = update_url;
        version = own_version;
    }
    // Without both a URL and an own version, no download is tried.
    if (url.empty() || version.empty()) return;
    try {
        if (check_update(url, version)) {
            update_available = true;
            // The player's tick asks about it: an idle loop whose ticks rest wakes for that.
            platform::queue_on_main_thread([] {});
        }
    } catch (...) {
        // a check that fails in any way offers nothing
    }
}

// Earlier versions downloaded into the data folder; nothing reads a file left there.
void remove_former_version_file() {
    const platform::user_folders folders = platform::current_user_folders();
    // The old file is removed only when data and cache are known and differ, since in a shared
    // folder that file is the current download.
    if (folders.data.empty() || folders.cache.empty() || folders.data == folders.cache) return;
    const std::string former = folders.data + "/" + version_file;
    remove_unfinished_download(former);
    std::error_code ignored;
    std::filesystem::remove(former, ignored);
}

}  // namespace

void set_update_source(const std::string& url, const std::string& version) {
    std::lock_guard lock(source_mutex);
    update_url = url;
    own_version = version;
}

void start_update_thread(const std::string& word, std::chrono::milliseconds wait) {
    set_update_source(get_property(word, word, "UpdateUrl"), get_property(word, word, "Version"));
    remove_unfinished_download(version_file);
    remove_former_version_file();
    log_line("start update thread");
    try {
        std::thread([wait] {
            try {
                update_thread(wait);
            } catch (...) {
                // A throw leaves the busy flag cleared and the dial-up setting put back, as the
                // normal path does at its end.
                update_busy = false;
                log_line("update check failed: " + current_failure());
                try {
                    restore_autodial();
                } catch (...) {
                }
            }
        }).detach();
    } catch (const std::system_error&) {
        log_line("cannot start thread");
    }
}

void update_thread(std::chrono::milliseconds wait) {
    // One check at a time, and only with the options control alive.
    if (update_busy) return;
    try {
        if (!options_control_lives()) return;
        // Wait, then ask the option.
        std::this_thread::sleep_for(wait);
        auto option = read_online_update_option();
        if (!option) return;
        // Only "false" turns checks off; any other value, an empty one included, lets the check
        // run.
        if (*option == "false") {
            log_line("update disabled");
            return;
        }
    } catch (...) {
        return;
    }
    // The check, with the dial-up setting switched off meanwhile.
    log_line("check update ");
    update_busy = true;
    switch_autodial_off();
    run_check();
    update_busy = false;
    restore_autodial();
}

namespace {

bool probe_server(const std::string& text, socket_istream::time_point deadline) {
    try {
        url address;
        address.split(text);
        // Only opening the connection is tested; any throw, from a bad URL, a refused connection
        // or the deadline, gives false.
        socket_istream probe(address.host, address.port, deadline);
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

bool check_server(const std::string& text) { return probe_server(text, socket_istream::time_point::max()); }

bool check_update(const std::string& url, const std::string& version, std::chrono::milliseconds limit) {
    download_limits limits;
    limits.max_body = version_file_limit;
    // One deadline covers both the probe and the download, so `limit` bounds the whole check.
    limits.deadline = std::chrono::steady_clock::now() + limit;
    if (!probe_server(url, limits.deadline)) return false;
    if (!download_file(url, version_file, limits)) return false;
    std::ifstream file(platform::to_native(version_file));
    if (!file) return false;
    std::string offered_line, second_line;
    std::getline(file, offered_line);
    std::getline(file, second_line);  // read past; not used
    auto own = leading_float(version);
    auto offered = offered_version(offered_line);
    // Both versions must parse and the offered one must be strictly greater. As floats, offered
    // "1.10" is 1.1, which is less than own "1.2", so no update is offered.
    return own && offered && *offered > *own;
}

void restore_autodial() {
    std::lock_guard lock(autodial_mutex);
    if (!saved_autodial) return;
    // The saved value is cleared after writing, so a second restore does nothing.
    platform::registry_write(platform::registry_root::current_user, internet_settings, autodial, *saved_autodial);
    saved_autodial.reset();
}

}  // namespace orvix

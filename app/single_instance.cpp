#include "app/single_instance.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <random>
#include <thread>
#include <utility>

#include "core/path_utils.h"
#include "core/shown_name.h"
#include "core/skin_names.h"
#include "framework/control_manager.h"
#include "framework/window_procedure.h"
#include "platform/backend.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/window_registry.h"

namespace orvix {
namespace {

constexpr std::uintptr_t hand_over_parameter = 100000;

// How long a second start waits for the window of a player that is still starting.
constexpr auto hand_over_wait = std::chrono::seconds(60);

// Until the start's own first player commands ran, hand-overs are kept (main thread only).
bool player_ready = false;
std::vector<std::string> early_hand_overs;

// The argument as a native path: relative ones taken from the start folder.
std::filesystem::path native_argument(const std::string& argument, const std::string& start_folder) {
    if (argument.front() == '/' || start_folder.empty()) return argument;
    return std::filesystem::path(start_folder) / argument;
}

// One argument as the player takes it: a native path in Windows form, a relative one when it
// names an existing item, and so a local "file:" URI (a desktop's way to name a file) whose
// path can travel on a line; other URLs and other texts unchanged.
std::string windows_form(const std::string& argument, const std::string& start_folder) {
    if (argument.front() == '/') return platform::from_native(argument);
    if (argument.compare(0, 5, "file:") == 0) {
        const std::vector<std::string> paths = platform::detail::decode_uri_list(argument);
        if (paths.size() == 1 && paths.front().find_first_of("\r\n") == std::string::npos)
            return platform::from_native(paths.front());
    }
    if (is_url(argument) || start_folder.empty()) return argument;
    std::error_code failed;
    const std::filesystem::path there = std::filesystem::path(start_folder) / argument;
    if (std::filesystem::exists(there, failed)) return platform::from_native(there.lexically_normal().string());
    return argument;
}

// A native path as a "file:" URI: every byte but letters, digits, "-._~/" percent-encoded.
std::string file_uri(const std::string& native) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const char c : native) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || std::strchr("-._~/", c)) {
            uri += c;
        } else {
            uri += '%';
            uri += hex[byte >> 4];
            uri += hex[byte & 15];
        }
    }
    return uri;
}

// The native path of an argument in the player's form (windows_form).
std::string native_path_of(const std::string& file, const std::string& start_folder) {
    if (file.size() > 1 && file[1] == ':') return platform::to_native(file);
    return native_argument(file, start_folder).lexically_normal().string();
}

// A number no other start picks: the name of its hand-over file. Never the id of the file of
// earlier versions.
std::int64_t new_hand_over_id() {
    static std::random_device device;
    for (;;) {
        const std::uint64_t bits = (std::uint64_t(device()) << 32) ^ device();
        const auto id = static_cast<std::int64_t>(bits >> 2);
        if (id != hand_over_legacy_id) return id;
    }
}

// The start's own hand-over file: one file per line, each line ending in CR LF, put in place
// whole and never over another start's. Its id; throws hand_over_failure when it cannot be
// written.
std::int64_t write_hand_over_file(const std::string& files) {
    std::string text;
    for (const char c : files) text += c == '\n' ? std::string("\r\n") : std::string(1, c);
    text += "\r\n";
    for (;;) {
        const std::int64_t id = new_hand_over_id();
        const std::string file = hand_over_file(id);
        platform::pending_file out;
        if (out.open(file, true) && out.write(text) && out.commit(false)) return id;
        const int error = errno;
        if (error == EEXIST) continue;  // taken by another start: another name
        throw hand_over_failure("cannot write " + shown_name(file) + ": " + std::strerror(error));
    }
}

}  // namespace

platform::instance_lock& single_instance_mutex() {
    static auto* lock = new platform::instance_lock;  // held until the process ends
    return *lock;
}

bool acquire_single_instance(const std::string& name) { return single_instance_mutex().acquire(name); }

std::vector<std::string> command_line_files(int argc, char** argv, const std::string& start_folder) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc && argv[i]; ++i) arguments.emplace_back(argv[i]);
    std::string joined;
    for (const std::string& a : arguments) joined += (joined.empty() ? "" : " ") + a;
    if (joined.empty()) return {};
    std::error_code failed;
    if (arguments.size() == 1 || std::filesystem::exists(native_argument(joined, start_folder), failed))
        return {windows_form(joined, start_folder)};
    std::vector<std::string> files;
    for (const std::string& a : arguments)
        if (!a.empty()) files.push_back(windows_form(a, start_folder));
    return files;
}

std::string parse_command_line(int argc, char** argv, const std::string& start_folder) {
    std::string lines;
    for (std::string file : command_line_files(argc, argv, start_folder)) {
        // Such a name would travel as two other names: it goes as a URI, for the player to
        // name it in a box (nobody reads standard error on a desktop).
        if (file.find_first_of("\r\n") != std::string::npos) {
            const std::string native = native_path_of(file, start_folder);
            std::cerr << "orvix: cannot use a name with a line break: " << shown_name(native) << std::endl;
            file = file_uri(native);
        }
        lines += (lines.empty() ? "" : "\n") + file;
    }
    return lines;
}

bool hand_over(const std::string& files, const std::string& window_class, const std::string& window_title,
               const std::string& message_name) {
    platform::found_window window = platform::find_window(window_class, window_title);
    if (!window) return false;
    // The files travel in a file of this start's own; the message names it to the player,
    // which reads it once and removes it.
    if (!files.empty()) {
        const std::int64_t id = write_hand_over_file(files);
        // A player that ended or did not answer in time: the file is taken back and the files
        // go again, unless it took them meanwhile.
        if (!platform::post_registered_message(window, message_name, hand_over_parameter, id)) {
            std::error_code failed;
            if (std::filesystem::remove(hand_over_file(id), failed) || failed) return false;
        }
    }
    platform::bring_window_to_front(window);
    return true;
}

void hand_over_to_running_instance(const std::string& files, const std::string& window_class,
                                   const std::string& window_title, const std::string& message_name) {
    // A player that started at the same moment shows its window only once it has loaded:
    // until then the files wait here. A player that ended meanwhile leaves the lock to us.
    const auto give_up = std::chrono::steady_clock::now() + hand_over_wait;
    for (;;) {
        try {
            if (hand_over(files, window_class, window_title, message_name)) break;
        } catch (const hand_over_failure& failure) {
            std::cerr << "orvix: the files were not handed to the running player: " << failure.what() << std::endl;
            std::_Exit(1);
        }
        if (acquire_single_instance()) return;
        if (std::chrono::steady_clock::now() > give_up) {
            std::cerr << "orvix: the player that is starting showed no window; "
                      << (files.empty() ? "nothing was" : "the files were not") << " handed over" << std::endl;
            std::_Exit(1);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::cout.flush();
    std::fflush(nullptr);
    std::_Exit(0);
}

void play_shell(const std::string& files) {
    // Handed over while this start is still under way: played after the start's own files.
    if (!player_ready) {
        early_hand_overs.push_back(files);
        return;
    }
    if (!control_manager::instance().find_control(skin::PC_PlayerCommand)) return;
    control_manager::instance().set("PlayerCommand", skin::PC_PlayerCommand, "PlayShell", files);
}

void take_hand_overs() {
    player_ready = true;
    for (const std::string& files : std::exchange(early_hand_overs, {})) play_shell(files);
}

}  // namespace orvix

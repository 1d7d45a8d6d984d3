#include "app/single_instance.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "core/path_utils.h"
#include "framework/control_manager.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/window_registry.h"

namespace orvix {
namespace {

constexpr std::uintptr_t hand_over_parameter = 100000;

// "play": the argument and one line end (CR LF), put in place whole.
void write_play_file(const std::string& files) { platform::write_file("play", files + "\r\n"); }

}  // namespace

platform::instance_lock& single_instance_mutex() {
    static auto* lock = new platform::instance_lock;  // held until the process ends
    return *lock;
}

bool acquire_single_instance(const std::string& name) { return single_instance_mutex().acquire(name); }

std::string parse_command_line(int argc, char** argv, const std::string& start_folder) {
    if (argc < 2 || !argv[1]) return "";
    // A path with spaces that was not quoted arrives in pieces: joined with single spaces, as
    // one command line held it.
    std::string argument = argv[1];
    for (int i = 2; i < argc && argv[i]; ++i) argument += std::string(" ") + argv[i];
    if (argument.empty()) return "";
    if (argument.front() == '/') return platform::from_native(argument);
    if (is_url(argument) || start_folder.empty()) return argument;
    std::error_code failed;
    std::filesystem::path there = std::filesystem::path(start_folder) / argument;
    if (std::filesystem::exists(there, failed))
        return platform::from_native(there.lexically_normal().string());
    return argument;
}

bool hand_over(const std::string& files, const std::string& window_class, const std::string& window_title,
               const std::string& message_name) {
    platform::found_window window = platform::find_window(window_class, window_title);
    if (!window) return false;
    // The files travel through the play file; the message tells the player to read it.
    if (!files.empty()) {
        write_play_file(files);
        platform::post_registered_message(window, message_name, hand_over_parameter, hand_over_parameter);
    }
    platform::bring_window_to_front(window);
    return true;
}

void hand_over_to_running_instance(const std::string& files, const std::string& window_class,
                                   const std::string& window_title, const std::string& message_name) {
    hand_over(files, window_class, window_title, message_name);
    std::cout.flush();
    std::fflush(nullptr);
    std::_Exit(0);
}

void play_shell(const std::string& files) {
    if (!control_manager::instance().find_control("PC_PlayerCommand")) return;
    control_manager::instance().set("PlayerCommand", "PC_PlayerCommand", "PlayShell", files);
}

}  // namespace orvix

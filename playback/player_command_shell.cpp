// Placeholder until this topic is built: every command logs that it is not available.
#include <iostream>

#include "playback/player_command.h"

namespace orvix {

bool PlayerCommand::PlayShell(const std::string&, const std::string&) {
    std::cout << "PlayerCommand::PlayShell is not available yet" << std::endl;
    return false;
}

bool PlayerCommand::WaveEdit(const std::string&, const std::string&) {
    std::cout << "PlayerCommand::WaveEdit is not available yet" << std::endl;
    return false;
}

std::string PlayerCommand::browse_for_folder(control*) {
    std::cout << "PlayerCommand::browse_for_folder is not available yet" << std::endl;
    return {};
}

std::string PlayerCommand::save_file_dialog(control*, const std::string&, const std::string&, const std::string&, const std::string&) {
    std::cout << "PlayerCommand::save_file_dialog is not available yet" << std::endl;
    return {};
}

std::string PlayerCommand::open_file_dialog(control*, const std::string&, const std::string&, const std::string&) {
    std::cout << "PlayerCommand::open_file_dialog is not available yet" << std::endl;
    return {};
}

}  // namespace orvix

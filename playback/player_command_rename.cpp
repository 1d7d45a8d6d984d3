// Placeholder until this topic is built: every command logs that it is not available.
#include <iostream>

#include "playback/player_command.h"

namespace orvix {

bool PlayerCommand::Rename(const std::string&, const std::string&) {
    std::cout << "PlayerCommand::Rename is not available yet" << std::endl;
    return false;
}

bool PlayerCommand::NewFolder(const std::string&, const std::string&) {
    std::cout << "PlayerCommand::NewFolder is not available yet" << std::endl;
    return false;
}

bool PlayerCommand::NewSubFolder(const std::string&, const std::string&) {
    std::cout << "PlayerCommand::NewSubFolder is not available yet" << std::endl;
    return false;
}

bool PlayerCommand::NewPlaylist(const std::string&, const std::string&) {
    std::cout << "PlayerCommand::NewPlaylist is not available yet" << std::endl;
    return false;
}

bool PlayerCommand::new_folder(const std::string&, const std::string&) {
    std::cout << "PlayerCommand::new_folder is not available yet" << std::endl;
    return false;
}

}  // namespace orvix

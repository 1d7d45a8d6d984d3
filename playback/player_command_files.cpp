// Placeholder until this topic is built: every command logs that it is not available.
#include <iostream>

#include "playback/player_command.h"

namespace orvix {

bool PlayerCommand::Copy(const std::string&, const std::string&) {
    std::cout << "PlayerCommand::Copy is not available yet" << std::endl;
    return false;
}

bool PlayerCommand::Move(const std::string&, const std::string&) {
    std::cout << "PlayerCommand::Move is not available yet" << std::endl;
    return false;
}

bool PlayerCommand::Delete(const std::string&, const std::string&) {
    std::cout << "PlayerCommand::Delete is not available yet" << std::endl;
    return false;
}

}  // namespace orvix

// Placeholder until this topic is built: every command logs that it is not available.
#include <iostream>

#include "playback/player_command.h"

namespace orvix {

bool PlayerCommand::Play(const std::string&, const std::string&) {
    std::cout << "PlayerCommand::Play is not available yet" << std::endl;
    return false;
}

bool PlayerCommand::PlayModel(const std::string&, const std::string&) {
    std::cout << "PlayerCommand::PlayModel is not available yet" << std::endl;
    return false;
}

bool PlayerCommand::PlayList(const std::string&, const std::string&) {
    std::cout << "PlayerCommand::PlayList is not available yet" << std::endl;
    return false;
}

bool PlayerCommand::PlaySingle(const std::string&, const std::string&) {
    std::cout << "PlayerCommand::PlaySingle is not available yet" << std::endl;
    return false;
}

}  // namespace orvix

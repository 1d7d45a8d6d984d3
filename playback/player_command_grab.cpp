// Placeholder until this topic is built: every command logs that it is not available.
#include <iostream>

#include "playback/player_command.h"

namespace orvix {

bool PlayerCommand::Grab(const std::string&, const std::string&) {
    std::cout << "PlayerCommand::Grab is not available yet" << std::endl;
    return false;
}

bool PlayerCommand::GrabWav(const std::string&, const std::string&) {
    std::cout << "PlayerCommand::GrabWav is not available yet" << std::endl;
    return false;
}

bool PlayerCommand::GrabMp3(const std::string&, const std::string&) {
    std::cout << "PlayerCommand::GrabMp3 is not available yet" << std::endl;
    return false;
}

}  // namespace orvix

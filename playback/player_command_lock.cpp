// Placeholder until this topic is built: every command logs that it is not available.
#include <iostream>

#include "playback/player_command.h"

namespace orvix {

bool PlayerCommand::SwitchLock(const std::string&, const std::string&) {
    std::cout << "PlayerCommand::SwitchLock is not available yet" << std::endl;
    return false;
}

}  // namespace orvix

// Placeholder until this topic is built: every command logs that it is not available.
#include <iostream>

#include "playback/player_command.h"

namespace orvix {

bool PlayerCommand::on_command(base::event&) {
    std::cout << "PlayerCommand::on_command is not available yet" << std::endl;
    return false;
}

}  // namespace orvix

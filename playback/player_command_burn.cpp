// Placeholder until this topic is built: every command logs that it is not available.
#include <iostream>

#include "playback/player_command.h"

namespace orvix {

bool PlayerCommand::BurnIso(const std::string&, const std::string&) {
    std::cout << "PlayerCommand::BurnIso is not available yet" << std::endl;
    return false;
}

bool PlayerCommand::BurnAudio(const std::string&, const std::string&) {
    std::cout << "PlayerCommand::BurnAudio is not available yet" << std::endl;
    return false;
}

bool PlayerCommand::CDCopy(const std::string&, const std::string&) {
    std::cout << "PlayerCommand::CDCopy is not available yet" << std::endl;
    return false;
}

bool PlayerCommand::SetWriterFormat(const std::string&, const std::string&) {
    std::cout << "PlayerCommand::SetWriterFormat is not available yet" << std::endl;
    return false;
}

}  // namespace orvix

// Placeholder until this topic is built: every command logs that it is not available.
#include <iostream>

#include "playback/player_command.h"

namespace orvix {

bool PlayerCommand::Encode(const std::string&, const std::string&) {
    std::cout << "PlayerCommand::Encode is not available yet" << std::endl;
    return false;
}

bool PlayerCommand::Decode(const std::string&, const std::string&) {
    std::cout << "PlayerCommand::Decode is not available yet" << std::endl;
    return false;
}

bool PlayerCommand::EncodeFile(const std::string&, const std::string&) {
    std::cout << "PlayerCommand::EncodeFile is not available yet" << std::endl;
    return false;
}

bool PlayerCommand::DecodeFile(const std::string&, const std::string&) {
    std::cout << "PlayerCommand::DecodeFile is not available yet" << std::endl;
    return false;
}

}  // namespace orvix

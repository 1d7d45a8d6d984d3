// Placeholder until this topic is built: every command logs that it is not available.
#include <iostream>

#include "playback/player_command.h"

namespace orvix {

bool PlayerCommand::ShowPictureList(const std::string&, const std::string&) {
    std::cout << "PlayerCommand::ShowPictureList is not available yet" << std::endl;
    return false;
}

bool PlayerCommand::AddPicture(const std::string&, const std::string&) {
    std::cout << "PlayerCommand::AddPicture is not available yet" << std::endl;
    return false;
}

bool PlayerCommand::ResetPicture(const std::string&, const std::string&) {
    std::cout << "PlayerCommand::ResetPicture is not available yet" << std::endl;
    return false;
}

bool PlayerCommand::SetArchiv(const std::string&, const std::string&) {
    std::cout << "PlayerCommand::SetArchiv is not available yet" << std::endl;
    return false;
}

bool PlayerCommand::SetPlaylistArchiv(const std::string&, const std::string&) {
    std::cout << "PlayerCommand::SetPlaylistArchiv is not available yet" << std::endl;
    return false;
}

}  // namespace orvix

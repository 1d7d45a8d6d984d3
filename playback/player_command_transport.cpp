// Placeholder until this topic is built: every command logs that it is not available.
#include <iostream>

#include "playback/player_command.h"

namespace orvix {

bool PlayerCommand::Stop(const std::string&, const std::string&) {
    std::cout << "PlayerCommand::Stop is not available yet" << std::endl;
    return false;
}

bool PlayerCommand::Seek(const std::string&, const std::string&) {
    std::cout << "PlayerCommand::Seek is not available yet" << std::endl;
    return false;
}

bool PlayerCommand::SeekBack(const std::string&, const std::string&) {
    std::cout << "PlayerCommand::SeekBack is not available yet" << std::endl;
    return false;
}

bool PlayerCommand::SeekForward(const std::string&, const std::string&) {
    std::cout << "PlayerCommand::SeekForward is not available yet" << std::endl;
    return false;
}

bool PlayerCommand::SetVolume(const std::string&, const std::string&) {
    std::cout << "PlayerCommand::SetVolume is not available yet" << std::endl;
    return false;
}

bool PlayerCommand::SetPitch(const std::string&, const std::string&) {
    std::cout << "PlayerCommand::SetPitch is not available yet" << std::endl;
    return false;
}

bool PlayerCommand::SetJog(const std::string&, const std::string&) {
    std::cout << "PlayerCommand::SetJog is not available yet" << std::endl;
    return false;
}

bool PlayerCommand::ResetJog(const std::string&, const std::string&) {
    std::cout << "PlayerCommand::ResetJog is not available yet" << std::endl;
    return false;
}

bool PlayerCommand::Cancel(const std::string&, const std::string&) {
    std::cout << "PlayerCommand::Cancel is not available yet" << std::endl;
    return false;
}

}  // namespace orvix

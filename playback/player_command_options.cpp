// Placeholder until this topic is built: every command logs that it is not available.
#include <iostream>

#include "playback/player_command.h"

namespace orvix {

bool PlayerCommand::SwitchAnimation(const std::string&, const std::string&) {
    std::cout << "PlayerCommand::SwitchAnimation is not available yet" << std::endl;
    return false;
}

bool PlayerCommand::ArchivSize(const std::string&, const std::string&) {
    std::cout << "PlayerCommand::ArchivSize is not available yet" << std::endl;
    return false;
}

bool PlayerCommand::Shutdown(const std::string&, const std::string&) {
    std::cout << "PlayerCommand::Shutdown is not available yet" << std::endl;
    return false;
}

bool PlayerCommand::SetLanguage(const std::string&, const std::string&) {
    std::cout << "PlayerCommand::SetLanguage is not available yet" << std::endl;
    return false;
}

bool PlayerCommand::NextLanguage(const std::string&, const std::string&) {
    std::cout << "PlayerCommand::NextLanguage is not available yet" << std::endl;
    return false;
}

bool PlayerCommand::PrevLanguage(const std::string&, const std::string&) {
    std::cout << "PlayerCommand::PrevLanguage is not available yet" << std::endl;
    return false;
}

bool PlayerCommand::Register(const std::string&, const std::string&) {
    std::cout << "PlayerCommand::Register is not available yet" << std::endl;
    return false;
}

bool PlayerCommand::SwitchQuickTips(const std::string&, const std::string&) {
    std::cout << "PlayerCommand::SwitchQuickTips is not available yet" << std::endl;
    return false;
}

bool PlayerCommand::SwitchAlwaysOnTop(const std::string&, const std::string&) {
    std::cout << "PlayerCommand::SwitchAlwaysOnTop is not available yet" << std::endl;
    return false;
}

bool PlayerCommand::BuildShuffle(const std::string&, const std::string&) {
    std::cout << "PlayerCommand::BuildShuffle is not available yet" << std::endl;
    return false;
}

bool PlayerCommand::Restart(const std::string&, const std::string&) {
    std::cout << "PlayerCommand::Restart is not available yet" << std::endl;
    return false;
}

}  // namespace orvix

// Placeholder until this topic is built: every command logs that it is not available.
#include <iostream>

#include "playback/player_command.h"

namespace orvix {

bool PlayerCommand::StopProgressAction(const std::string&, const std::string&) {
    std::cout << "PlayerCommand::StopProgressAction is not available yet" << std::endl;
    return false;
}

void PlayerCommand::open_progress_dialog(const std::string&, const std::string&) {
    std::cout << "PlayerCommand::open_progress_dialog is not available yet" << std::endl;
}

void PlayerCommand::poll_job_progress(const std::string&) {
    std::cout << "PlayerCommand::poll_job_progress is not available yet" << std::endl;
}

}  // namespace orvix

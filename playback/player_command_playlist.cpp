// Placeholder until this topic is built: every command logs that it is not available.
#include <iostream>

#include "playback/player_command.h"

namespace orvix {

bool PlayerCommand::InfoAddToList(const std::string&, const std::string&) {
    std::cout << "PlayerCommand::InfoAddToList is not available yet" << std::endl;
    return false;
}

bool PlayerCommand::ResetPlaylist(const std::string&, const std::string&) {
    std::cout << "PlayerCommand::ResetPlaylist is not available yet" << std::endl;
    return false;
}

bool PlayerCommand::SavePlaylist(const std::string&, const std::string&) {
    std::cout << "PlayerCommand::SavePlaylist is not available yet" << std::endl;
    return false;
}

bool PlayerCommand::CheckSavePlaylist(const std::string&, const std::string&) {
    std::cout << "PlayerCommand::CheckSavePlaylist is not available yet" << std::endl;
    return false;
}

void PlayerCommand::append_dropped_files() {
    std::cout << "PlayerCommand::append_dropped_files is not available yet" << std::endl;
}

void PlayerCommand::play_playlist_file(const std::string&) {
    std::cout << "PlayerCommand::play_playlist_file is not available yet" << std::endl;
}

}  // namespace orvix

// Placeholder until this topic is built: every command logs that it is not available.
#include <iostream>

#include "playback/player_command.h"

namespace orvix {

bool PlayerCommand::PlaySong(const std::string&, const std::string&) {
    std::cout << "PlayerCommand::PlaySong is not available yet" << std::endl;
    return false;
}

bool PlayerCommand::NextSong(const std::string&, const std::string&) {
    std::cout << "PlayerCommand::NextSong is not available yet" << std::endl;
    return false;
}

bool PlayerCommand::PrevSong(const std::string&, const std::string&) {
    std::cout << "PlayerCommand::PrevSong is not available yet" << std::endl;
    return false;
}

bool PlayerCommand::Pause(const std::string&, const std::string&) {
    std::cout << "PlayerCommand::Pause is not available yet" << std::endl;
    return false;
}

bool PlayerCommand::GetSongFokus(const std::string&, const std::string&) {
    std::cout << "PlayerCommand::GetSongFokus is not available yet" << std::endl;
    return false;
}

bool PlayerCommand::focus_song_in_lister(const std::string&) {
    std::cout << "PlayerCommand::focus_song_in_lister is not available yet" << std::endl;
    return false;
}

}  // namespace orvix

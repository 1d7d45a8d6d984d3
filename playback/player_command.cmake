# The control class "PlayerCommand", the player's command hub. An OBJECT library: the class
# registers itself at static initialisation.
add_library(playback_classes_player_command OBJECT
  player_command.cpp
  player_command_add.cpp
  player_command_burn.cpp
  player_command_encode.cpp
  player_command_files.cpp
  player_command_grab.cpp
  player_command_life_cycle.cpp
  player_command_lock.cpp
  player_command_options.cpp
  player_command_pictures.cpp
  player_command_play.cpp
  player_command_playlist.cpp
  player_command_progress.cpp
  player_command_radio.cpp
  player_command_rename.cpp
  player_command_shell.cpp
  player_command_skip.cpp
  player_command_songs.cpp
  player_command_status.cpp
  player_command_transport.cpp
)
target_link_libraries(playback_classes_player_command PUBLIC framework_control zun_kom core_link audio_carried_words
  PRIVATE core_data core_files)

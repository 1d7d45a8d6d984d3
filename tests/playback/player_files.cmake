# Copy, move, delete, rename and new folders: the file work and the commands.
orvix_test(playback_player_files_test
  SOURCES player_files_test.cpp
  LIBS playback_classes_player_command framework_classes_scene models_playlist platform_window platform_message_box)

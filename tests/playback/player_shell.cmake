# Shell and wave-editor hand-over, the file dialogs, the picture list and the tree folders.
orvix_test(playback_player_shell_test
  SOURCES player_shell_test.cpp
  LIBS playback_classes_player_command framework_classes_scene platform_dialogs)
orvix_test(playback_player_pictures_test
  SOURCES player_pictures_test.cpp
  LIBS playback_classes_player_command framework_classes_scene platform_dialogs)

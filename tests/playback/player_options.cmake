# The hub's life cycle, lock switch and option switches.
orvix_test(playback_player_options_test
  SOURCES player_options_test.cpp player_life_cycle_test.cpp
  LIBS playback_classes_player_command framework_classes_scene app_startup app_file_types)

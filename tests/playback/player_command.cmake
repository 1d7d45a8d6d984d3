# The player's command hub, one test file per topic.
orvix_test(playback_player_command_test
  SOURCES
    player_command_test.cpp
  LIBS playback_classes_player_command framework_classes_scene orvix_test_support)

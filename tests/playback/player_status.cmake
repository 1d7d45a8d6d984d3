# The hub following the engine's status, and its transport and radio commands.
orvix_test(playback_player_status_test
  SOURCES player_status_test.cpp
  LIBS playback_classes_player_command framework_classes_scene)
orvix_test(playback_player_transport_test
  SOURCES player_transport_test.cpp
  LIBS playback_classes_player_command framework_classes_scene)
orvix_test(playback_player_restart_test
  SOURCES player_restart_test.cpp
  LIBS playback_classes_player_command framework_classes_scene)

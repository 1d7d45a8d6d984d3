# The hub's long engine jobs: progress wait, grab, encode and decode, burn and copy.
orvix_test(playback_player_jobs_test
  SOURCES player_jobs_test.cpp
  LIBS playback_classes_player_command framework_classes_scene graphics_classes_small platform_window models_playlist)

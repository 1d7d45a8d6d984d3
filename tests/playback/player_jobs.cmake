# The hub's long engine jobs: progress wait, grab, encode and decode, burn and copy.
orvix_test(playback_player_jobs_test
  SOURCES player_jobs_test.cpp
  LIBS playback_classes_player_command platform_window playback_model_playlist)

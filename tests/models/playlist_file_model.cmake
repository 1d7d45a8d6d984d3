# The rows of the current playlist.
orvix_test(playback_playlist_file_model_test
  SOURCES playlist_file_model_test.cpp
  LIBS models_playlist_file framework_control)

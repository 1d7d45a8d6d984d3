# The playlist document and M3U file, and the hub's playlist commands.
orvix_test(playback_playlist_document_test
  SOURCES playlist_document_test.cpp m3u_fuzz.cpp
  LIBS models_playlist)
orvix_test(playback_player_playlist_test
  SOURCES player_playlist_test.cpp
  LIBS playback_classes_player_command framework_classes_scene models_playlist platform_dialogs)

# Fuzzed by scripts/fuzz (a clang build with -DORVIX_FUZZ=ON).
orvix_fuzzer(m3u_fuzzer SOURCES m3u_fuzzer.cpp m3u_fuzz.cpp LIBS models_playlist CORPUS m3u_corpus)

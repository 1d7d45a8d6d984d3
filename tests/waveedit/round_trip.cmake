# The editor's round trip as its user drives it, against a model: random steps (a fixed set of
# seeds) and a table of cases, each save held against what the edits mean. The editor's control,
# buttons and script come from the shipped database, the script runs in the embedded
# interpreter and the engine's job loop in a thread; lame, ffmpeg and mpg123 make and read back
# the MP3 songs.
pkg_check_modules(ORVIX_ROUND_TRIP_PYTHON REQUIRED IMPORTED_TARGET python3-embed)
orvix_test(waveedit_round_trip_test
  SOURCES round_trip_test.cpp round_trip_driver.cpp round_trip_model.cpp round_trip_mp3.cpp round_trip_wav.cpp
  LIBS waveedit_classes_wave_edit framework_classes_scene playback_classes_player_command app_python
       framework_windows framework_control core_link platform_dialogs platform_kernel platform_window platform_sound
       platform_message_box zun_kom technik_common PkgConfig::ORVIX_SNDFILE PkgConfig::ORVIX_ROUND_TRIP_PYTHON)

# The editor's work files as its user leaves them: its Close button and Load through the same
# shipped entries, script and engine.
orvix_test(waveedit_editor_close_test
  SOURCES editor_close_test.cpp round_trip_driver.cpp
  LIBS waveedit_classes_wave_edit framework_classes_scene playback_classes_player_command app_python
       framework_windows framework_control core_link platform_dialogs platform_kernel platform_window platform_sound
       platform_message_box zun_kom technik_common PkgConfig::ORVIX_SNDFILE PkgConfig::ORVIX_ROUND_TRIP_PYTHON)

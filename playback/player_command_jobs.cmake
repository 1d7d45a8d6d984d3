# The long engine jobs of the hub (grab, encode, decode, burn, CD copy): their shared job road,
# message boxes owned by the hub's window, the window system's sleep and message pump, and
# the playlist's total time for the burn scene.
target_sources(playback_classes_player_command PRIVATE ${CMAKE_CURRENT_LIST_DIR}/job_run.cpp)
target_link_libraries(playback_classes_player_command PRIVATE framework_messages framework_windows
  framework_previous_version platform_window models_playlist audio_decode)

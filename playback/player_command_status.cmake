# The status tick asks about updates in a message box owned by the hub's window.
target_link_libraries(playback_classes_player_command PRIVATE framework_messages framework_windows)

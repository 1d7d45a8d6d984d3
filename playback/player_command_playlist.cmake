# The playlist commands of the hub: the document, message boxes owned by the hub's window,
# the repaint after the save dialog and the files dropped on a window.
target_link_libraries(playback_classes_player_command PRIVATE models_playlist framework_messages
  framework_windows platform_window)

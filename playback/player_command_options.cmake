# What the option switches, the life cycle and restart need beyond the hub's own libraries:
# message boxes, the main window and process start. Languages, file-type links and the
# instance lock are the application's, reached through its hooks.
target_link_libraries(playback_classes_player_command PRIVATE
  framework_messages framework_classes_scene platform_window)

# What the option switches, the life cycle and restart need beyond the hub's own libraries:
# languages, file-type links, the single-instance lock and main-window chores, message boxes
# and process start.
target_link_libraries(playback_classes_player_command PRIVATE
  app_startup app_file_types core_language graphics_messages framework_classes_scene platform_window)

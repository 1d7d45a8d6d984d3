# Copy, move, delete, rename and new folders: the file work (file_operation.cpp), the playlist
# document for removing playlist entries, the message boxes, the hub's window for their owner
# and the repaint of all windows.
target_sources(playback_classes_player_command PRIVATE file_operation.cpp)
target_link_libraries(playback_classes_player_command PRIVATE models_playlist framework_messages gfx_gc
  framework_windows platform_window platform_message_box core_files)

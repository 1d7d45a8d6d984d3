# The playlist document and its M3U file.
add_library(playback_model_playlist STATIC playlist_document.cpp m3u_file.cpp)
target_link_libraries(playback_model_playlist PUBLIC core_files platform_fs
  PRIVATE framework_control zun_kom Boost::regex)
# The playlist commands of the hub: the document, message boxes owned by the hub's window,
# the repaint after the save dialog and the files dropped on a window.
target_link_libraries(playback_classes_player_command PRIVATE playback_model_playlist graphics_messages
  framework_windows platform_window)

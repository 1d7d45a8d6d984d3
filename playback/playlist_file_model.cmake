# The rows of the current playlist (the model behind the PlaylistFileLister).
add_library(playback_model_playlist_file STATIC playlist_file_model.cpp)
target_link_libraries(playback_model_playlist_file PUBLIC trees_model playback_model_playlist
  PRIVATE core_files core_http framework_control graphics_messages playback_model_cddb zun_kom platform_fs)

# The rows of the current playlist (the model behind the PlaylistFileLister).
add_library(models_playlist_file STATIC playlist_file_model.cpp)
target_link_libraries(models_playlist_file PUBLIC models_base models_playlist
  PRIVATE core_files core_http framework_control framework_messages models_cddb zun_kom platform_fs)

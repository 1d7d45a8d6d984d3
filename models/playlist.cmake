# The playlist document and its M3U file.
add_library(models_playlist STATIC playlist_document.cpp m3u_file.cpp)
target_link_libraries(models_playlist PUBLIC core_files platform_fs
  PRIVATE framework_control core_data platform_kernel zun_kom Boost::regex)

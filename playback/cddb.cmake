# CD titles: the title record and its cache file, CDDB over HTTP, the local title database
# and the lookup driver.
add_library(playback_model_cddb STATIC
  cddb_info.cpp
  cddb_cache.cpp
  cddb_line.cpp
  cddb_answer.cpp
  cddb_online.cpp
  local_title_database.cpp
  cddb_lookup.cpp
)
target_link_libraries(playback_model_cddb PUBLIC playback_model_cd core_http core_files core_data
  framework_control graphics_messages platform_window)

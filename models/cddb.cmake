# CD titles: the title record and its cache file, the disc's own CD-Text titles, CDDB over
# HTTP, the local title database and the lookup driver.
add_library(models_cddb STATIC
  cddb_info.cpp
  cddb_cache.cpp
  cd_text_titles.cpp
  cddb_line.cpp
  cddb_answer.cpp
  cddb_online.cpp
  local_title_database.cpp
  cddb_lookup.cpp
)
target_link_libraries(models_cddb PUBLIC models_cd core_http core_files core_data
  framework_control framework_messages platform_window)

# File-system listings, path, file and string utilities.
add_library(core_files STATIC
  file_listing.cpp
  path_utils.cpp
  shown_name.cpp
  string_utils.cpp
)
target_link_libraries(core_files PUBLIC platform_fs platform_memory Boost::regex)

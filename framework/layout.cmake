# Layout expressions of Window controls.
add_library(framework_layout STATIC layout.cpp)
target_link_libraries(framework_layout PUBLIC framework_control framework_windows PRIVATE core_files)

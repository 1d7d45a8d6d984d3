# The file-backed registry store.
add_library(platform_registry STATIC registry.cpp)
target_link_libraries(platform_registry PRIVATE platform_fs)

# The file-backed registry store.
add_library(platform_registry STATIC registry.cpp)

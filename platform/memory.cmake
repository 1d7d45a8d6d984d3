# Zeroed memory for pixel surfaces, on huge pages where they are large.
add_library(platform_memory STATIC pixel_memory.cpp)

# Large blocks of memory in huge pages (a song's samples).
add_library(platform_memory STATIC large_buffer.cpp)

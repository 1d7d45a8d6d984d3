# Large blocks of memory in huge pages (a song's samples, a folder's listing, pixel surfaces).
add_library(platform_memory STATIC large_buffer.cpp mapped_block.cpp pixel_memory.cpp)

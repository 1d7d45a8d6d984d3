# Large blocks of memory in huge pages (a song's samples, a folder's listing, pixel surfaces),
# and files read in place.
add_library(platform_memory STATIC file_view.cpp large_buffer.cpp mapped_block.cpp pixel_memory.cpp)

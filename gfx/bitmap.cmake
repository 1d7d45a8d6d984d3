# Pixel surfaces and the image cache.
add_library(gfx_bitmap STATIC bitmap.cpp bmp_file.cpp cursor_file.cpp image_cache.cpp)
target_link_libraries(gfx_bitmap PUBLIC platform_memory)
if(TARGET platform_fs)
  target_link_libraries(gfx_bitmap PRIVATE platform_fs)
  target_compile_definitions(gfx_bitmap PRIVATE ORVIX_HAVE_PATHS=1)
endif()

# The graphics context (screen output through platform/screen.h: the executable links the
# window system, platform_window, or a test double of its five functions).
add_library(gfx_gc STATIC gc.cpp)
target_link_libraries(gfx_gc PUBLIC gfx_bitmap platform_window)

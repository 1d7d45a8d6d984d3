# Sprites and the drop marker.
add_library(gfx_sprite STATIC sprite.cpp drop_marker.cpp)
target_link_libraries(gfx_sprite PUBLIC gfx_gc)

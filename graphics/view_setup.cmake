# What the list and tree views set up alike when they are made.
add_library(graphics_view_setup STATIC view_setup.cpp)
target_link_libraries(graphics_view_setup PUBLIC framework_control gfx_text gfx_bitmap)

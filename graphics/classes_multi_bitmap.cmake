# The control class "MultiBitmap": frame strips and the player's sliders. An OBJECT library:
# the class registers itself at static initialisation.
add_library(graphics_classes_multi_bitmap OBJECT multi_bitmap_control.cpp)
target_link_libraries(graphics_classes_multi_bitmap PUBLIC framework_control gfx_gc gfx_bitmap)

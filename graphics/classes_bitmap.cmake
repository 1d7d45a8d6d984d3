# The control class "Bitmap". An OBJECT library: the class registers itself at static
# initialisation, so its object must reach the program whole.
add_library(graphics_classes_bitmap OBJECT bitmap_control.cpp)
target_link_libraries(graphics_classes_bitmap PUBLIC framework_control gfx_text gfx_gc gfx_bitmap)

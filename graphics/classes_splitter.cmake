# The control class "Splitter". An OBJECT library: the class registers itself at static
# initialisation.
add_library(graphics_classes_splitter OBJECT splitter_control.cpp)
target_link_libraries(graphics_classes_splitter PUBLIC framework_control framework_windows gfx_sprite gfx_gc gfx_bitmap)

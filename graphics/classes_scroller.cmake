# The control class "Scroller", a skinned scroll bar. An OBJECT library: the class registers
# itself at static initialisation.
add_library(graphics_classes_scroller OBJECT scroller_control.cpp)
target_link_libraries(graphics_classes_scroller PUBLIC framework_control gfx_gc gfx_bitmap)

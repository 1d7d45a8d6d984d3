# The control class "DragDrop": drag and drop between the controls of one window, with a
# translucent drag icon. An OBJECT library: the class registers itself at static initialisation.
add_library(graphics_classes_drag_drop OBJECT drag_drop_control.cpp)
target_link_libraries(graphics_classes_drag_drop PUBLIC
  framework_control framework_windows gfx_sprite gfx_gc gfx_bitmap platform_window)

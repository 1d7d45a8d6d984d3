# The control classes "Button" (a skin button shown by its state Bitmap controls) and
# "ButtonBar" (a column of buttons with one active page). An OBJECT library: the classes
# register themselves at static initialisation. A Button reads the surfaces of its state
# Bitmap controls, so programs link graphics_classes_bitmap beside it.
add_library(graphics_classes_button OBJECT button_control.cpp button_bar_control.cpp)
target_link_libraries(graphics_classes_button PUBLIC
  graphics_classes_bitmap framework_control framework_windows gfx_gc gfx_bitmap platform_window)

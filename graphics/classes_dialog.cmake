# The control class "Dialog". An OBJECT library: the class registers itself at static
# initialisation. It drives Window controls, which the program links as their own class
# library (framework_classes_scene).
add_library(graphics_classes_dialog OBJECT dialog_control.cpp)
target_link_libraries(graphics_classes_dialog PUBLIC framework_control framework_windows framework_blender
  gfx_gc gfx_bitmap platform_window)

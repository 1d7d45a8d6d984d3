# The control classes "WindowMover" and "WindowSizer". An OBJECT library: the classes
# register themselves at static initialisation.
add_library(graphics_classes_window_mover OBJECT window_mover_control.cpp)
target_link_libraries(graphics_classes_window_mover PUBLIC framework_control framework_windows framework_classes_scene platform_window)

# The small control classes "Cursor", "Shell", "Texte", "ClipBoard" and "TimedEventQueue". An
# OBJECT library: the classes register themselves at static initialisation.
add_library(graphics_classes_small OBJECT small_controls.cpp)
target_link_libraries(graphics_classes_small PUBLIC
  framework_control gfx_gc platform_window platform_fs platform_kernel)

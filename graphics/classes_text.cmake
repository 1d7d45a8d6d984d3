# The control classes "TextOutput" and "TextEdit" (OBJECT: the classes register themselves at
# static initialisation).
add_library(graphics_classes_text OBJECT text_output_control.cpp text_edit_control.cpp)
target_link_libraries(graphics_classes_text PUBLIC framework_control framework_messages framework_windows gfx_edit_box gfx_text
  gfx_gc gfx_bitmap)

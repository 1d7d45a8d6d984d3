# The control classes "TextOutput" and "TextEdit" (OBJECT: the classes register themselves at
# static initialisation), and the edit box class "EDIT" that the in-place edit copies.
add_library(graphics_edit_box STATIC edit_box.cpp)
target_link_libraries(graphics_edit_box PUBLIC gfx_text gfx_gc platform_window)

add_library(graphics_classes_text OBJECT text_output_control.cpp text_edit_control.cpp)
target_link_libraries(graphics_classes_text PUBLIC framework_control framework_windows graphics_edit_box gfx_text
  gfx_gc gfx_bitmap)

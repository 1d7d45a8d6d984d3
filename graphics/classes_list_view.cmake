# The control class "ListView" with its mouse selection. An OBJECT library: the class
# registers itself at static initialisation. It builds its icons from Bitmap controls.
add_library(graphics_classes_list_view OBJECT list_view_control.cpp list_view_mouse.cpp)
target_link_libraries(graphics_classes_list_view PUBLIC graphics_classes_bitmap graphics_view_setup models_base framework_control
  gfx_text gfx_gc gfx_bitmap models_base)

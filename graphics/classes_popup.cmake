# The control class "PopUp": popup menus drawn through a ListView, with their own message
# loop. An OBJECT library: the class registers itself at static initialisation.
add_library(graphics_classes_popup OBJECT popup_control.cpp)
target_link_libraries(graphics_classes_popup PUBLIC
  graphics_classes_menu graphics_classes_list_view models_command_list framework_classes_scene
  framework_windows framework_control gfx_gc platform_window)

# The control class "Menu" (an OBJECT library: it registers itself at static
# initialisation).
add_library(graphics_classes_menu OBJECT menu_control.cpp)
target_link_libraries(graphics_classes_menu PUBLIC framework_control)

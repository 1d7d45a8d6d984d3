# The control class "Menu" (an OBJECT library: it registers itself at static
# initialisation) and the command list model that shows a Menu's enabled commands.
add_library(graphics_command_list_model STATIC command_list_model.cpp)
target_link_libraries(graphics_command_list_model PUBLIC trees_model core_data)

add_library(graphics_classes_menu OBJECT menu_control.cpp)
target_link_libraries(graphics_classes_menu PUBLIC framework_control)

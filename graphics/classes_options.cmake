# The control class "Options". An OBJECT library: the class registers itself at static
# initialisation, so its object must reach the program whole.
add_library(graphics_classes_options OBJECT options_control.cpp)
target_link_libraries(graphics_classes_options PUBLIC framework_control framework_messages platform_fs)

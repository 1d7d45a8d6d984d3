# The control class "ActiveX": a host window and a component driven by name, from an
# in-process registry. An OBJECT library: the class registers itself at static initialisation.
add_library(graphics_classes_activex OBJECT activex_control.cpp)
target_link_libraries(graphics_classes_activex PUBLIC framework_control gfx_gc platform_window)

# The control class "Progress", the progress dialog of the long jobs. An OBJECT library: the
# class registers itself at static initialisation. It shows itself through the Dialog class.
add_library(graphics_classes_progress OBJECT progress_control.cpp)
target_link_libraries(graphics_classes_progress PUBLIC framework_control framework_windows platform_window)

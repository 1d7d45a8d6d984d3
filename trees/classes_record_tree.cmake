# The control class "RecordTree". An OBJECT library: the class registers itself at static
# initialisation, so its object must reach the program whole.
add_library(trees_classes_record_tree OBJECT record_tree_control.cpp)
target_link_libraries(trees_classes_record_tree PUBLIC models_record framework_control graphics_classes_list_view)

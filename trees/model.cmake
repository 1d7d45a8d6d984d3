# The model interface with the operations that the tree-style models share.
add_library(trees_model STATIC model.cpp)
target_link_libraries(trees_model PUBLIC core_data gfx_selection)

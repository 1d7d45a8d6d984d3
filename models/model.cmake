# The model interface with the operations that the tree-style models share, and the
# selection set of a model (which asks its model only for the count).
add_library(models_base STATIC model.cpp selection.cpp)
target_link_libraries(models_base PUBLIC core_data)

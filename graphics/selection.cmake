# The selection set of a model (used by the model layer; asks its model only for the count).
add_library(gfx_selection STATIC selection.cpp)

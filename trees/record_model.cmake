# The record model: the first CD drive holding an audio CD and its tracks with check states.
add_library(trees_model_record STATIC record_model.cpp)
target_link_libraries(trees_model_record PUBLIC trees_model core_files playback_model_cddb)

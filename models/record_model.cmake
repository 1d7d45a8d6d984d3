# The record model: the first CD drive holding an audio CD and its tracks with check states.
add_library(models_record STATIC record_model.cpp)
target_link_libraries(models_record PUBLIC models_base core_files models_cddb)

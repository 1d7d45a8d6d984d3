# The model whose entries come from a script control.
add_library(models_scripted STATIC scripted_model.cpp)
target_link_libraries(models_scripted PUBLIC models_base framework_control)

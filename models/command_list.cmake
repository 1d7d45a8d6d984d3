# The command list model that shows a Menu's enabled commands.
add_library(models_command_list STATIC command_list_model.cpp)
target_link_libraries(models_command_list PUBLIC models_base core_data)

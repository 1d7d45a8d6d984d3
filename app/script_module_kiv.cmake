# The built-in script module "enginec_kiv": the tree-node builders and the song length.
add_library(app_script_module_kiv STATIC script_module_kiv.cpp)
target_link_libraries(app_script_module_kiv PUBLIC app_python models_node_builder PRIVATE zun_kom)

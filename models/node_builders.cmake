# The tree-node builders: drives, folders, files and playlist entries written as nodes into a
# TreeView's node namespace.
add_library(models_node_builder STATIC node_builder.cpp playlist_node_builder.cpp)
target_link_libraries(models_node_builder PUBLIC
  models_node_tree core_data core_files core_http models_playlist framework_control platform_fs)

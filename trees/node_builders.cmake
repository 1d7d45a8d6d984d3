# The tree-node builders: drives, folders, files and playlist entries written as nodes into a
# TreeView's node namespace.
add_library(trees_model_node_builder STATIC node_builder.cpp playlist_node_builder.cpp)
target_link_libraries(trees_model_node_builder PUBLIC
  trees_model_node_tree core_data core_files core_http playback_model_playlist framework_control platform_fs)

# The folder tree models (archive and playlist folder), the explorer model of drives,
# folders and CD tracks, and the node-tree helpers of the TreeView.
add_library(trees_model_folder STATIC folder_tree_model.cpp)
target_link_libraries(trees_model_folder PUBLIC trees_model core_files framework_control PRIVATE platform_fs platform_kernel)

add_library(trees_model_explorer STATIC explorer_model.cpp explorer_cd_tracks.cpp)
target_link_libraries(trees_model_explorer PUBLIC trees_model core_files playback_model_cddb)

add_library(trees_model_node_tree STATIC node_tree.cpp)
target_link_libraries(trees_model_node_tree PUBLIC core_data)

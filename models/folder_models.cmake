# The folder tree models (archive and playlist folder), the explorer model of drives,
# folders and CD tracks, and the node-tree helpers of the TreeView.
add_library(models_folder STATIC folder_tree_model.cpp)
target_link_libraries(models_folder PUBLIC models_base core_files framework_control PRIVATE platform_fs platform_kernel)

add_library(models_explorer STATIC explorer_model.cpp explorer_cd_tracks.cpp)
target_link_libraries(models_explorer PUBLIC models_base core_files models_cddb)

add_library(models_node_tree STATIC node_tree.cpp)
target_link_libraries(models_node_tree PUBLIC core_data)

# The tree control classes "ArchivTree", "PlaylistTree" and "ExplorerTree". An OBJECT library:
# the classes register themselves at static initialisation. They lend their models to a
# ListView and show a drop marker.
add_library(trees_classes_tree OBJECT
  tree_control.cpp
  tree_control_answers.cpp
  tree_control_events.cpp
  tree_control_keys.cpp
  tree_control_drag.cpp
  tree_control_pictures.cpp
  tree_classes.cpp
)
target_link_libraries(trees_classes_tree PUBLIC framework_control graphics_classes_list_view models_folder
  models_explorer gfx_sprite gfx_gc core_files platform_fs platform_window platform_message_box
  framework_messages)

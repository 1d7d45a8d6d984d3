# The control class "TreeView": a tree of data nodes kept in another control's database
# entry. An OBJECT library: the class registers itself at static initialisation.
add_library(trees_classes_tree_view OBJECT
  tree_view_control.cpp
  tree_view_draw.cpp
  tree_view_events.cpp
  tree_view_walk.cpp
)
target_link_libraries(trees_classes_tree_view PUBLIC
  graphics_classes_bitmap graphics_view_setup models_node_tree core_files framework_control gfx_text gfx_gc gfx_bitmap platform_window)

# The "TreeView" control class on a small skin in a scene of the headless window system,
# with a recording model control that holds the node namespace.
orvix_test(trees_tree_view_test
  SOURCES tree_view_test.cpp ${CMAKE_SOURCE_DIR}/tests/framework/scene_skin.cpp
  LIBS trees_classes_tree_view graphics_classes_bitmap framework_classes_scene framework_control
       platform_window platform_sound)

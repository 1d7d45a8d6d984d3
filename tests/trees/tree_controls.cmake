# The tree control classes in scenes of the headless window system, over temporary folders,
# with recorders standing in for the listers and the other controls they write to.
set(_tree_control_test_sources
  tree_control_fixture.cpp
  ${CMAKE_SOURCE_DIR}/tests/framework/scene_skin.cpp)
set(_tree_control_test_libs
  trees_classes_tree graphics_classes_list_view graphics_classes_bitmap framework_classes_scene framework_control
  platform_window platform_sound)
orvix_test(trees_tree_control_test
  SOURCES tree_control_test.cpp ${_tree_control_test_sources} LIBS ${_tree_control_test_libs})
orvix_test(trees_tree_control_input_test
  SOURCES tree_control_input_test.cpp ${_tree_control_test_sources} LIBS ${_tree_control_test_libs} graphics_classes_popup)
orvix_test(trees_tree_control_drag_test
  SOURCES tree_control_drag_test.cpp ${_tree_control_test_sources}
  LIBS ${_tree_control_test_libs} graphics_classes_drag_drop)

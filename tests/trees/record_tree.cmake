# The record model and the "RecordTree" control over simulated CD drives, in a scene of the
# headless window system.
orvix_test(trees_record_tree_test
  SOURCES record_tree_test.cpp ${CMAKE_SOURCE_DIR}/tests/framework/scene_skin.cpp
  LIBS trees_classes_record_tree models_record graphics_classes_list_view graphics_classes_bitmap framework_classes_scene
       framework_control platform_window platform_sound)

# The "ListView" control class and its mouse selection, on a small model of the test's own,
# in scenes of the headless window system.
orvix_test(graphics_list_view_test
  SOURCES list_view_test.cpp ${CMAKE_SOURCE_DIR}/tests/framework/scene_skin.cpp
  LIBS graphics_classes_list_view graphics_classes_bitmap framework_classes_scene framework_control
       platform_window platform_sound)

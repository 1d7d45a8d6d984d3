# The "Bitmap" control class in scenes of the headless window system, on the small test
# skins of the framework's scene tests.
orvix_test(graphics_bitmap_control_test
  SOURCES bitmap_control_test.cpp ${CMAKE_SOURCE_DIR}/tests/framework/scene_skin.cpp
  LIBS graphics_classes_bitmap framework_classes_scene framework_control platform_window platform_sound)

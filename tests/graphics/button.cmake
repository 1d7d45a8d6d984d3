# The "Button", "ButtonBar" and "MultiBitmap" control classes in scenes of the headless
# window system, on small test skins.
orvix_test(graphics_button_test
  SOURCES button_test.cpp ${CMAKE_SOURCE_DIR}/tests/framework/scene_skin.cpp
  LIBS graphics_classes_button graphics_classes_bitmap framework_classes_scene framework_control
       platform_window platform_sound platform_message_box)
orvix_test(graphics_multi_bitmap_test
  SOURCES multi_bitmap_test.cpp ${CMAKE_SOURCE_DIR}/tests/framework/scene_skin.cpp
  LIBS graphics_classes_multi_bitmap framework_classes_scene framework_control platform_window platform_sound)

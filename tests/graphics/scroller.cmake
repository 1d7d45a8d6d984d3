# The "Scroller", "Splitter", "WindowMover" and "WindowSizer" control classes in scenes of the
# headless window system.
orvix_test(graphics_scroller_test
  SOURCES scroller_test.cpp ${CMAKE_SOURCE_DIR}/tests/framework/scene_skin.cpp
  LIBS graphics_classes_scroller framework_classes_scene framework_control platform_window platform_sound)
orvix_test(graphics_window_mover_test
  SOURCES window_mover_test.cpp ${CMAKE_SOURCE_DIR}/tests/framework/scene_skin.cpp
  LIBS graphics_classes_window_mover framework_classes_scene framework_control platform_window platform_sound)
orvix_test(graphics_splitter_test
  SOURCES splitter_test.cpp ${CMAKE_SOURCE_DIR}/tests/framework/scene_skin.cpp
  LIBS graphics_classes_splitter framework_classes_scene framework_control platform_window platform_sound)

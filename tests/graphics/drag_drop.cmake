# The "DragDrop" control class in a scene of the headless window system, with probe sources
# and targets and a real Button as a drop target.
orvix_test(graphics_drag_drop_test
  SOURCES drag_drop_test.cpp ${CMAKE_SOURCE_DIR}/tests/framework/scene_skin.cpp
  LIBS graphics_classes_drag_drop graphics_classes_button graphics_classes_bitmap framework_classes_scene
       framework_control platform_window platform_sound platform_message_box)
# The small control classes: Cursor on a headless window, Shell against a stand-in opener.
orvix_test(graphics_small_controls_test
  SOURCES small_controls_test.cpp ${CMAKE_SOURCE_DIR}/tests/framework/scene_skin.cpp
  LIBS graphics_classes_small graphics_classes_bitmap framework_classes_scene framework_control
       platform_window platform_sound)
# The ActiveX control class with a recording component of the in-process registry.
orvix_test(graphics_activex_test
  SOURCES activex_test.cpp ${CMAKE_SOURCE_DIR}/tests/framework/scene_skin.cpp
  LIBS graphics_classes_activex graphics_classes_bitmap framework_classes_scene framework_control
       platform_window platform_sound)

# The "Menu" control class with the command list model.
orvix_test(graphics_menu_test
  SOURCES menu_test.cpp
  LIBS graphics_classes_menu models_command_list framework_control)

# The "PopUp" control class on a small skin in the headless window system.
orvix_test(graphics_popup_test
  SOURCES popup_test.cpp ${CMAKE_SOURCE_DIR}/tests/framework/scene_skin.cpp
  LIBS graphics_classes_popup graphics_classes_menu graphics_classes_list_view graphics_classes_bitmap
       framework_classes_scene framework_control platform_window platform_sound)

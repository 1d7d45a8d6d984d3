# The "Dialog" and "Progress" control classes on the headless window system, with the
# Window and Szene classes and a probe blend plug-in that keeps the pictures it is given.
add_library(test_dialog_blend_probe MODULE dialog_blend_probe.cpp)
set_target_properties(test_dialog_blend_probe PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden)

orvix_test(graphics_dialog_test
  SOURCES dialog_test.cpp progress_test.cpp ${CMAKE_SOURCE_DIR}/tests/framework/scene_skin.cpp
  LIBS graphics_classes_dialog graphics_classes_progress framework_classes_scene framework_control platform_window
    platform_sound ${CMAKE_DL_LIBS})
add_dependencies(graphics_dialog_test test_dialog_blend_probe)
target_compile_definitions(graphics_dialog_test PRIVATE
  ORVIX_DIALOG_BLEND_PROBE="$<TARGET_FILE:test_dialog_blend_probe>")

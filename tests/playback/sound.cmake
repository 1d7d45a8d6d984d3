# The equalizer curve control and the sound control.
orvix_test(playback_spline_slider_test
  SOURCES spline_slider_test.cpp ${CMAKE_SOURCE_DIR}/tests/framework/scene_skin.cpp
  LIBS playback_classes_sound graphics_classes_options framework_classes_scene framework_control platform_window
    platform_sound)
orvix_test(playback_sound_control_test
  SOURCES sound_control_test.cpp
  LIBS playback_classes_sound graphics_classes_options technik_common orvix_test_support)

# The "WaveEdit" control class in a window of the headless window system, with the envelope
# point editing and the sample drop.
orvix_test(waveedit_wave_edit_test
  SOURCES wave_edit_test.cpp ${CMAKE_SOURCE_DIR}/tests/framework/scene_skin.cpp
  LIBS waveedit_classes_wave_edit framework_classes_scene graphics_classes_small framework_control platform_window
       platform_sound
       platform_message_box zun_kom PkgConfig::ORVIX_SNDFILE)

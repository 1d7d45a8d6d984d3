# The editor driven as the user drives it: drags and clicks at pixel positions, the edit
# buttons' database entries, the save, read back with libsndfile.
orvix_test(waveedit_mouse_edits_test
  SOURCES mouse_edits_test.cpp ${CMAKE_SOURCE_DIR}/tests/framework/scene_skin.cpp
  LIBS waveedit_classes_wave_edit framework_classes_scene graphics_classes_small framework_control platform_window
       platform_sound platform_message_box zun_kom PkgConfig::ORVIX_SNDFILE)

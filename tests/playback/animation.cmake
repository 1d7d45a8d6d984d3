# The "Animation" control class against a stand-in of the animation library, on a small skin
# in the headless window system.
orvix_test(playback_animation_test
  SOURCES animation_test.cpp ${CMAKE_SOURCE_DIR}/tests/framework/scene_skin.cpp
  LIBS playback_classes_animation framework_classes_scene framework_control platform_window platform_sound
    orvix_test_support)
# The export road with the real library and the engine's export feed in a thread.
orvix_test(playback_animation_export_test
  SOURCES animation_export_test.cpp ${CMAKE_SOURCE_DIR}/tests/framework/scene_skin.cpp
  LIBS playback_classes_animation framework_classes_scene framework_control platform_window platform_sound
    technik_common orvix_test_support)

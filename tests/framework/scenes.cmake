# Layout expressions, blend plug-ins and the Window, Szene and SzeneManager classes with the
# start-up and about windows, on small test skins.

# Test plug-ins: one that records its calls, one that lacks "End".
add_library(test_blend_recorder MODULE blend_recorder.cpp)
set_target_properties(test_blend_recorder PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden)
add_library(test_blend_without_end MODULE blend_recorder.cpp)
set_target_properties(test_blend_without_end PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden)
target_compile_definitions(test_blend_without_end PRIVATE RECORDER_WITHOUT_END)

orvix_test(framework_scenes_test
  SOURCES
    layout_test.cpp
    blender_test.cpp
    window_control_test.cpp
    szene_test.cpp
    szene_manager_test.cpp
    startup_window_test.cpp
    scene_skin.cpp
  LIBS framework_classes_scene framework_control platform_window platform_sound ${CMAKE_DL_LIBS})
add_dependencies(framework_scenes_test test_blend_recorder test_blend_without_end blender_crossfade)
target_compile_definitions(framework_scenes_test PRIVATE
  ORVIX_BLEND_RECORDER="$<TARGET_FILE:test_blend_recorder>"
  ORVIX_BLEND_WITHOUT_END="$<TARGET_FILE:test_blend_without_end>"
  ORVIX_BLEND_CROSSFADE="$<TARGET_FILE:blender_crossfade>")

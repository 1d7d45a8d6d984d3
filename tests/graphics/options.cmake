# The "Options", "TextOutput" and "TextEdit" control classes; the last two in scenes of the
# headless window system, on the small test skins of the framework's scene tests.
orvix_test(graphics_options_test
  SOURCES options_test.cpp options_fuzz.cpp
  LIBS graphics_classes_options framework_control)

# Fuzzed by scripts/fuzz (a clang build with -DORVIX_FUZZ=ON).
orvix_fuzzer(options_fuzzer SOURCES options_fuzzer.cpp options_fuzz.cpp LIBS graphics_classes_options framework_control CORPUS options_corpus)

orvix_test(graphics_text_output_test
  SOURCES text_output_test.cpp ${CMAKE_SOURCE_DIR}/tests/framework/scene_skin.cpp
  LIBS graphics_classes_text framework_classes_scene framework_control platform_window platform_sound)

orvix_test(graphics_text_edit_test
  SOURCES text_edit_test.cpp ${CMAKE_SOURCE_DIR}/tests/framework/scene_skin.cpp
  LIBS graphics_classes_text graphics_classes_small framework_classes_scene framework_control platform_window platform_sound)

# The scripted lister over a stand-in script control, drawn by a real ListView in a scene of
# the headless window system.
orvix_test(listers_scripted_lister_test
  SOURCES scripted_lister_test.cpp ${CMAKE_SOURCE_DIR}/tests/framework/scene_skin.cpp
  LIBS listers_classes_scripted listers_base models_scripted graphics_classes_list_view
       graphics_classes_bitmap framework_classes_scene framework_control platform_window platform_sound)
# The same lister over a Python script control: one program, one interpreter start.
pkg_check_modules(ORVIX_SCRIPTED_LISTER_PYTHON REQUIRED IMPORTED_TARGET python3-embed)
orvix_test(listers_scripted_lister_script_test
  SOURCES scripted_lister_script_test.cpp
  LIBS listers_classes_scripted listers_base models_scripted app_python graphics_classes_list_view
       graphics_classes_bitmap framework_windows core_link platform_dialogs platform_kernel PkgConfig::ORVIX_SCRIPTED_LISTER_PYTHON)

# The explorer lister on a temporary drive and a simulated CD drive, drawn by a real ListView
# in a scene of the headless window system.
orvix_test(listers_explorer_lister_test
  SOURCES explorer_lister_test.cpp ${CMAKE_SOURCE_DIR}/tests/framework/scene_skin.cpp
  LIBS listers_classes_explorer listers_base graphics_classes_list_view graphics_classes_bitmap
       framework_classes_scene framework_control platform_window platform_sound)

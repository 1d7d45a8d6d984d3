# The archive lister and the lister base it shares with the other listers, on temporary
# folders, drawn by a real ListView in a scene of the headless window system.
orvix_test(listers_lister_test
  SOURCES lister_test.cpp ${CMAKE_SOURCE_DIR}/tests/framework/scene_skin.cpp
  LIBS listers_classes_archiv listers_base graphics_classes_list_view graphics_classes_bitmap
       framework_classes_scene framework_control platform_window platform_sound)

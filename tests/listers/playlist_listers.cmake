# The listers of the current playlist and of the playlist files of a folder, drawn by a real
# ListView in a scene of the headless window system.
orvix_test(listers_playlist_listers_test
  SOURCES playlist_listers_test.cpp ${CMAKE_SOURCE_DIR}/tests/framework/scene_skin.cpp
  LIBS listers_classes_playlist listers_base graphics_classes_list_view graphics_classes_bitmap
       framework_classes_scene framework_control platform_window platform_sound)

orvix_test(core_language_test SOURCES language_test.cpp LIBS app_language)
orvix_test(app_file_types_test SOURCES file_types_test.cpp desktop_link_test.cpp LIBS app_file_types)
orvix_test(app_startup_test SOURCES single_instance_test.cpp startup_chores_test.cpp startup_test.cpp
  LIBS app_startup)
orvix_test(app_help_page_test SOURCES help_page_test.cpp ${CMAKE_SOURCE_DIR}/app/help_page.cpp LIBS app_startup)

orvix_test(online_update_test SOURCES online_update_test.cpp ${CMAKE_SOURCE_DIR}/tests/core/http_test_server.cpp LIBS app_update)

orvix_test(engine_job_test SOURCES engine_job_test.cpp LIBS core_link)
orvix_test(ipc_test SOURCES ipc_test.cpp LIBS technik_common)
orvix_test(engine_link_test SOURCES engine_link_test.cpp ${CMAKE_SOURCE_DIR}/tests/core/http_test_server.cpp
  LIBS core_link platform_fs)
add_dependencies(engine_link_test technik technik2 zun_kom)
orvix_test(companion_test SOURCES companion_test.cpp LIBS zun_kom platform_kernel)
orvix_test(commander_manager_test SOURCES commander_manager_test.cpp LIBS app_commander)
add_dependencies(commander_manager_test technik zun_kom)
